#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/api/realtime/realtime_event.h"
#include "core/models/cloud_phone.h"
#include "core/models/phone_condition.h"
#include "core/util/time.h"

namespace zelvo {

// The reloads an account event asks for. The app state starts each one without waiting for it.
struct RealtimeReloads {
  bool devices = false;
  bool wallet = false;
  bool invitations = false;
  bool ownershipOffers = false;
  bool supportTickets = false;
  bool notifications = false;

  bool operator==(const RealtimeReloads&) const = default;
};

RealtimeReloads reloadsFor(const api::NotificationEvent& event);
RealtimeReloads reloadsFor(const api::BillingEvent& event);

// The "device_id" of a notification's payload as text; none when absent or empty.
std::optional<std::string> payloadDeviceId(const nlohmann::json& payload);

// Live figures of a metrics event written into the phone. Gives the phone's frame diagnosis to keep (none: drop it).
std::optional<models::FrameDiagnosis> applyMetrics(models::CloudPhone& phone, const api::DeviceMetricsEvent& event,
                                                   Instant now);

// Set-up or operation progress written into the phone; an operation's percent never goes down.
void applyProgress(models::CloudPhone& phone, const api::DeviceProgressEvent& event);

// What a state event did to a listed phone.
struct StateOutcome {
  bool sync = false;    // read the phone's detail
  bool notify = false;  // the phone changed in a way screens show
};
StateOutcome applyState(models::CloudPhone& phone, const api::DeviceStateEvent& event);

// Notifications read on another device: every one, or those ids.
struct ReadElsewhere {
  bool all = false;
  std::vector<std::string> ids;

  bool empty() const { return !all && ids.empty(); }
};
ReadElsewhere readElsewhereOf(const nlohmann::json& data);

}  // namespace zelvo
