#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/async/task.h"
#include "ui/widgets/app_menu.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

enum class IdentityAction { account, balance, settings, support, legal, logOut };

// What the identity menu shows, read from the app state when it opens.
struct IdentityFacts {
  std::string displayName;
  bool walletSupported = true;
  std::optional<std::int64_t> balanceCents;
  int supportUnread = 0;
};

// The menu's rows for `facts`, in order.
std::vector<AppMenuEntry<IdentityAction>> identityMenuEntries(const IdentityFacts& facts);

// The pop-up menu behind the signed-in person's name: opens at a point in root-window coordinates and completes
// once the chosen action has been carried out (at once when nothing was chosen or `context` went meanwhile).
Task<void> showIdentityMenu(Gtk::Widget& context, double globalX, double globalY);

}  // namespace zelvo::ui
