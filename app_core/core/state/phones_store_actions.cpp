// Phone actions: buying, watching a set-up, power, lock, names, models and profiles, restart schedules, reset,
// delete and hidden renewal reminders. A change the service confirms later is shown at once and put back (or
// re-read) when the call fails; the service's error then reaches the caller unchanged.
#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "core/api/local_store.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/phone_setting_keys.h"
#include "core/state/phones_store.h"
#include "core/util/async/spawn.h"
#include "core/util/trim.h"

namespace zelvo {

using models::CloudPhone;
using models::DeviceStatus;

namespace {

// A service without the stream fields refuses them with 422 or has no such route.
bool streamRouteRefused(const api::ApiException& error) { return error.isRouteMissing() || error.status() == 422; }

// Delay before each look at a phone being set up. Each look arms the next one itself, so the delay
// counts from the end of the look before.
constexpr auto kProvisionLook = std::chrono::milliseconds(400);
constexpr char kDefaultName[] = "My Cloud Phone";
// Written into a phone's uptime once the service accepts a restart, so that the old figure does
// not stay on show.
constexpr char kFreshUptime[] = "0d 0h";

std::string digitsOf(const std::string& text) {
  std::string digits;
  // The explicit range also holds for negative char values (bytes of non-ASCII text), which
  // std::isdigit does not accept without a cast. "Android 15" gives "15"; text without digits
  // gives an empty string.
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
               [](char c) { return c >= '0' && c <= '9'; });
  return digits;
}

// The bulk route and the optional ones count as missing on a bare 404 or a 405.
bool routeMissing(const api::ApiException& error) { return error.isRouteMissing() || error.status() == 405; }

}  // namespace

// ---- Buying and set-up ---------------------------------------------------------------------------------------------

Task<CloudPhone> PhonesStore::createDevice(PhonePurchase purchase) {
  api::NewPhoneOrder order;
  order.plan = purchase.plan;
  order.region = purchase.region;
  order.androidVersion = digitsOf(purchase.androidVersion);
  order.name = std::string(trimWhitespace(purchase.name));
  // The check comes after trimming, so a name made only of blanks gets the default too.
  if (order.name.empty()) order.name = kDefaultName;
  order.offer = purchase.offer;
  // With an offer, term and coupon stay unset in the order, even when the purchase carries them.
  if (order.offer.empty()) {
    const models::BillingTerm term = purchase.term.value_or(models::BillingTerm::month);
    order.term = std::string(term.apiId().value_or(*models::BillingTerm(models::BillingTerm::month).apiId()));
    order.coupon = purchase.coupon;
  }
  // Say "auto_renew" only when it is off; an older service that refuses the field buys without it.
  order.autoRenew = purchase.autoRenew;
  // Taken before the first suspension: the store can be destroyed while the service answers, and
  // after each co_await this tells whether members may still be touched.
  const AliveWatch alive = scope_.watch();
  bool switchOffAfter = false;
  std::optional<api::ApiDevice> bought;
  try {
    bought = co_await api_->createDevice(order, purchase.idempotencyKey);
  } catch (const api::ApiException& error) {
    if (purchase.autoRenew || !error.isUnknownField()) throw;
    // C++ does not allow co_await inside a catch handler, so the flag carries the decision out to
    // the second attempt below.
    switchOffAfter = true;
  }
  // Without the store there is no phone record to make from the answer.
  if (!alive) throw Cancelled();
  if (switchOffAfter) {
    // A different body under the same key would be refused as a conflict (or answered with the first attempt's
    // error): the retry is a new attempt.
    order.autoRenew = true;
    bought = co_await api_->createDevice(order, api::CloudPhoneApi::newIdempotencyKey());
    if (!alive) throw Cancelled();
  }

  // upsert returns a reference into the list. The copy stays valid across the later awaits, during
  // which the list may grow, shrink or move its records.
  CloudPhone phone = upsert(*bought, std::nullopt);
  // The order was accepted with auto-renew off, but the merge got no subscription to read that
  // from, so it is written into both the listed phone and the copy returned. The unchecked phoneAt
  // relies on upsert having just listed the phone, with no suspension in between.
  if (!purchase.autoRenew && !switchOffAfter) {
    phoneAt(phone.id)->autoRenew = false;
    phone.autoRenew = false;
  }
  host_.reloadWallet();
  scope_.spawn("phones", "special offers after a purchase", catalogue_.loadSpecialOffers());
  notify(phone.id);
  if (switchOffAfter) {
    bool leftOn = false;
    // The phone is already bought here, so a service refusal to switch auto-renew off must not
    // fail the purchase: it only leads to the callback. On success the copy is taken anew from the
    // list, or kept as it is when the phone has left the list meanwhile.
    try {
      co_await setAutoRenew(phone.id, false);
      if (!alive) co_return phone;
      if (const CloudPhone* now = deviceOrNull(phone.id)) phone = *now;
    } catch (const api::ApiException&) {
      leftOn = true;
    }
    // Needs nothing but the coroutine's own parameter, so it runs even when the store is gone.
    if (leftOn && purchase.onAutoRenewLeftOn) purchase.onAutoRenewLeftOn();
  }
  co_return phone;
}

