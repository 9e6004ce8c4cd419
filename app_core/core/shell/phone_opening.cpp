/*
 * Routes a press on a phone to its stage, its detail page or its renewal, or stops at a hold that
 * has shown its own notice. openDevice decides by the phone's state and openPhone does the final
 * opening, asking its own holds again.
 */
#include "core/shell/phone_opening.h"

#include "core/util/debug_log.h"

namespace zelvo::shell {

void openDevice(PhoneOpening& app, const models::CloudPhone& phone, Instant now) {
  // A record from the stored copy that the service has not confirmed yet.
  if (phone.fromSnapshot) {
    if (phone.underMaintenance(now)) {
      app.holdForFresh(&phone);
    } else {
      openPhone(app, phone.id);
    }
    return;
  }
  if (app.holdForSetup(&phone)) return;
  const auto status = phone.status;
  if (status == models::DeviceStatus::online || status == models::DeviceStatus::reconnecting) {
    openPhone(app, phone.id);
    return;
  }
  const bool expired = status == models::DeviceStatus::expired;
  // Tested before plain expiry, so an expired phone reaches the renewal below only when it offers
  // one and is not under maintenance.
  if (phone.underMaintenance(now) || (expired && !phone.offersRenew(now))) {
    if (!app.holdForFresh(&phone)) app.pushDetail(phone.id);
    return;
  }
  if (expired) {
    if (!app.holdForFresh(&phone)) app.pushRenew(phone.id);
    return;
  }
  if (app.holdForSuspension(&phone)) return;
  app.markUsed(phone.id);
  openPhone(app, phone.id);
}

void openPhone(PhoneOpening& app, const std::string& id) {
  const models::CloudPhone* phone = app.phone(id);
  // The pointer is null for an id that is not in the list, so the holds must accept null.
  if (app.holdForSetup(phone) || app.holdForMaintenance(phone)) return;
  app.markUsed(id);
  debugLog("open phone", id + " (known=" + (phone ? "true" : "false") + ", windows=false, pointer=true)");
  app.warmOpening(id);
  app.pushStage(id);
}

}  // namespace zelvo::shell
