#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/util/async/task.h"
#include "core/util/listenable.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/widgets/app_menu.h"

namespace zelvo {
class AppState;
}

namespace zelvo::api {
struct ParkedAccount;
}

namespace zelvo::ui {

class PressScale;

enum class SwitcherAction { add, current, manage };
// A menu row's value: one of the actions, or the id of the parked account to switch to.
using SwitcherChoice = std::variant<SwitcherAction, std::string>;

// What the switcher lists.
struct SwitcherFacts {
  std::string displayName;
  std::vector<api::ParkedAccount> parked;
  bool canAdd = true;
};

// The menu's rows for `facts`, in order.
std::vector<AppMenuEntry<SwitcherChoice>> switcherEntries(const SwitcherFacts& facts);

// The account menu under `anchor`: switch, add or manage accounts. Ends once the choice was carried out.
[[nodiscard]] Task<void> showAccountSwitcher(Gtk::Widget& anchor);

// The "Accounts" sheet: the account in use, each parked account with its sign-out button, and the add row.
// Follows the app state. Closes with the choice (a parked account's id, or `add`).
class AccountsSheet : public Gtk::Box {
 public:
  AccountsSheet();
  ~AccountsSheet() override;

  // The tappable rows in order (parked accounts, then the add row), and the sign-out buttons of the parked ones.
  const std::vector<PressScale*>& tapRows() const { return tapRows_; }
  const std::vector<PressScale*>& signOutButtons() const { return signOutButtons_; }
  bool addEnabled() const { return addEnabled_; }

 private:
  void rebuild();

  Gtk::Label title_;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<PressScale*> tapRows_;
  std::vector<PressScale*> signOutButtons_;
  bool addEnabled_ = false;
  std::optional<AccountWatch> watch_;
};

}  // namespace zelvo::ui