// An earlier watch for the same phone is dropped together with its onReady, which is then never
// called.
void PhonesStore::provision(const std::string& id, std::function<void()> onReady) {
  stopProvisionWatch(id);
  watchProvisioning(id, std::move(onReady));
}

void PhonesStore::watchProvisioning(const std::string& id, std::function<void()> onReady) {
  // It sends nothing itself: the status arrives by realtime events and list refreshes.
  provisionTimers_[id] = scope_.clock().startTimer(kProvisionLook, [this, id, onReady = std::move(onReady)]() mutable {
    auto at = phoneAt(id);
    // A watch that ends because the phone left the list or the session was disposed does not call
    // onReady.
    if (scope_.disposed() || at == devices_.end()) {
      provisionTimers_.erase(id);
      return;
    }
    if (at->status != DeviceStatus::online) {
      // This stores a new timer over the one whose callback is running, so nothing captured here
      // may be used after the call.
      watchProvisioning(id, std::move(onReady));
      return;
    }
    at->provisionProgress = 1;
    // The callback may start another watch for this id; take ours out first.
    std::function<void()> ready = std::move(onReady);
    const std::string phone = id;  // erasing the watch destroys this callback's copy
    provisionTimers_.erase(phone);
    notify(phone);
    if (ready) ready();
  });
}

void PhonesStore::stopProvisionWatch(const std::string& id) { provisionTimers_.erase(id); }

// Only records the failure, the latest one per phone; the list and the listeners are not touched
// here.
void PhonesStore::recordProvisionFailure(const std::string& phoneId, std::string name, bool removed) {
  provisionFailures_[phoneId] = ProvisionFailure{std::move(name), removed};
}

// ---- Auto-renew and shared phones ----------------------------------------------------------------------------------

Task<void> PhonesStore::setAutoRenew(std::string id, bool on) {
  auto at = phoneAt(id);
  if (at == devices_.end()) throw std::out_of_range("no phone " + id + " in the list");
  // Kept as a value because the iterator may be stale after the await; the handler looks the phone
  // up again before putting this back.
  const bool before = at->autoRenew;
  at->autoRenew = on;
  notify(id);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiSubscription> subscription;
  try {
    subscription = co_await api_->updateSubscription(id, on, std::nullopt);
  } catch (const api::ApiException&) {
    if (!alive) throw;
    if (auto now = phoneAt(id); now != devices_.end()) now->autoRenew = before;
    notify(id);
    // Spawned rather than awaited, so the caller gets the service's error without waiting for the
    // re-read. createDevice depends on that error to report that auto-renew stayed on.
    scope_.spawn("phones", "re-read after auto-renew", syncDevice(id));
    throw;
  }
  if (alive) applySubscription(id, *subscription);
}

Task<void> PhonesStore::leaveSharedDevice(std::string id) {
  const CloudPhone* phone = deviceOrNull(id);
  if (!phone || !phone->sharedFrom) co_return;
  const AliveWatch alive = scope_.watch();
  if (phone->sharedFrom->id.empty()) {
    // A phone restored from the snapshot or seeded for a viewer carries no share id: read it before leaving.
    co_await syncDevice(id);
    if (!alive) co_return;
    // The sync may have replaced or removed the record, so the old pointer must not be used any
    // more, and the phone may turn out not to be shared after all.
    phone = deviceOrNull(id);
    if (!phone || !phone->sharedFrom) co_return;
    if (phone->sharedFrom->id.empty()) {
      throw api::ApiException("unknown", "This phone's share could not be read. Try again in a moment.", true, 0);
    }
  }
  // Copied because `phone` points into the list, which can change while the service answers; the
  // id is needed again after the call.
  const std::string shareId = phone->sharedFrom->id;
  co_await api_->leaveShare(shareId);
  if (!alive) co_return;
  host_.shareLeft(shareId);
  forget(id);
}

