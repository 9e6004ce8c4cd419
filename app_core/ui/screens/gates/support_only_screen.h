#pragma once

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/api/app_links.h"
#include "core/state/support_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/gates/gate_page.h"

namespace zelvo::ui {


// All a suspended account can reach: why it is held, support in the app or by e-mail, checking again, the other
// accounts remembered here, and signing out. Support links that arrive meanwhile open over it; other links wait.
class SupportOnlyScreen : public GatePage {
 public:
  SupportOnlyScreen();
  ~SupportOnlyScreen() override;

  void contactSupport();
  void emailSupport();
  void checkAgain();
  TextButtonSlot& checkButton() { return *check_; }
  TextButtonSlot& signOutButton() { return *signOut_; }
  // What the screen shows (tests).
  std::string message() const { return message_->get_text(); }
  std::optional<std::string> repliesLine() const;
  std::optional<std::string> checkNote() const { return checkNote_; }
  bool mailAddressShown() const { return mailNote_->get_visible(); }
  std::string signedInAs() const { return signedInAs_->get_visible() ? std::string(signedInAs_->get_text()) : std::string(); }
  // The remembered accounts' rows, in order.
  const std::vector<RememberedAccounts::Line>& accountRows() const { return accounts_->lines(); }

 private:
  void refresh();
  void takeSupportLink();
  std::string supportAddress() const;
  [[nodiscard]] Task<void> runEmail(std::string address);
  [[nodiscard]] Task<void> runCheck();
  [[nodiscard]] Task<void> runSignOut();

  Gtk::Label* message_ = nullptr;
  Gtk::Label* replies_ = nullptr;
  Gtk::Box* mailNote_ = nullptr;
  Gtk::Label* mailAddress_ = nullptr;
  TextButtonSlot* check_ = nullptr;
  TextButtonSlot* signOut_ = nullptr;
  Gtk::Label* note_ = nullptr;
  RememberedAccounts* accounts_ = nullptr;
  Gtk::Label* signedInAs_ = nullptr;
  bool checking_ = false;
  bool signingOut_ = false;
  std::optional<std::string> checkNote_;
  bool mailFailed_ = false;
  bool linkScheduled_ = false;
  ScopedConnection linkLater_;
  // The suspension's message and address, and the link that waits.
  using SessionFacts =
      std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<api::AppLinkTarget>>;
  std::optional<AccountWatch> watch_;
  std::optional<SessionWatch<SessionFacts>> sessionWatch_;
  std::optional<AppScope::Selected<SupportChanged, int>> repliesWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
