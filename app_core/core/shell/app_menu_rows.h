#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/theme/icons/icon_spec.h"

namespace zelvo::shell {

// One entry of the app menu behind the title bar's menu button.
struct AppMenuRow {
  std::string label;
  std::string value;
  const IconSpec* icon = nullptr;
  std::optional<std::string> hint;
};

inline constexpr double kAppMenuWidth = 244;

// The app menu's entries, in order.
const std::vector<AppMenuRow>& appMenuRows();

// What a chosen value does.
enum class AppMenuAction { newPhone, settings, shortcuts, learn, support, update, nothing };
AppMenuAction appMenuAction(const std::string& value);

}  // namespace zelvo::shell