// ---- Power and lock ------------------------------------------------------------------------------------------------

void PhonesStore::start(const std::string& id) {
  // The lambda captures nothing and takes its data as parameters: parameters are copied into the
  // coroutine's frame, while captures would die with the lambda object when start returns and
  // leave the running coroutine without them.
  auto quietly = [](PhonesStore* self, std::string phone) -> Task<void> {
    try {
      co_await self->startNow(std::move(phone));
    } catch (const api::ApiException&) {
      // the re-read already shows what the phone does
    }
  };
  scope_.spawn("phones", "start", quietly(this, id));
}

Task<void> PhonesStore::startNow(std::string id) {
  co_await powerStep(std::move(id), DeviceStatus::starting, &api::CloudPhoneApi::startDevice);
}

Task<void> PhonesStore::powerOffNow(std::string id) {
  co_await powerStep(std::move(id), DeviceStatus::stopping, &api::CloudPhoneApi::stopDevice);
}

// Shows the expected status first, then calls the service. On success that status stays until a
// later event or refresh replaces it. On failure no earlier status is restored: the re-read
// fetches the real one before the error goes on to the caller.
Task<void> PhonesStore::powerStep(std::string id, DeviceStatus shown, PowerCall call) {
  if (auto at = phoneAt(id); at != devices_.end()) at->status = shown;
  notify(id);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiException> failure;
  try {
    co_await (api_->*call)(id);
  } catch (const api::ApiException& error) {
    failure = error;
  }
  if (!failure) co_return;
  if (!alive) throw *failure;
  // What the phone really does replaces the status shown.
  co_await syncDevice(id);
  throw *failure;
}

Task<void> PhonesStore::restart(std::string id) {
  std::optional<DeviceStatus> before;
  if (auto at = phoneAt(id); at != devices_.end()) {
    before = at->status;
    at->status = DeviceStatus::stopping;
  }
  notify(id);
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiException> failure;
  try {
    co_await api_->restartDevice(id);
  } catch (const api::ApiException& error) {
    failure = error;
  }
  if (!alive) {
    if (failure) throw *failure;
    co_return;
  }
  if (!failure) {
    // Only the uptime is reset; the status stays at stopping until the service reports the next
    // one.
    if (auto at = phoneAt(id); at != devices_.end()) at->uptime = kFreshUptime;
    co_return;
  }
  // The old status goes back before the re-read, so the list does not show a stopping phone while
  // that runs. `before` is empty when the phone was not listed at the start.
  if (auto at = phoneAt(id); at != devices_.end() && before && !scope_.disposed()) {
    at->status = *before;
    notify(id);
  }
  co_await syncDevice(id);
  throw *failure;
}

Task<bool> PhonesStore::lock(std::string id) {
  const AliveWatch alive = scope_.watch();
  try {
    const bool locked = co_await api_->lockDevice(id);
    if (!alive) co_return locked;
    // Listeners are told only when the phone was not yet in the set; locking it twice notifies
    // once. An answer of false changes nothing.
    if (locked && lockedDevices_.insert(id).second) notify(id);
    co_return locked;
  } catch (const api::ApiException& error) {
    if (!alive) throw;
    // A missing route means that no phone can be locked, so the whole list is notified, once. A
    // 501 concerns this phone alone: it joins lockUnsupportedDevices_ while lockSupported_ stays
    // true for the others.
    if (error.isRouteMissing() && lockSupported_) {
      lockSupported_ = false;
      notify();
    } else if (error.status() == 501 && lockUnsupportedDevices_.insert(id).second) {
      notify(id);
    }
    throw;
  }
}

