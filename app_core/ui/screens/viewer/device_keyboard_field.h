#pragma once

#include <gtkmm/entry.h>

#include <functional>
#include <optional>

#include "core/api/gateway/gateway_records.h"

namespace zelvo::viewer {
class PhoneKeyboard;
}

namespace zelvo::ui {

// The hidden device keyboard field: one by one at the viewer's bottom left and invisible. While it holds the focus,
// what is typed into it reaches the phone through the keyboard's typing bridge; its input purpose, hints and
// obscuring follow the phone's own field. No viewer action gives it the focus on this desktop.
class DeviceKeyboardField : public Gtk::Entry {
 public:
  DeviceKeyboardField();
  ~DeviceKeyboardField() override;

  // The viewer's keyboard, once its session exists.
  void attach(viewer::PhoneKeyboard* keyboard);
  // The phone's keyboard state: the input purpose, and obscured while the phone's field is secure.
  void follow(const std::optional<api::ImeState>& ime);
  // Submitting the field.
  std::function<void()> onSubmit;
  // The focus came or went.
  std::function<void()> onFocusChanged;

  // Puts the field back to its fresh value without telling the phone.
  void resetTyping();

 private:
  void scheduleEdit();
  void applyEdit();

  viewer::PhoneKeyboard* keyboard_ = nullptr;
  bool resetting_ = false;
  bool composing_ = false;
  sigc::connection pendingEdit_;
};

}  // namespace zelvo::ui
