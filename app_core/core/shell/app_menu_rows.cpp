/*
 * Holds the app menu's entries and maps a chosen entry's value back to an action.
 */
#include "core/shell/app_menu_rows.h"

#include "core/shell/shell_icons.h"
#include "core/theme/icons/app_icons.h"

namespace zelvo::shell {

const std::vector<AppMenuRow>& appMenuRows() {
  // The second string of each row is the key appMenuAction looks for, so both must change
  // together; a row whose value has no branch there would do nothing when chosen.
  static const std::vector<AppMenuRow> rows{
      {"New phone", "new", &icons::plus, "Ctrl+N"},
      {"Settings", "settings", &icons::gear, "Ctrl+,"},
      {"Keyboard shortcuts", "keys", &icons::lock, "Ctrl+/"},
      {"Learn", "learn", &icons::book, std::nullopt},
      {"Contact support", "support", &icons::headset, std::nullopt},
      {"Check for updates", "update", &icons::download, std::nullopt},
  };
  return rows;
}

AppMenuAction appMenuAction(const std::string& value) {
  if (value == "new") return AppMenuAction::newPhone;
  if (value == "settings") return AppMenuAction::settings;
  if (value == "keys") return AppMenuAction::shortcuts;
  if (value == "learn") return AppMenuAction::learn;
  if (value == "support") return AppMenuAction::support;
  if (value == "update") return AppMenuAction::update;
  // An unknown or empty value is ignored instead of being an error.
  return AppMenuAction::nothing;
}

}  // namespace zelvo::shell
