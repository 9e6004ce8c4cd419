/*
 * Turns edits in an invisible GTK entry into values for the phone's keyboard. Text, cursor,
 * selection and preedit signals all meet in scheduleEdit, which queues a single idle call;
 * applyEdit then reads the entry's whole state and hands it to the attached keyboard. When the
 * keyboard answers true, resetTyping puts back the typing bridge's fresh value. resetting_ is held
 * during that write so it is not taken for typing, and edits made before attach are dropped.
 */
#include "ui/screens/viewer/device_keyboard_field.h"

#include <glibmm/main.h>

#include "core/input/host_keyboard.h"
#include "core/input/typing_bridge.h"
#include "core/viewer/phone_keyboard.h"

namespace zelvo::ui {

namespace {

// No default case, so a compiler that checks enum switches can point at a newly added type; the
// last return covers values outside the enum.
GtkInputPurpose purposeFor(input::HostKeyboardType type) {
  switch (type) {
    case input::HostKeyboardType::emailAddress: return GTK_INPUT_PURPOSE_EMAIL;
    case input::HostKeyboardType::number: return GTK_INPUT_PURPOSE_NUMBER;
    case input::HostKeyboardType::decimal: return GTK_INPUT_PURPOSE_NUMBER;
    case input::HostKeyboardType::phone: return GTK_INPUT_PURPOSE_PHONE;
    case input::HostKeyboardType::url: return GTK_INPUT_PURPOSE_URL;
    case input::HostKeyboardType::visiblePassword: return GTK_INPUT_PURPOSE_PASSWORD;
    case input::HostKeyboardType::datetime:
    case input::HostKeyboardType::multiline:
    case input::HostKeyboardType::text: return GTK_INPUT_PURPOSE_FREE_FORM;
  }
  return GTK_INPUT_PURPOSE_FREE_FORM;
}

}  // namespace

DeviceKeyboardField::DeviceKeyboardField() {
  set_name("device-keyboard");
  if (auto accessible = get_accessible()) accessible->set_name("device keyboard");
  set_size_request(1, 1);
  set_width_chars(0);
  set_max_width_chars(0);
  set_has_frame(false);
  set_opacity(0);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_END);
  // No autocorrection, suggestions or learning: what the phone gets is what was typed.
  set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  // Written before the handlers below are connected, so building the field queues no edit.
  const input::FieldValue fresh = input::TypingBridge::fresh();
  resetting_ = true;
  set_text(input::toUtf8(fresh.text));
  set_position(fresh.extent);
  resetting_ = false;

  signal_changed().connect([this] { scheduleEdit(); });
  property_cursor_position().signal_changed().connect([this] { scheduleEdit(); });
  property_selection_bound().signal_changed().connect([this] { scheduleEdit(); });
  g_signal_connect(gobj(), "preedit-changed",
                   G_CALLBACK(+[](GtkEntry*, gchar* preedit, gpointer self) {
                     auto* field = static_cast<DeviceKeyboardField*>(self);
                     // The preedit is not part of the entry's text, so a composition shows only
                     // through this flag.
                     field->composing_ = preedit != nullptr && preedit[0] != '\0';
                     field->scheduleEdit();
                   }),
                   this);
  signal_activate().connect([this] {
    if (onSubmit) onSubmit();
  });
  signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        if (onFocusChanged) onFocusChanged();
        return false;
      },
      false);
  signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        if (onFocusChanged) onFocusChanged();
        return false;
      },
      false);
}

// The queued idle call holds a bare this and must not outlive the field.
DeviceKeyboardField::~DeviceKeyboardField() { pendingEdit_.disconnect(); }

void DeviceKeyboardField::attach(viewer::PhoneKeyboard* keyboard) { keyboard_ = keyboard; }

void DeviceKeyboardField::follow(const std::optional<api::ImeState>& ime) {
  const input::HostKeyboardType type = input::HostKeyboard::typeFor(ime ? ime->kind : std::nullopt);
  const bool secure = ime && ime->secure;
  // Secure wins over the kind: a secure email field gets the password purpose.
  set_input_purpose(static_cast<Gtk::InputPurpose>(secure ? GTK_INPUT_PURPOSE_PASSWORD : purposeFor(type)));
  set_visibility(!secure);
  if (secure) set_invisible_char(U'•');
}

void DeviceKeyboardField::scheduleEdit() {
  if (resetting_ || pendingEdit_.connected()) return;
  // The entry tells its text and its cursor in separate signals: the value is read once both have moved.
  pendingEdit_ = Glib::signal_idle().connect(
      [this] {
        applyEdit();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void DeviceKeyboardField::applyEdit() {
  if (resetting_ || !keyboard_) return;
  input::FieldValue value;
  // GTK counts positions in characters, not bytes, so the text goes over as code points: "é" is
  // two bytes but one step.
  value.text = input::toCodePoints(get_text());
  int start = 0;
  int end = 0;
  if (get_selection_bounds(start, end)) {
    // The anchor and the cursor keep the direction: selecting from 5 back to 2 gives base 5 and
    // extent 2, while start and end would be 2 and 5.
    value.base = property_selection_bound().get_value();
    value.extent = property_cursor_position().get_value();
  } else {
    value.base = value.extent = get_position();
  }
  value.composing = composing_;
  if (keyboard_->edit(value)) resetTyping();
}

void DeviceKeyboardField::resetTyping() {
  // A queued edit would read the fresh value and report it as typing.
  pendingEdit_.disconnect();
  const input::FieldValue fresh = input::TypingBridge::fresh();
  resetting_ = true;
  try {
    set_text(input::toUtf8(fresh.text));
    set_position(fresh.extent);
  } catch (...) {
    // Left set, the flag would make scheduleEdit ignore all later typing.
    resetting_ = false;
    throw;
  }
  resetting_ = false;
}

}  // namespace zelvo::ui
