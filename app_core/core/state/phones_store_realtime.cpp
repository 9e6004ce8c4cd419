// The phones' realtime events: state, progress and metrics, the billing events and the notifications that change a
// phone, and the subscription answers that change a phone in place.
#include <algorithm>

#include "core/api/cloud_phone_api.h"
#include "core/state/phones_store.h"
#include "core/state/realtime_effects.h"
#include "core/util/async/spawn.h"

namespace zelvo {

using models::CloudPhone;
using models::DeviceStatus;

// Support-only mode keeps notifications and support conversations live, nothing of the phones.

void PhonesStore::onBilling(const api::BillingEvent& event) {
  if (!scope_.signedIn() || scope_.disposed() || host_.supportOnly()) return;
  // An upgrade moves the status only for a phone in maintenance, which then shows as upgrading. A
  // phone in any other state keeps its status and just gets the upgrading flag.
  if (event.kind == "subscription.upgraded") {
    auto at = phoneAt(event.deviceId);
    if (at != devices_.end()) {
      at->upgrading = true;
      if (at->status == DeviceStatus::maintenance) at->status = DeviceStatus::upgrading;
    }
  }
  if (!event.deviceId.empty()) syncSoon(event.deviceId);
  // An event that names no phone starts no sync but still notifies, with an empty list of ids.
  notify(event.deviceId.empty() ? std::vector<std::string>{} : std::vector<std::string>{event.deviceId});
}

void PhonesStore::onNotification(const api::NotificationEvent& event) {
  if (!scope_.signedIn() || scope_.disposed() || host_.supportOnly()) return;
  const RealtimeReloads reloads = reloadsFor(event);
  const std::optional<std::string> phoneId = payloadDeviceId(event.payload);
  // The optional is tested first, so the payload is looked into only when an id was found. The
  // transfer and provision branches below both need the id to be text; the list reload does not.
  const bool namesPhoneAsText = phoneId && event.payload["device_id"].is_string();
  if (reloads.devices) reloadDevicesSoon();
  if (event.kind.starts_with("device.transfer.") && namesPhoneAsText) {
    notify(*phoneId);
    // The second argument is true only for an accepted transfer; the other transfer kinds sync the
    // phone as an ordinary change.
    syncSoon(*phoneId, event.kind == "device.transfer.accepted");
  }
  if (event.kind == "device.provision_failed" && namesPhoneAsText) {
    // The phone is looked up, and its name copied, before the removal below takes it off the list.
    const CloudPhone* phone = deviceOrNull(*phoneId);
    auto name = event.payload.find("device_name");
    // Only a JSON boolean true counts as removed. A missing key, null, the number 1 or the text
    // "true" all give false, and the phone is then synced instead of erased.
    const bool removed = event.payload.value("removed", nlohmann::json()) == true;
    // Left empty when nobody knows the name: the page that follows the set-up names it from what it last saw.
    std::string shown = name != event.payload.end() && name->is_string() ? name->get<std::string>()
                        : phone                                           ? phone->name
                                                                          : std::string();
    recordProvisionFailure(*phoneId, std::move(shown), removed);
    if (removed) {
      stopProvisionWatch(*phoneId);
      std::erase_if(devices_, [&phoneId](const CloudPhone& listed) { return listed.id == *phoneId; });
    } else {
      syncSoon(*phoneId);
    }
    // The page that follows the set-up learns of the failure from the list's notice.
    notify(*phoneId);
  }
}

void PhonesStore::onDeviceMetrics(const api::DeviceMetricsEvent& event) {
  if (!scope_.signedIn() || scope_.disposed() || host_.supportOnly()) return;
  auto at = phoneAt(event.deviceId);
  if (at == devices_.end()) return;
  // The map follows the latest metrics: a diagnosis replaces the earlier one, and metrics without
  // a diagnosis erase it, so an old finding does not outlive the condition.
  if (std::optional<models::FrameDiagnosis> diagnosis = applyMetrics(*at, event, scope_.clock().now())) {
    frameDiagnoses_[event.deviceId] = *diagnosis;
  } else {
    frameDiagnoses_.erase(event.deviceId);
  }
  notify(event.deviceId);
}

void PhonesStore::onDeviceProgress(const api::DeviceProgressEvent& event) {
  if (!scope_.signedIn() || scope_.disposed() || host_.supportOnly()) return;
  auto at = phoneAt(event.deviceId);
  // Progress for a phone that is not listed is dropped, as metrics are; only a state event leads
  // to a read that can add the phone.
  if (at == devices_.end()) return;
  applyProgress(*at, event);
  notify(event.deviceId);
}

void PhonesStore::onDeviceState(const api::DeviceStateEvent& event) {
  if (!scope_.signedIn() || scope_.disposed() || host_.supportOnly()) return;
  auto at = phoneAt(event.deviceId);
  if (at == devices_.end()) {
    syncSoon(event.deviceId);  // the detail read adds it
    return;
  }
  // The outcome decides the two follow-ups separately: a state may need a fresh read, a notice,
  // both or neither.
  const StateOutcome outcome = applyState(*at, event);
  if (outcome.sync) syncSoon(event.deviceId);
  if (outcome.notify) notify(event.deviceId);
}

void PhonesStore::applySubscription(const std::string& id, const api::ApiSubscription& subscription) {
  if (!scope_.signedIn() || scope_.disposed()) return;
  auto at = phoneAt(id);
  if (at == devices_.end()) return;
  if (const std::string term = subscription.term(); !term.empty()) at->term = models::BillingTerm::fromApiId(term);
  // Presence of the key is tested, not the value, so a price of 0 or an auto_renew of false is
  // applied, while an answer with only auto_renew leaves the term and the price alone.
  if (subscription.json().contains("price_cents")) at->renewalCents = subscription.priceCents();
  if (subscription.json().contains("auto_renew")) at->autoRenew = subscription.autoRenew();
  notify(id);
}

void PhonesStore::syncSoon(const std::string& id, bool handedOver) {
  if (id.empty()) return;
  // The read runs on its own and the handlers do not wait for it, so a notice sent right after
  // this call can reach listeners before the synced data does.
  scope_.spawn("phones", "sync " + id, syncDevice(id, handedOver));
}

void PhonesStore::reloadDevicesSoon() { scope_.spawn("phones", "reload", loadDevices()); }

}  // namespace zelvo
