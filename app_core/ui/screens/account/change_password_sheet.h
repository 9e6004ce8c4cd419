#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;

// The current password and the new one twice; every other device is signed out once it changes. It pops with true
// once the service took the new password.
class ChangePasswordSheet : public Gtk::Box {
 public:
  explicit ChangePasswordSheet(AppState& state);
  ~ChangePasswordSheet() override;

  void submit();

  bool busy() const { return busy_; }
  const std::optional<std::string>& currentError() const { return currentError_; }
  const std::optional<std::string>& againError() const { return againError_; }
  TextController& current() { return current_; }
  TextController& next() { return next_; }
  TextController& again() { return again_; }
  AppTextField& currentField() { return *currentField_; }
  PrimaryButton& saveButton() { return *save_; }

 private:
  [[nodiscard]] Task<void> save(std::string current, std::string next);
  void rebuild();

  AppState& state_;
  TextController current_;
  TextController next_;
  TextController again_;
  std::optional<std::string> currentError_;
  std::optional<std::string> againError_;
  bool busy_ = false;
  Gtk::Label title_;
  Gtk::Label text_;
  std::unique_ptr<AppTextField> currentField_;
  std::unique_ptr<AppTextField> nextField_;
  std::unique_ptr<AppTextField> againField_;
  std::unique_ptr<PrimaryButton> save_;
  AliveGuard alive_;
};

// True when the password was changed; false when the sheet was dismissed.
[[nodiscard]] Task<bool> showChangePasswordSheet(Gtk::Widget& context, AppState& state);

}  // namespace zelvo::ui
