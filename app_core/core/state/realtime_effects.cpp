/*
 * Turns realtime account events into changes of a listed phone and into reload requests. The
 * functions keep no state of their own: the three apply functions write into the phone they are
 * given, while the others only read the event and return what to do. Metrics and progress events
 * give live figures; a state event also tells the caller whether to read the phone's detail and
 * whether to notify. Some fields that an event leaves out keep their last value, so events have to
 * be applied in the order they came.
 */
#include "core/state/realtime_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/api/dto/json_view.h"
#include "core/state/phone_merge.h"

namespace zelvo {

using models::DeviceStatus;

namespace {

// Once seven samples are held, the next one pushes out the oldest in applyMetrics.
constexpr std::size_t kNetworkSamples = 7;

// Billing changes that move money or a phone's paid state: the list and the wallet both show them.
constexpr std::array<std::string_view, 7> kBillingKinds = {
    "subscription.renewed", "subscription.renewed_by_guest", "subscription.upgraded", "payment.failed",
    "payment.action_required", "invoice.paid", "invoice.refunded"};
// These reload the wallet but, unlike the billing kinds, not the phone list.
constexpr std::array<std::string_view, 3> kWalletKinds = {"wallet.topped_up", "wallet.refunded",
                                                          "wallet.topup_failed"};

template <std::size_t N>
bool isAmong(const std::array<std::string_view, N>& kinds, std::string_view kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

// The flags add up from the kind alone: "invoice.paid" sets devices, wallet and notifications. A
// kind matched by no rule still reloads the notifications.
RealtimeReloads reloadsFor(const api::NotificationEvent& event) {
  const std::string_view kind = event.kind;
  const bool share = kind.starts_with("share.");
  const bool billing = isAmong(kBillingKinds, kind);
  RealtimeReloads reloads;
  reloads.devices = share || billing || kind == "device.workflow_failed";
  reloads.invitations = share;
  reloads.ownershipOffers = share;
  reloads.supportTickets = kind.starts_with("ticket.");
  reloads.wallet = billing || isAmong(kWalletKinds, kind);
  reloads.notifications = true;
  return reloads;
}

RealtimeReloads reloadsFor(const api::BillingEvent& /*event*/) {
  RealtimeReloads reloads;
  reloads.wallet = true;
  return reloads;
}

std::optional<std::string> payloadDeviceId(const nlohmann::json& payload) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find("device_id");
  return idIn(it == payload.end() ? nullptr : &*it);
}

std::optional<models::FrameDiagnosis> applyMetrics(models::CloudPhone& phone, const api::DeviceMetricsEvent& event,
                                                   Instant now) {
  // The load comes as a fraction and is kept in whole percent, so 0.426 becomes 43.
  phone.cpuPercent = std::lround(event.cpu * 100);
  phone.memoryGb = event.memGb;
  phone.networkMbps = event.netMbps;
  phone.metricsAt = now;
  phone.networkHistory.push_back(event.netMbps);
  if (phone.networkHistory.size() > kNetworkSamples) phone.networkHistory.erase(phone.networkHistory.begin());
  // Without a storage figure the last one stays, and so does storageKnown.
  if (event.storageGb) {
    phone.storageUsedGb = *event.storageGb;
    phone.storageKnown = true;
  }
  if (!event.fpsProduced) return std::nullopt;
  return models::FrameDiagnosis{*event.fpsProduced, event.fpsTarget, std::nullopt};
}

void applyProgress(models::CloudPhone& phone, const api::DeviceProgressEvent& event) {
  if (!event.hasOperation) {
    phone.settling = event.step == "setting_up";
    phone.provisionProgress = static_cast<double>(event.pct) / 100.0;
    return;
  }
  // Compared before phone.operation is overwritten. A new operation starts from 0, so its 10 shows
  // as 10; within the same operation, 45 after 60 stays at 60.
  if (event.operation != phone.operation) phone.operationPercent = 0;
  phone.operation = event.operation;
  phone.operationMode = event.operation ? event.operationMode : std::nullopt;
  if (event.operation && event.pct > phone.operationPercent) phone.operationPercent = event.pct;
  if (event.operation == "provisioning") {
    phone.settling = false;
    phone.provisionProgress = static_cast<double>(phone.operationPercent) / 100.0;
  }
}

StateOutcome applyState(models::CloudPhone& phone, const api::DeviceStateEvent& event) {
  StateOutcome outcome;
  if (event.hasMaintenance) {
    try {
      phone.maintenance = models::MaintenanceWindow::fromJson(event.maintenance ? &*event.maintenance : nullptr);
    } catch (const api::JsonTypeError&) {
      phone.maintenance.reset();  // unreadable counts as none
    }
  }
  const DeviceStatus old = phone.status;
  const DeviceStatus next = DeviceStatus::fromState(event.state);
  if (event.cause == "scheduled_restart" && next == DeviceStatus::online) outcome.sync = true;
  // A phone being set up is not shown as offline; its detail tells how the set-up goes.
  if (old == DeviceStatus::provisioning && next == DeviceStatus::offline) {
    // Returning here keeps the status, but the maintenance window set above stays applied.
    outcome.sync = true;
    return outcome;
  }
  // Read before settleUpgrade, which may clear the flag; the comparison below finds an upgrade
  // that has just ended.
  const bool wasUpgrading = phone.upgrading;
  phone.status = settleUpgrade(phone, next);
  if (phone.status != DeviceStatus::provisioning) phone.settling = false;
  if (phone.status == DeviceStatus::online) phone.provisionProgress = 1;
  if (old == DeviceStatus::provisioning || old == DeviceStatus::expired || phone.status == DeviceStatus::expired ||
      (wasUpgrading && !phone.upgrading)) {
    outcome.sync = true;
  }
  outcome.notify = true;
  return outcome;
}

ReadElsewhere readElsewhereOf(const nlohmann::json& data) {
  ReadElsewhere read;
  if (!data.is_object()) return read;
  auto all = data.find("all");
  // Only a real boolean counts: the text "true" leaves it false.
  read.all = all != data.end() && all->is_boolean() && all->get<bool>();
  auto list = data.find("notification_ids");
  // "ids" is looked at only when "notification_ids" is absent, even if that one is not a list.
  if (list == data.end()) list = data.find("ids");
  if (list != data.end() && list->is_array()) {
    for (const nlohmann::json& id : *list) {
      if (std::optional<std::string> text = idIn(&id)) read.ids.push_back(std::move(*text));
    }
  }
  auto single = data.find("notification_id");
  if (std::optional<std::string> text = idIn(single == data.end() ? nullptr : &*single)) {
    read.ids.push_back(std::move(*text));
  }
  return read;
}

}  // namespace zelvo
