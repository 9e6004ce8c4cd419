#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/pending_prompt.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo::ui {

class AccountAvatar;
class AccountNumberGroup;
class AppTextButton;
class AppTextField;
class PressScale;
class PrimaryButton;
class ScreenHeader;
class SettingsGroup;
class SettingsRow;

// "Personal details": the name, the profile picture and the sign-in address, which changes through whatever proof
// the service asks for and is then confirmed with a code sent to it. Given an "email_change" prompt of an earlier
// run, it asks for that code again.
class ProfileScreen : public AccountPageFrame {
 public:
  explicit ProfileScreen(std::optional<api::PendingPrompt> resume = std::nullopt,
                         std::unique_ptr<Gtk::Widget> footer = nullptr);
  ~ProfileScreen() override;

  [[nodiscard]] Task<void> saveName();
  [[nodiscard]] Task<void> changeAvatar();
  [[nodiscard]] Task<void> changeEmail();
  // Asks for the code sent to `address`; `resend` asks the service for another (none when resuming).
  [[nodiscard]] Task<void> codePrompt(std::string address, std::function<Task<void>()> resend);

  TextController& name() { return name_; }
  AppTextField& nameField() { return *nameField_; }
  bool changed() const { return changed_; }
  bool saving() const { return saving_; }
  bool pictureBusy() const { return pictureBusy_; }
  const std::optional<std::string>& nameError() const { return nameError_; }
  bool showsSaveButton() const;
  std::string photoButtonLabel() const { return photoLabel_; }
  SettingsRow* emailRow() { return emailRow_.get(); }
  std::string noteShown() const { return note_.get_text(); }

 private:
  AppState* state();
  void refresh();
  void nameEdited();
  void rebuildSave();
  void setPictureBusy(bool busy);

  std::optional<api::PendingPrompt> resume_;
  bool started_ = false;
  bool nameFilled_ = false;
  bool saving_ = false;
  bool changed_ = false;
  std::optional<std::string> nameError_;
  bool pictureBusy_ = false;
  std::string photoLabel_;
  std::string emailShown_;

  std::unique_ptr<ScreenHeader> header_;
  // The picture row: avatar and badge as one control, and the text button beside it.
  Gtk::Box pictureRow_{Gtk::ORIENTATION_HORIZONTAL, 16};
  Gtk::Overlay pictureStack_;
  std::unique_ptr<AccountAvatar> avatar_;
  std::unique_ptr<Gtk::Widget> badge_;
  std::unique_ptr<PressScale> picture_;
  Gtk::Box photoSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AppTextButton> photoButton_;
  // The name.
  std::unique_ptr<Gtk::Widget> nameLabel_;
  TextController name_;
  std::unique_ptr<AppTextField> nameField_;
  Gtk::Box saveSlot_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<PrimaryButton> save_;
  // The address.
  std::unique_ptr<Gtk::Widget> emailLabel_;
  Gtk::Box emailSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<SettingsRow> emailRow_;
  std::unique_ptr<SettingsGroup> emailGroup_;
  Gtk::Label note_;
  std::unique_ptr<AccountNumberGroup> number_;
  std::unique_ptr<Gtk::Widget> footer_;
  ScopedConnection nameEdits_;
  std::optional<AccountWatch> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
