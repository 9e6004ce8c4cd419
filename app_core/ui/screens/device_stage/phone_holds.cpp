/*
 * Turns the verdict of a hold rule into a yes or no, with a toast on the way. The checks get an
 * optional hold from the models and pass it to showHoldIfAny, so a caller can simply stop on true
 * without telling the user anything itself.
 */
#include "ui/screens/device_stage/phone_holds.h"

#include "core/theme/app_colors.h"
#include "core/theme/icons/app_icons.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/devices/phone_list_of.h"

namespace zelvo::ui {
namespace {

bool showHoldIfAny(Gtk::Widget& context, const std::optional<models::PhoneHold>& verdict) {
  if (!verdict) return false;
  showHold(context, *verdict);
  return true;
}

}  // namespace

ToastOptions holdToastOptions(const models::PhoneHold& hold) {
  // A tone other than maintenance falls to the accent colour.
  const auto accent = hold.tone == models::PhoneHold::Tone::maintenance ? theme::AppColors::maintenance()
                                                                          : theme::AppColors::accent();
  return {.accent = accent, .icon = &icons::clock};
}

void showHold(Gtk::Widget& context, const models::PhoneHold& hold) {
  Toast::show(context, hold.text, holdToastOptions(hold));
}

bool holdForSetup(Gtk::Widget& context, const models::CloudPhone* phone) {
  return showHoldIfAny(context, models::setupHold(phone));
}

bool holdForMaintenance(Gtk::Widget& context, const models::CloudPhone* phone) {
  // The time comes from the clock found at the context, so the verdict follows that clock.
  return showHoldIfAny(context, models::maintenanceHold(phone, clockOf(context).now()));
}

bool holdForFresh(Gtk::Widget& context, const models::CloudPhone* phone, const models::PhoneListSource& phones) {
  // Needed before the next line, which dereferences the phone to ask whether it is settled.
  if (!phone) return false;
  return showHoldIfAny(context, models::freshHold(phone, phones.phoneSettled(*phone), phones.firstLoadFailed()));
}

bool holdForFresh(Gtk::Widget& context, const models::CloudPhone* phone) {
  if (!phone) return false;
  const auto phones = phoneListOf(context);
  return phones ? holdForFresh(context, phone, *phones) : false;
}

}  // namespace zelvo::ui
