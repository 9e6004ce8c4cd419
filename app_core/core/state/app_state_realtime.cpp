// Realtime: the session's channel, each account event applied to the state, notifications read elsewhere and the
// subscription answers that change a phone in place.
#include <algorithm>

#include "core/api/api_config.h"
#include "core/state/app_state.h"
#include "core/state/realtime_effects.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo {

using models::CloudPhone;
using models::DeviceStatus;

void AppState::startRealtime() {
  api::RealtimeChannel::Callbacks callbacks;
  api::CloudPhoneApi* client = api_;
  callbacks.token = [client](bool forceRefresh) { return client->realtimeToken(forceRefresh); };
  callbacks.onConnectionChanged = [this](bool connected) {
    if (disposed_) return;
    realtimeConnected_ = connected;
    notifyListeners();
  };
  callbacks.onReconnected = [this] {
    // Events missed while the socket was down are made up by reloading what they would have changed.
    if (supportOnly()) {
      loadSupportTicketsSoon();
    } else {
      reloadDevicesSoon();
    }
  };
  callbacks.onRevoked = [this] { spawn("sign-out", "revoked session", handleSessionRevoked(), alive_.token()); };
  api::RealtimeChannel::Options options = realtimeOptions_.value_or(api::RealtimeChannel::Options{});
  if (options.url.empty()) {
    // A client pointed at another service (a local double) must not reach the configured realtime address.
    const std::string base = api::ApiConfig::_strip(api_->baseUrl());
    if (base != api::ApiConfig::_strip(api::ApiConfig::baseUrl())) {
      if (base.starts_with("https://")) options.url = "wss://" + base.substr(8) + "/v1";
      if (base.starts_with("http://")) options.url = "ws://" + base.substr(7) + "/v1";
    }
  }
  realtime_ = std::make_unique<api::RealtimeChannel>(std::move(callbacks), std::move(options));
  realtimeSubscription_ =
      realtime_->events().listen([this](const api::RealtimeEvent& event) { handleRealtimeEvent(event); });
  // The loop does not depend on the channel object; disposing the channel ends it.
  spawn("realtime", "connect", realtime_->connect(), alive_.token());
}

Task<void> AppState::endRealtime() {
  realtimeSubscription_ = ScopedConnection();
  const AliveWatch alive = alive_.watch();
  if (std::unique_ptr<api::RealtimeChannel> channel = std::move(realtime_)) co_await channel->dispose();
  if (alive) realtimeConnected_ = true;
}

Task<void> AppState::handleSessionRevoked() {
  if (!signedIn_ || disposed_) co_return;
  // The client signs out and reports the session lost, which ends it here.
  co_await api_->forceSignOut();
}

void AppState::handleRealtimeEvent(const api::RealtimeEvent& event) {
  if (!signedIn_ || disposed_) return;
  if (supportOnly()) {
    handleSupportOnlyEvent(event);
    return;
  }
  std::visit([this](const auto& typed) { onRealtimeEvent(typed); }, event);
}

void AppState::handleSupportOnlyEvent(const api::RealtimeEvent& event) {
  // Support-only mode keeps notifications and support conversations live, nothing else.
  if (const auto* notification = std::get_if<api::NotificationEvent>(&event)) {
    if (notification->kind.starts_with("ticket.")) loadSupportTicketsSoon();
    loadNotificationsSoon();
  } else if (const auto* unknown = std::get_if<api::UnknownEvent>(&event)) {
    onRealtimeEvent(*unknown);
  }
}

void AppState::onRealtimeEvent(const api::UnknownEvent& event) {
  if (event.type == "notification.read" || event.type == "notifications.read") readElsewhere(event.message);
}

void AppState::onRealtimeEvent(const api::BillingEvent& event) {
  if (event.kind == "subscription.upgraded") {
    auto at = phoneAt(event.deviceId);
    if (at != devices_.end()) {
      at->upgrading = true;
      if (at->status == DeviceStatus::maintenance) at->status = DeviceStatus::upgrading;
    }
  }
  if (event.kind == "subscription.renewed" || event.kind == "subscription.extended") resolveRenewal(event.deviceId);
  if (!event.deviceId.empty()) syncSoon(event.deviceId);
  if (reloadsFor(event).wallet) loadWalletSoon();
  notifyListeners();
}

