/*
 * Decodes one JSON message into the RealtimeEvent variant that its "type" selects. Small readers
 * fetch the fields and set the policy: an optional value may be absent or null, a required text
 * may not, and a wrong JSON kind mostly throws JsonTypeError. The common fields are read first, so
 * a bad "seq" fails a message of any type. The caller is expected to catch the error and skip that
 * message.
 */
#include "core/api/realtime/realtime_event.h"

#include <algorithm>
#include <cmath>

#include "core/api/dto/json_view.h"

namespace zelvo::api {
namespace {

using nlohmann::json;

constexpr double kBytesPerGb = 1073741824.0;

// A present null counts as absent.
const json* present(const json& message, const char* key) {
  auto found = message.find(key);
  return found == message.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> textOrNone(const json& message, const char* key) {
  const json* value = present(message, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw JsonTypeError(key, "text", value);
  return value->get<std::string>();
}

std::string text(const json& message, const char* key) { return textOrNone(message, key).value_or(""); }

// Only absence or null is refused; an empty string passes as a value.
std::string requiredText(const json& message, const char* key) {
  auto value = textOrNone(message, key);
  if (!value) throw JsonTypeError(key, "text", present(message, key));
  return *value;
}

std::optional<double> numberOrNone(const json& message, const char* key) {
  const json* value = present(message, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw JsonTypeError(key, "number", value);
  return value->get<double>();
}

double number(const json& message, const char* key) { return numberOrNone(message, key).value_or(0); }

std::int64_t integer(const json& message, const char* key) {
  const json* value = present(message, key);
  if (!value) return 0;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (!value->is_number()) throw JsonTypeError(key, "number", value);
  // Truncated toward zero; a value beyond the integer range is pinned to its end rather than overflowing.
  constexpr double kLimit = 9.2e18;
  // 3.9 gives 3, -3.9 gives -3 and 1e19 gives 9.2e18. The limit lies just below 2^63, which keeps
  // the cast defined.
  return static_cast<std::int64_t>(std::clamp(std::trunc(value->get<double>()), -kLimit, kLimit));
}

// Load is sent as a fraction or as a percentage.
double cpuFraction(double cpu) { return cpu > 1 ? std::clamp(cpu / 100, 0.0, 1.0) : std::clamp(cpu, 0.0, 1.0); }

// Bytes win over gigabytes: 53687091200 bytes give 50. Unlike numberOrNone, a value of the wrong
// kind is passed over here, so text in "storage_bytes" falls back to "storage_gb".
std::optional<double> storageGb(const json& message) {
  const json* bytes = present(message, "storage_bytes");
  if (bytes && bytes->is_number()) return bytes->get<double>() / kBytesPerGb;
  const json* gb = present(message, "storage_gb");
  if (gb && gb->is_number()) return gb->get<double>();
  return std::nullopt;
}

}  // namespace

std::int64_t eventSeq(const RealtimeEvent& event) {
  // Compiles only while every alternative of the variant has a `seq` member; a new event type
  // needs one too.
  return std::visit([](const auto& kind) { return kind.seq; }, event);
}

RealtimeEvent parseRealtimeEvent(const json& message) {
  const std::string type = text(message, "type");
  const std::int64_t seq = integer(message, "seq");
  textOrNone(message, "at");  // unused, but a wrong kind is as malformed as anywhere else

  if (type == "device.state") {
    // The flag uses contains() and not present(), so "maintenance": null arrives as flag true with
    // no object, which differs from a message without the key.
    DeviceStateEvent event{seq, requiredText(message, "device_id"), requiredText(message, "state"),
                           textOrNone(message, "cause"), message.contains("maintenance"), std::nullopt};
    if (const json* maintenance = present(message, "maintenance"); maintenance && maintenance->is_object()) {
      event.maintenance = *maintenance;
    }
    return event;
  }
  if (type == "device.progress") {
    // As with maintenance, hasOperation separates an "operation" sent as null from one not sent at
    // all.
    return DeviceProgressEvent{seq,
                               requiredText(message, "device_id"),
                               text(message, "step"),
                               integer(message, "pct"),
                               textOrNone(message, "operation"),
                               textOrNone(message, "operation_mode"),
                               message.contains("operation")};
  }
  if (type == "device.metrics") {
    return DeviceMetricsEvent{seq,
                              requiredText(message, "device_id"),
                              cpuFraction(number(message, "cpu")),
                              number(message, "mem_gb"),
                              number(message, "net_mbps"),
                              storageGb(message),
                              numberOrNone(message, "fps_produced"),
                              numberOrNone(message, "fps_target")};
  }
  if (type == "notification") {
    // A missing id becomes "", which the channel's isFresh treats as impossible to compare and
    // lets through.
    NotificationEvent event{seq, text(message, "notification_id"), text(message, "kind"), json::object()};
    if (const json* payload = present(message, "payload")) {
      // Stricter than maintenance above: a payload that is no object rejects the whole
      // notification, while an absent or null one leaves an empty object.
      if (!payload->is_object()) throw JsonTypeError("payload", "object", payload);
      event.payload = *payload;
    }
    return event;
  }
  if (type == "billing") return BillingEvent{seq, text(message, "kind"), text(message, "device_id")};
  // A message without a type ends here as well, with an empty type.
  return UnknownEvent{seq, type, message};
}

}  // namespace zelvo::api
