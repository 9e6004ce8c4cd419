#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zelvo::api {

// The account events the service pushes over the realtime socket. `seq` is 0 when the message carries none.

struct DeviceStateEvent {
  std::int64_t seq = 0;
  std::string deviceId;
  std::string state;
  std::optional<std::string> cause;
  bool hasMaintenance = false;                  // the key is present, whatever its value
  std::optional<nlohmann::json> maintenance;    // only when it is an object
};

struct DeviceProgressEvent {
  std::int64_t seq = 0;
  std::string deviceId;
  std::string step;
  std::int64_t pct = 0;
  std::optional<std::string> operation;
  std::optional<std::string> operationMode;
  bool hasOperation = false;
};

struct DeviceMetricsEvent {
  std::int64_t seq = 0;
  std::string deviceId;
  double cpu = 0;  // a fraction 0..1
  double memGb = 0;
  double netMbps = 0;
  std::optional<double> storageGb;
  std::optional<double> fpsProduced;
  std::optional<double> fpsTarget;
};

struct NotificationEvent {
  std::int64_t seq = 0;
  std::string notificationId;
  std::string kind;
  nlohmann::json payload = nlohmann::json::object();
};

struct BillingEvent {
  std::int64_t seq = 0;
  std::string kind;
  std::string deviceId;
};

// Any type the client does not model, with the whole message.
struct UnknownEvent {
  std::int64_t seq = 0;
  std::string type;
  nlohmann::json message;
};

using RealtimeEvent = std::variant<DeviceStateEvent, DeviceProgressEvent, DeviceMetricsEvent, NotificationEvent,
                                   BillingEvent, UnknownEvent>;

std::int64_t eventSeq(const RealtimeEvent& event);

// Reads one decoded message object (not "auth.ok"). A value of the wrong JSON kind, or a required text that is
// missing, throws JsonTypeError naming the key, never the value.
RealtimeEvent parseRealtimeEvent(const nlohmann::json& message);

}  // namespace zelvo::api