void AppState::onRealtimeEvent(const api::NotificationEvent& event) {
  settledBy(event.kind, event.payload);
  const RealtimeReloads reloads = reloadsFor(event);
  const std::optional<std::string> phoneId = payloadDeviceId(event.payload);
  const bool namesPhoneAsText = phoneId && event.payload["device_id"].is_string();
  if (reloads.devices) reloadDevicesSoon();
  if (reloads.invitations) loadInvitationsSoon();
  if (reloads.ownershipOffers) loadOwnershipOffersSoon();
  if (event.kind == "share.biometric_allowed" && phoneId) {
    ++fingerprintChanges_[*phoneId];
    notifyListeners();
  }
  if (reloads.supportTickets) loadSupportTicketsSoon();
  if (event.kind.starts_with("device.transfer.") && namesPhoneAsText) {
    dropOutgoingOffer(*phoneId);
    notifyListeners();
    syncSoon(*phoneId, event.kind == "device.transfer.accepted");
  }
  if (reloads.wallet) loadWalletSoon();
  if (event.kind == "device.provision_failed" && namesPhoneAsText) {
    const CloudPhone* phone = deviceOrNull(*phoneId);
    auto name = event.payload.find("device_name");
    const bool removed = event.payload.value("removed", nlohmann::json()) == true;
    std::string shown = name != event.payload.end() && name->is_string() ? name->get<std::string>()
                        : phone                                           ? phone->name
                                                                          : "your phone";
    recordProvisionFailure(*phoneId, std::move(shown), removed);
    if (removed) {
      stopProvisionWatch(*phoneId);
      std::erase_if(devices_, [&phoneId](const CloudPhone& listed) { return listed.id == *phoneId; });
    } else {
      syncSoon(*phoneId);
    }
  }
  if (reloads.notifications) loadNotificationsSoon();
}

void AppState::onRealtimeEvent(const api::DeviceMetricsEvent& event) {
  auto at = phoneAt(event.deviceId);
  if (at == devices_.end()) return;
  if (std::optional<models::FrameDiagnosis> diagnosis = applyMetrics(*at, event, appClock().now())) {
    frameDiagnoses_[event.deviceId] = *diagnosis;
  } else {
    frameDiagnoses_.erase(event.deviceId);
  }
  notifyListeners();
}

void AppState::onRealtimeEvent(const api::DeviceProgressEvent& event) {
  auto at = phoneAt(event.deviceId);
  if (at == devices_.end()) return;
  applyProgress(*at, event);
  notifyListeners();
}

void AppState::onRealtimeEvent(const api::DeviceStateEvent& event) {
  auto at = phoneAt(event.deviceId);
  if (at == devices_.end()) {
    syncSoon(event.deviceId);  // the detail read adds it
    return;
  }
  const StateOutcome outcome = applyState(*at, event);
  if (outcome.sync) syncSoon(event.deviceId);
  if (outcome.notify) notifyListeners();
}

void AppState::readElsewhere(const nlohmann::json& data) {
  const ReadElsewhere read = readElsewhereOf(data);
  if (read.empty()) return;
  bool changed = false;
  for (models::AppNotification& row : notifications_) {
    if (!row.unread) continue;
    if (!read.all && (!row.id || std::find(read.ids.begin(), read.ids.end(), *row.id) == read.ids.end())) continue;
    row.unread = false;
    if (unreadBadge_ > 0) --unreadBadge_;
    changed = true;
  }
  if (read.all && unreadBadge_ != 0) {
    unreadBadge_ = 0;
    changed = true;
  }
  if (changed) notifyListeners();
  if (read.all) {
    clearWholeTray();
  } else {
    clearTray();
  }
}

void AppState::applySubscription(const std::string& id, const api::ApiSubscription& subscription) {
  if (!signedIn_ || disposed_) return;
  auto at = phoneAt(id);
  if (at == devices_.end()) return;
  if (const std::string term = subscription.term(); !term.empty()) at->term = models::BillingTerm::fromApiId(term);
  if (subscription.json().contains("price_cents")) at->renewalCents = subscription.priceCents();
  if (subscription.json().contains("auto_renew")) at->autoRenew = subscription.autoRenew();
  notifyListeners();
}

void AppState::syncSoon(const std::string& id, bool handedOver) {
  if (id.empty()) return;
  spawn("phones", "sync " + id, syncDevice(id, handedOver), alive_.token());
}

void AppState::reloadDevicesSoon() { spawn("phones", "reload", loadDevices(), alive_.token()); }

}  // namespace zelvo
