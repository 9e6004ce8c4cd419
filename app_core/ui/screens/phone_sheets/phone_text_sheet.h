#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "core/devices/phone_sheets.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppTextField;
class PrimaryButton;

// A phone's name or its model label: one field, read from the phone once when the sheet opens, and "Save".
// Closes true once a changed text was saved, false when nothing changed.
class PhoneTextSheet : public Gtk::Box {
 public:
  PhoneTextSheet(AppState& state, std::string phoneId, devices::PhoneTextMode mode);
  ~PhoneTextSheet() override;

  void save();

  TextController& text() { return text_; }
  const std::optional<std::string>& error() const { return error_; }
  bool saving() const { return saving_; }
  AppTextField& field() { return *field_; }

 private:
  [[nodiscard]] Task<void> send(std::string text);
  void refresh();

  AppState& state_;
  std::string phoneId_;
  devices::PhoneTextMode mode_;
  std::string current_;
  TextController text_;
  std::optional<std::string> error_;
  bool saving_ = false;

  Gtk::Label title_;
  std::unique_ptr<AppTextField> field_;
  std::unique_ptr<PrimaryButton> saveButton_;
  AliveGuard alive_;
};

// True once a new name (model label) was saved; false when the sheet closed otherwise.
[[nodiscard]] Task<bool> showRenameDeviceSheet(Gtk::Widget& context, std::string phoneId);
[[nodiscard]] Task<bool> showDeviceModelSheet(Gtk::Widget& context, std::string phoneId);

}  // namespace zelvo::ui