Task<std::vector<std::pair<std::string, std::string>>> PhonesStore::bulkPower(api::PowerAction action,
                                                                         std::vector<std::string> ids,
                                                                         std::string idempotencyKey) {
  constexpr char kNoAnswer[] = "No answer for this phone. Check it in a moment.";
  constexpr char kSomethingWrong[] = "Something went wrong.";
  const DeviceStatus shown = action == api::PowerAction::start ? DeviceStatus::starting : DeviceStatus::stopping;
  std::map<std::string, DeviceStatus> before;
  for (const std::string& id : ids) {
    if (auto at = phoneAt(id); at != devices_.end()) {
      // emplace keeps the first status when an id comes twice. For {a, a} with a online, the first
      // pass stores online and shows starting; the second would store starting but is ignored, so
      // a put-back still gives online.
      before.emplace(id, at->status);
      at->status = shown;
    }
  }
  notify();
  auto putBack = [this, &before](const std::string& id) {
    auto was = before.find(id);
    auto at = phoneAt(id);
    if (was != before.end() && at != devices_.end()) at->status = was->second;
  };

  // The service gets each id once, in the order of first appearance; the result follows the same
  // order.
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) unique.push_back(id);
  }
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiBulkPower> answer;
  try {
    answer = co_await api_->bulkPower(action, unique, idempotencyKey);
  } catch (const api::ApiException& error) {
    if (!alive) throw;
    if (error.isBulkUnavailable()) usesBulkPower_ = false;
    if (!scope_.disposed()) {
      // The request failed as a whole, so every phone that was listed gets its earlier status
      // back.
      for (const auto& [id, status] : before) putBack(id);
      notify();
    }
    throw;
  }

  std::map<std::string, std::string> failures;
  std::unordered_set<std::string> answered;
  for (const api::ApiBulkPowerLine& line : answer->results()) {
    const std::string id = line.deviceId();
    answered.insert(id);
    if (!line.ok()) {
      const std::string message = line.message();
      failures[id] = message.empty() ? kSomethingWrong : message;
      // Failure texts are gathered even when the store is gone, so the caller still gets its
      // answer; only the list is left alone.
      if (alive) putBack(id);
      continue;
    }
    if (!alive) continue;
    auto at = phoneAt(id);
    if (at == devices_.end()) continue;
    // The state the service names replaces the guessed one; an empty state leaves the guess on
    // show.
    if (const std::string state = line.state(); !state.empty()) at->status = DeviceStatus::fromState(state);
    if (action == api::PowerAction::restart) at->uptime = kFreshUptime;
  }
  // A phone the answer does not mention counts as failed. For ids {b, a, b} and an answer that
  // only says a is ok, the result is one pair: b with the no-answer text.
  for (const std::string& id : unique) {
    if (answered.count(id)) continue;
    failures[id] = kNoAnswer;
    if (alive) putBack(id);
  }

  std::vector<std::pair<std::string, std::string>> ordered;
  for (const std::string& id : unique) {
    if (auto failure = failures.find(id); failure != failures.end()) ordered.emplace_back(id, failure->second);
  }
  if (!alive || scope_.disposed()) co_return ordered;
  notify();
  if (!failures.empty()) scope_.spawn("phones", "refresh after bulk power", refreshDevices());
  co_return ordered;
}

// ---- Name, model, profile, schedule --------------------------------------------------------------------------------

Task<void> PhonesStore::rename(std::string id, std::string name) {
  // Nothing is shown before the service confirms, so a failed call leaves the old name in the list
  // and needs no put-back.
  const AliveWatch alive = scope_.watch();
  co_await api_->renameDevice(id, name);
  if (!alive) co_return;
  if (auto at = phoneAt(id); at != devices_.end()) at->name = std::move(name);
  notify(id);
}

Task<void> PhonesStore::setModel(std::string id, std::string model) {
  const AliveWatch alive = scope_.watch();
  try {
    co_await api_->setDeviceModel(id, model);
  } catch (const api::ApiException& error) {
    if (!alive) throw;
    if (error.isUnsupportedField()) {
      const std::vector<std::string> unsupported = error.unsupportedFields();
      const std::vector<std::string> supported = error.supportedFields();
      auto has = [](const std::vector<std::string>& fields) {
        return std::find(fields.begin(), fields.end(), "model") != fields.end();
      };
      // The model counts as unsupported when the error lists it so, or when the supported fields
      // do not name it. Unsupported {name} with supported {model} keeps the flag; two empty lists
      // clear it.
      if (has(unsupported) || !has(supported)) {
        serviceCarriesModel_ = false;
        notify();
      }
    }
    throw;
  }
  if (!alive) co_return;
  if (auto at = phoneAt(id); at != devices_.end()) at->model = std::move(model);
  notify(id);
}

