#pragma once

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/state/support_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/gates/gate_page.h"

namespace zelvo::ui {

class PrimaryButton;

// Shown in place of the app while the signed-in account waits out its grace period before deletion: when it goes
// for good, keeping it (with the identity sheet when the account has a password or an authenticator), support,
// signing out and the other accounts remembered here.
class DeletionPendingScreen : public GatePage {
 public:
  DeletionPendingScreen();
  ~DeletionPendingScreen() override;

  void keep();
  void contactSupport();
  bool keeping() const { return keeping_; }
  std::string keepLabel() const { return keeping_ ? "Keeping…" : "Keep my account"; }
  TextButtonSlot& signOutButton() { return *signOut_; }
  std::string message() const { return message_->get_text(); }
  std::optional<std::string> repliesLine() const;
  std::string signedInAs() const { return signedInAs_->get_visible() ? std::string(signedInAs_->get_text()) : std::string(); }
  const std::vector<RememberedAccounts::Line>& accountRows() const { return accounts_->lines(); }

 private:
  void refresh();
  [[nodiscard]] Task<void> runKeep();
  [[nodiscard]] Task<void> keepWithIdentity(bool forceCode, bool forcePassword);
  [[nodiscard]] Task<void> runSignOut();

  Gtk::Label* message_ = nullptr;
  PrimaryButton* keep_ = nullptr;
  Gtk::Label* replies_ = nullptr;
  TextButtonSlot* signOut_ = nullptr;
  RememberedAccounts* accounts_ = nullptr;
  Gtk::Label* signedInAs_ = nullptr;
  bool keeping_ = false;
  bool signingOut_ = false;
  std::optional<AccountWatch> watch_;
  std::optional<SessionWatch<std::optional<Instant>>> purgeWatch_;
  std::optional<AppScope::Selected<SupportChanged, int>> repliesWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
