/*
 * Converts a phone's handoff to and from the JSON object of the "open" line. Reading goes through
 * small helpers that treat a null value like an absent key and throw std::invalid_argument, naming
 * the key, when a value has the wrong type. Writing leaves out unset optionals, a false
 * earlySession and empty lists, which reading restores as the same defaults. The "type" key is
 * written here but not checked on reading; the caller picks the line by it.
 */
#include "core/viewer_window/viewer_handoff.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zelvo {
namespace {

using nlohmann::json;

// The value under `key`, or null when the key is absent.
const json* present(const json& message, const char* key) {
  // find gives end() on a value that is not an object too, so such a message reads as one without
  // keys.
  const auto found = message.find(key);
  if (found == message.end() || found->is_null()) return nullptr;
  return &*found;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw std::invalid_argument(std::string("\"") + key + "\" is not " + expected);
}

std::optional<std::string> optionalText(const json& message, const char* key) {
  const json* value = present(message, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongType(key, "a text");
  return value->get<std::string>();
}

// An absent key and an empty text look the same to the caller; use optionalText where the
// difference matters.
std::string text(const json& message, const char* key) { return optionalText(message, key).value_or(""); }

int truncatedInteger(const json& message, const char* key) {
  const json* value = present(message, key);
  if (!value) return 0;
  if (!value->is_number()) wrongType(key, "a number");
  // Integers are handled apart from fractions, and by signedness, because a large unsigned value
  // read as int64_t would turn negative and be clamped to the wrong end.
  if (value->is_number_integer()) {
    // Far outside any cascade step; clamped rather than wrapped.
    const auto wide = value->is_number_unsigned() ? static_cast<long double>(value->get<std::uint64_t>())
                                                  : static_cast<long double>(value->get<std::int64_t>());
    if (wide > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (wide < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(wide);
  }
  // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
  const double number = std::trunc(value->get<double>());
  // NaN must go first: it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(number)) return 0;
  // The limits are tested before the cast because converting a double outside int's range is
  // undefined behaviour.
  if (number >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (number <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(number);
}

// Gives null for an absent list, so callers skip their loop; the elements are left for them to
// check.
const json* list(const json& message, const char* key) {
  const json* value = present(message, key);
  if (value && !value->is_array()) wrongType(key, "a list");
  return value;
}

}  // namespace

ViewerHandoff ViewerHandoff::fromJson(const json& message) {
  // Filled as a local, so a throw at any key leaves the caller with no half-read handoff.
  ViewerHandoff handoff;
  handoff.deviceId = text(message, "deviceId");
  handoff.title = optionalText(message, "title");
  handoff.baseUrl = text(message, "baseUrl");
  handoff.accessToken = text(message, "accessToken");
  handoff.theme = optionalText(message, "theme");
  handoff.cascade = truncatedInteger(message, "cascade");
  if (const json* early = present(message, "earlySession")) {
    if (!early->is_boolean()) wrongType("earlySession", "a boolean");
    handoff.earlySession = early->get<bool>();
  }
  handoff.warmUrl = optionalText(message, "warmUrl");
  if (const json* phone = present(message, "phone")) {
    if (!phone->is_object()) wrongType("phone", "an object");
    handoff.phone = *phone;
  }
  if (const json* gateways = list(message, "noPreconnect")) {
    for (const json& gateway : *gateways) {
      // An element of another type is passed over without a throw, unlike a wrong type on the key
      // itself, so one odd entry doesn't cost the whole handoff.
      if (gateway.is_string()) handoff.noPreconnect.push_back(gateway.get<std::string>());
    }
  }
  if (const json* servers = list(message, "iceServers")) {
    for (const json& server : *servers) {
      if (server.is_object()) handoff.iceServers.push_back(server);
    }
  }
  return handoff;
}

nlohmann::ordered_json ViewerHandoff::toJson() const {
  nlohmann::ordered_json out;
  out["type"] = "open";
  out["deviceId"] = deviceId;
  if (title) out["title"] = *title;
  out["baseUrl"] = baseUrl;
  out["accessToken"] = accessToken;
  if (theme) out["theme"] = *theme;
  out["cascade"] = cascade;
  if (earlySession) out["earlySession"] = true;
  if (warmUrl) out["warmUrl"] = *warmUrl;
  // The records keep their own key order through the text form.
  if (phone) out["phone"] = nlohmann::ordered_json::parse(phone->dump());
  if (!noPreconnect.empty()) out["noPreconnect"] = noPreconnect;
  // The vector is wrapped in one json array first, so a single dump and parse carries all the
  // records over to the ordered type.
  if (!iceServers.empty()) out["iceServers"] = nlohmann::ordered_json::parse(json(iceServers).dump());
  return out;
}

}  // namespace zelvo