Task<std::pair<api::ProfileApplyOutcome, std::string>> PhonesStore::applyDeviceProfile(std::string id,
                                                                                   std::string profileId) {
  const AliveWatch alive = scope_.watch();
  api::ApiProfileApply answer = co_await api_->applyDeviceProfile(id, profileId);
  if (!alive) co_return std::pair{answer.outcome(), answer.restartError()};
  if (std::optional<api::ApiDevice> device = answer.device()) {
    upsert(*device, std::nullopt);
  } else if (auto at = phoneAt(id); at != devices_.end()) {
    // Without a phone record in the answer, the chosen profile is noted as not yet on the device,
    // and the re-read brings the service's own view.
    at->modelProfile = profileId;
    at->modelOnDevice = false;
    scope_.spawn("phones", "re-read after a profile", syncDevice(id));
  }
  notify(id);
  co_return std::pair{answer.outcome(), answer.restartError()};
}

std::optional<api::ApiDeviceProfile> PhonesStore::profileOf(const CloudPhone& phone) const {
  // No profile is given before the list has loaded, nor when the phone's profile id is not in it.
  if (!profilesLoaded_) return std::nullopt;
  const std::string wanted = phone.modelProfile.value_or("pixel-9");
  for (const api::ApiDeviceProfile& profile : deviceProfiles_) {
    if (profile.id() == wanted) return profile;
  }
  return std::nullopt;
}

Task<void> PhonesStore::loadDeviceProfiles() {
  if (profilesLoaded_ || !profilesSupported_) co_return;
  // Callers that arrive while a load runs join it instead of sending a second request.
  const Future<void> loading = profilesLoading_.join(
      scope_.token(), [this] { return runProfileLoad(); }, &scope_.work());
  co_await loading;
}

