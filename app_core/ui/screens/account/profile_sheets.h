#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;
class SettingsGroup;
class SettingsRow;

// What the picture sheet closes with.
enum class AvatarAction { pick, remove };

// "Choose a photo", and "Remove photo" when there is one to remove.
class AvatarActionSheet : public Gtk::Box {
 public:
  explicit AvatarActionSheet(bool hasPicture);
  ~AvatarActionSheet() override;

  void choose(AvatarAction action);
  bool offersRemoval() const { return rows_.size() > 1; }

 private:
  Gtk::Label title_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
};

[[nodiscard]] Task<std::optional<AvatarAction>> showAvatarActionSheet(Gtk::Widget& context, bool hasPicture);

// The new sign-in address, and the password when the account has one.
struct NewEmailRequest {
  std::string email;
  std::optional<std::string> password;
};

class NewEmailSheet : public Gtk::Box {
 public:
  NewEmailSheet(std::string currentEmail, bool hasPassword);
  ~NewEmailSheet() override;

  void submit();

  const std::optional<std::string>& error() const { return error_; }
  // Whether the error shows under the password field (else under the address).
  bool errorUnderPassword() const { return hasPassword_; }
  TextController& address() { return address_; }
  TextController& password() { return password_; }
  AppTextField& addressField() { return *addressField_; }
  AppTextField* passwordField() { return passwordField_.get(); }

 private:
  void rebuild();
  void edited();

  std::string current_;
  bool hasPassword_;
  TextController address_;
  TextController password_;
  std::optional<std::string> error_;
  std::pair<std::string, std::string> checked_;  // the texts the error is about
  Gtk::Label title_;
  Gtk::Label text_;
  std::unique_ptr<AppTextField> addressField_;
  std::unique_ptr<AppTextField> passwordField_;
  std::unique_ptr<PrimaryButton> send_;
  ScopedConnection addressEdits_;
  ScopedConnection passwordEdits_;
  AliveGuard alive_;
};

[[nodiscard]] Task<std::optional<NewEmailRequest>> showNewEmailSheet(Gtk::Widget& context, std::string currentEmail,
                                                                     bool hasPassword);

}  // namespace zelvo::ui
