/*
 * Keeps put-off renewal reminders as JSON in the local store. Reading decodes the text and drops
 * ends already reached; writing encodes the map it is given without pruning. In memory the ends
 * are instants, in the store they are local wall-clock times, so both directions need the clock's
 * offset.
 */
#include "core/store/renewal_snooze.h"

#include <nlohmann/json.hpp>

#include "core/api/dto/instant_text.h"
#include "core/models/cloud_phone.h"
#include "core/util/debug_log.h"

namespace zelvo::store {
namespace {

using std::chrono::minutes;

std::chrono::minutes offsetAt(const Clock& clock, Instant at) { return minutes(clock.utcOffsetMinutes(at)); }

std::string localDateTime(Instant end, const Clock& clock) {
  // Shifting the instant by its offset makes the UTC formatter print local time: 10:00 UTC at +120
  // minutes becomes 12:00. The trailing Z would then be untrue, so it is removed.
  std::string text = api::formatInstant(end + offsetAt(clock, end));
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  return text;
}

// A local date-time of the clock's zone; a text with its own zone is taken as it says.
std::optional<Instant> parseLocal(const std::string& text, const Clock& clock) {
  if (std::optional<Instant> asUtc = api::parseInstant(text + "Z")) {
    // The offset in effect then; read at the reading taken as UTC, which is within a day of it.
    return *asUtc - offsetAt(clock, *asUtc);
  }
  return api::parseInstant(text);
}

}  // namespace

std::string renewalRowKey(const models::CloudPhone& phone) { return phone.id + "@" + api::formatInstant(phone.renews); }

SnoozeMap decodeSnooze(const std::string& text, const Clock& clock) {
  SnoozeMap map;
  // The last argument turns parse exceptions off; malformed text gives a value that is not an
  // object and ends in an empty map.
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) return map;
  const auto rows = value.find("rows");
  if (rows == value.end() || !rows->is_object()) return map;
  const Instant now = clock.now();
  for (const auto& [key, end] : rows->items()) {
    // An end that is not a string is turned into its JSON text, so it goes through the same parser
    // instead of throwing.
    const std::string endText = end.is_string() ? end.get<std::string>() : end.dump();
    const std::optional<Instant> instant = parseLocal(endText, clock);
    if (!instant || *instant <= now) continue;
    map[key] = *instant;
  }
  return map;
}

std::string encodeSnooze(const SnoozeMap& map, const Clock& clock) {
  nlohmann::json rows = nlohmann::json::object();
  for (const auto& [key, end] : map) rows[key] = localDateTime(end, clock);
  return nlohmann::json{{"rows", std::move(rows)}}.dump();
}

SnoozeMap pruneSnooze(SnoozeMap map, Instant now) {
  std::erase_if(map, [now](const auto& entry) { return entry.second <= now; });
  return map;
}

// The clock is used after the wait, so this object and its clock must outlive the task.
Task<SnoozeMap> RenewalSnooze::read() const {
  std::optional<std::string> text;
  try {
    text = co_await store_.read(kRenewalSnoozeKey);
  } catch (const std::exception& error) {
    debugLog("renewals", std::string("snooze read failed: ") + error.what());
  }
  co_return text ? decodeSnooze(*text, clock_) : SnoozeMap{};
}

Task<void> RenewalSnooze::write(SnoozeMap map) const {
  try {
    // Encoding happens inside the try as well, because dump throws on text that is not valid
    // UTF-8, and a key could hold such bytes.
    co_await store_.write(kRenewalSnoozeKey, encodeSnooze(map, clock_));
  } catch (const std::exception& error) {
    debugLog("renewals", std::string("snooze write failed: ") + error.what());
  }
}

}  // namespace zelvo::store
