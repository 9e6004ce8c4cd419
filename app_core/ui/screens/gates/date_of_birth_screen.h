#pragma once

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/local_time.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/gates/gate_page.h"

namespace zelvo::ui {

class DateOfBirthField;
class PrimaryButton;

// Asks a signed-in account the service has no date of birth for: the date, checked for the age limit before it is
// sent, the service's refusals in words, and signing out.
class DateOfBirthScreen : public GatePage {
 public:
  DateOfBirthScreen();
  ~DateOfBirthScreen() override;

  // A date chosen in the field.
  void choose(CivilTime date);
  // "Continue".
  void submit();
  const std::optional<std::string>& error() const { return error_; }
  bool saving() const { return saving_; }
  std::string buttonLabel() const;
  TextButtonSlot& signOutButton() { return *signOut_; }
  std::string footer() const { return footer_->get_visible() ? std::string(footer_->get_text()) : std::string(); }
  DateOfBirthField& field() { return *field_; }

 private:
  void refresh();
  [[nodiscard]] Task<void> send(CivilTime date);
  [[nodiscard]] Task<void> runSignOut();

  DateOfBirthField* field_ = nullptr;
  PrimaryButton* button_ = nullptr;
  TextButtonSlot* signOut_ = nullptr;
  Gtk::Label* footer_ = nullptr;
  std::optional<CivilTime> date_;
  std::optional<std::string> error_;
  bool saving_ = false;
  bool signingOut_ = false;
  std::optional<AccountWatch> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
