#pragma once

#include <string>

#include "core/devices/phone_primary.h"
#include "core/theme/color.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// The phone commands every screen shares. Each takes the calling view as its context and, after every wait, acts
// (toasts, navigates) only while that view is still shown.

theme::Color toneColor(devices::PhoneTone tone);

// Holds the action back with a toast while the phone is busy ("Work phone is restarting").
bool holdForBusy(Gtk::Widget& context, const models::CloudPhone& phone);
// The toast of a phone suspended for a reason the user cannot act on.
void sayHeld(Gtk::Widget& context, const models::CloudPhone& phone);
// Holds a suspended phone back from a viewer, which could not run it: on hold it says so, unpaid it explains the
// debt or leads to the renewal. False for any other phone.
bool holdForSuspension(Gtk::Widget& context, AppState& state, const models::CloudPhone& phone);

// What the primary button and a tap on the drawn phone do.
void primaryAction(Gtk::Widget& context, AppState& state, const models::CloudPhone& phone);
// Starts the phone, or explains why it cannot; returns at once.
void startPhone(Gtk::Widget& context, AppState& state, const models::CloudPhone& phone);
[[nodiscard]] Task<void> explainNotPaid(Gtk::Widget& context, AppState& state, models::CloudPhone phone);
[[nodiscard]] Task<void> confirmPowerOff(Gtk::Widget& context, AppState& state, models::CloudPhone phone);
[[nodiscard]] Task<void> confirmRestart(Gtk::Widget& context, AppState& state, models::CloudPhone phone);
[[nodiscard]] Task<void> lockPhone(Gtk::Widget& context, AppState& state, models::CloudPhone phone);
[[nodiscard]] Task<void> leaveSharedDevice(Gtk::Widget& context, std::string phoneId);
// The phone went away (handed over or being deleted): once per id, after the current frame, close its own window
// or pop to the first page with a toast. Returns at once.
void leaveGonePhone(Gtk::Widget& context, AppState& state, const std::string& phoneId);
// The sheet about a phone shared with the user: time left, its end, and "Leave this phone".
[[nodiscard]] Task<void> showSharedDrawer(Gtk::Widget& context, models::CloudPhone phone);

// The toast texts of the lock command's answers.
std::string lockedWords(const std::string& name, bool locked);

}  // namespace zelvo::ui
