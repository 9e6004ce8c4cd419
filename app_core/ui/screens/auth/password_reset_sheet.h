#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/auth/cooldown.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class PressScale;

// Asks the service to e-mail a link for choosing a new password; then "Check your email" with "Send again" after a
// cooldown, or back to the form for another address. It never asks for a password itself.
class PasswordResetSheet : public Gtk::Box {
 public:
  using Request = std::function<Task<void>(std::string email)>;

  // The resend wait runs on `clock`.
  PasswordResetSheet(std::shared_ptr<TextController> email, Request request, Clock& clock);
  ~PasswordResetSheet() override;

  void submit();
  void useDifferentEmail();

  const std::optional<std::string>& error() const { return error_; }
  bool networkError() const { return networkError_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& sentTo() const { return sentTo_; }
  int cooldown() const { return cooldown_.left(); }
  std::string sendAgainText() const;
  AppTextField& field() { return *field_; }
  PrimaryButton& sendButton() { return *send_; }
  const std::string& title() const { return titleText_; }
  // The error line of either view, if shown, and whether it offers "Try again".
  bool showsTryAgain() const { return tryAgainShown_; }

 private:
  [[nodiscard]] Task<void> send(std::string email);
  void rebuild();

  std::shared_ptr<TextController> email_;
  Request request_;
  std::optional<std::string> error_;
  bool networkError_ = false;
  bool busy_ = false;
  std::optional<std::string> sentTo_;
  auth::Cooldown cooldown_;
  std::string titleText_;
  bool tryAgainShown_ = false;

  Gtk::Label title_;
  Gtk::Label text_;
  std::unique_ptr<AppTextField> field_;
  Gtk::Box errorSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Widget> errorLine_;
  std::unique_ptr<PrimaryButton> send_;
  Gtk::Label againLabel_;
  std::unique_ptr<PressScale> again_;
  Gtk::Label otherLabel_;
  std::unique_ptr<PressScale> other_;
  AliveGuard alive_;
};

// Opens the reset sheet with `email` in its field; ends once the sheet has closed.
[[nodiscard]] Task<void> showPasswordResetSheet(Gtk::Widget& context, std::string email,
                                                PasswordResetSheet::Request request);

}  // namespace zelvo::ui