Task<void> PhonesStore::runProfileLoad() {
  std::exception_ptr failure;
  try {
    deviceProfiles_ = co_await api_->deviceProfiles();
    profilesLoaded_ = true;
  } catch (const api::ApiException& error) {
    // Any other refusal lets the next call try again.
    if (error.isRouteMissing()) {
      profilesSupported_ = false;
      // A missing route also counts as loaded, with an empty list, so that nobody keeps waiting
      // and loadDeviceProfiles does not ask again.
      profilesLoaded_ = true;
    }
  } catch (const Cancelled&) {
    // Must stand before the catch-all, which would hold the cancellation back and notify listeners
    // first.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  notify();
  // Held until here so that listeners hear that the load ended before the failure reaches those
  // who wait.
  if (failure) std::rethrow_exception(failure);
}

Task<void> PhonesStore::setRestartSchedule(std::string id, std::optional<models::RestartSchedule> schedule) {
  auto at = phoneAt(id);
  if (at == devices_.end()) throw std::out_of_range("no phone " + id + " in the list");
  const std::optional<models::RestartSchedule> old = at->restartSchedule;
  if (schedule) {
    const Instant now = scope_.clock().now();
    schedule->timezoneOffsetMinutes = scope_.clock().utcOffsetMinutes(now);
    // Gives the list a next restart time to show before the service answers; a time set by the
    // caller is kept.
    if (!schedule->nextAt) schedule->nextAt = schedule->nextAfter(now);
  }
  at->restartSchedule = schedule;
  notify(id);
  const AliveWatch alive = scope_.watch();
  try {
    if (!schedule) {
      co_await api_->clearRestartSchedule(id);
    } else {
      api::ApiDevice answered = co_await api_->setRestartSchedule(id, schedule->toJson());
      if (!alive) co_return;
      auto given = answered.json().find("restart_schedule");
      // The service's schedule replaces the shown one only when it is an object; a missing or null
      // field keeps what was sent.
      if (given != answered.json().end() && given->is_object()) {
        if (auto now = phoneAt(id); now != devices_.end()) now->restartSchedule = models::RestartSchedule::fromJson(*given);
      }
    }
  } catch (const api::ApiException& error) {
    if (!alive) throw;
    if (auto now = phoneAt(id); now != devices_.end()) now->restartSchedule = old;
    if (routeMissing(error)) serviceCarriesRestartSchedule_ = false;
    // Notifies for the whole list because the flag above concerns every phone, not just this one.
    notify();
    throw;
  }
  if (alive) notify(id);
}

// ---- Stream settings ---------------------------------------------------------------------------------------------

Task<void> PhonesStore::updateDeviceStream(std::string deviceId, api::StreamSettingsChange change) {
  auto at = phoneAt(deviceId);
  if (at == devices_.end()) throw std::out_of_range("no phone " + deviceId + " in the list");
  const models::StreamPreference kept = at->stream;
  at->stream = kept.copyWith(parseStreamQualityChoice(change.quality), change.width, change.height,
                             change.clearQuality, change.clearResolution);
  notify(deviceId);
  // For a service without stream fields the choice lives only in this list and no request is sent.
  if (!serviceCarriesStream_) co_return;

  auto putBack = [this, &deviceId, &kept] {
    if (auto now = phoneAt(deviceId); now != devices_.end()) now->stream = kept;
    notify(deviceId);
  };
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiDevice> answer;
  try {
    answer = co_await api_->updateDeviceStream(deviceId, change);
  } catch (const api::ApiException& error) {
    if (!alive) throw;  // a viewer's quality step outlives a viewer window's state
    if (!streamRouteRefused(error)) {
      putBack();
      throw;
    }
    // This refusal ends without an error for the caller, and later changes stop at the flag check
    // above before any request.
    serviceCarriesStream_ = false;
    putBack();
    co_return;
  }
  if (!alive) co_return;
  if (answer->carriesStream()) {
    if (auto now = phoneAt(deviceId); now != devices_.end()) now->stream = answer->stream();
  }
  notify(deviceId);
}

// ---- Reset and delete ----------------------------------------------------------------------------------------------

Task<api::ResetMode> PhonesStore::resetDevice(std::string id, api::ResetMode mode) {
  const AliveWatch alive = scope_.watch();
  const api::ResetMode applied = co_await api_->resetDevice(id, mode);
  // Compares the mode the service applied, not the one asked for, as the two can differ; only a
  // factory reset is followed by a re-read.
  if (alive && applied == api::ResetMode::factory) co_await syncDevice(id);
  co_return applied;
}

Task<void> PhonesStore::deleteDevice(std::string id) {
  const AliveWatch alive = scope_.watch();
  co_await api_->deleteDevice(id);
  // Forgotten only after the service confirmed, so a failed delete leaves the phone listed.
  if (alive) forget(id);
}

// ---- Renewal reminders ---------------------------------------------------------------------------------------------

void PhonesStore::setRenewalHidden(const std::string& id, bool hidden) {
  // insert and erase both tell whether the set changed; hiding a hidden reminder again neither
  // notifies nor writes.
  const bool changed = hidden ? local_.hiddenRenewals.insert(id).second : local_.hiddenRenewals.erase(id) > 0;
  if (!changed) return;
  notify(id);
  saveRenewalsHidden();
}

void PhonesStore::showAllRenewals() {
  if (local_.hiddenRenewals.empty()) return;
  local_.hiddenRenewals.clear();
  notify();
  saveRenewalsHidden();
}

void PhonesStore::saveRenewalsHidden() {
  // Store and ids are passed by value, so the write works on the set as it was when spawned,
  // whatever changes afterwards.
  auto save = [](api::LocalStore store, std::set<std::string> ids) -> Task<void> {
    try {
      if (ids.empty()) {
        co_await store.remove(std::string(kRenewalHiddenKey));
      } else {
        co_await store.write(std::string(kRenewalHiddenKey), nlohmann::json(ids).dump());
      }
    } catch (const std::exception&) {
      // a reminder shown again after a restart is all that is lost
    }
  };
  // Runs with no cancellation token, so that cancelling the session's work does not drop a write
  // already asked for.
  scope_.spawn("phones", "hidden renewals", save(api_->localStore(), local_.hiddenRenewals), CancellationToken::none());
}

}  // namespace zelvo
