#include "core/models/restart_schedule.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <string_view>

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"
#include "core/util/clock.h"
#include "core/util/ascii_text.h"

namespace zelvo::models {
namespace {

constexpr std::array<std::string_view, 7> kWireNames{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kShownNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// A decimal integer with an optional sign and blanks around it; 0 for anything else.
int decimal(std::string_view text) {
  std::string_view digits = asciiTrim(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

std::vector<int> sortedDays(const std::vector<int>& days) {
  std::vector<int> sorted = days;
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

std::optional<Instant> instantIn(const nlohmann::json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return api::parseInstant(it->get_ref<const std::string&>());
}

// The wall time in `zone`. One the zone skips (a daylight-saving gap) is read with the offset from before the
// gap, so it lands as far past the gap's start as it was meant to be: 02:30 in a gap from 02:00 to 03:00 is 03:30.
Instant wallTime(const TimeZone& zone, const CivilTime& wall) {
  const Instant asUtc = TimeZone::utc().instant(wall);
  const Instant placed = zone.instant(wall);
  const CivilTime wanted = TimeZone::utc().civil(asUtc);
  if (zone.civil(placed) == wanted) return placed;
  return asUtc - zone.offsetAt(placed - std::chrono::seconds(1));
}

}  // namespace

RestartSchedule::RestartSchedule(std::string time, std::vector<int> givenDays, std::optional<int> offsetMinutes,
                                 std::optional<Instant> next, std::optional<Instant> last)
    : time(std::move(time)), nextAt(next), lastAt(last) {
  for (int day : givenDays) {
    if (day >= 1 && day <= 7 && std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
  }
  timezoneOffsetMinutes = offsetMinutes ? *offsetMinutes : appClock().utcOffsetMinutes(appClock().now());
}

RestartSchedule RestartSchedule::fromJson(const nlohmann::json& map) {
  if (!map.is_object()) return RestartSchedule("03:00");
  std::vector<int> days;
  if (auto list = map.find("days"); list != map.end() && list->is_array()) {
    for (const nlohmann::json& element : *list) {
      if (!element.is_string()) continue;
      const std::string name = asciiLower(element.get_ref<const std::string&>());
      auto found = std::find(kWireNames.begin(), kWireNames.end(), name);
      if (found != kWireNames.end()) days.push_back(static_cast<int>(found - kWireNames.begin()) + 1);
    }
  }
  std::string time = "03:00";
  if (auto value = map.find("time"); value != map.end() && !value->is_null()) {
    if (!value->is_string()) throw api::JsonTypeError("\"time\"", "text", &*value);
    time = value->get<std::string>();
  }
  std::optional<int> offset;
  if (auto value = map.find("timezone_offset_minutes"); value != map.end() && value->is_number()) {
    offset = static_cast<int>(api::_int(&*value));
  }
  return RestartSchedule(std::move(time), std::move(days), offset, instantIn(map, "next_at"),
                         instantIn(map, "last_at"));
}

nlohmann::ordered_json RestartSchedule::toJson() const {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  if (!daily()) {
    for (int day : sortedDays(days)) names.push_back(kWireNames[day - 1]);
  }
  return {{"time", time}, {"days", std::move(names)}, {"timezone_offset_minutes", timezoneOffsetMinutes}};
}

bool RestartSchedule::daily() const { return days.empty() || days.size() == 7; }

int RestartSchedule::hour() const { return decimal(std::string_view(time).substr(0, time.find(':'))); }

int RestartSchedule::minute() const {
  const std::size_t colon = time.find(':');
  return colon == std::string::npos ? 0 : decimal(std::string_view(time).substr(colon + 1));
}

std::string RestartSchedule::daysLabel() const {
  if (daily()) return "Every day";
  const std::vector<int> sorted = sortedDays(days);
  if (sorted == std::vector<int>{1, 2, 3, 4, 5}) return "Weekdays";
  if (sorted == std::vector<int>{6, 7}) return "Weekends";
  std::string label;
  for (int day : sorted) {
    if (!label.empty()) label += ", ";
    label += kShownNames[day - 1];
  }
  return label;
}

Instant RestartSchedule::nextAfter(Instant moment, const TimeZone& zone) const {
  const CivilTime today = zone.civil(moment);
  const auto at = [&](int dayOffset) {
    return wallTime(zone, CivilTime{.year = today.year,
                                    .month = today.month,
                                    .day = today.day + dayOffset,
                                    .hour = hour(),
                                    .minute = minute()});
  };
  for (int i = 0; i <= 7; ++i) {
    const Instant candidate = at(i);
    if (candidate <= moment) continue;
    if (daily()) return candidate;
    const CivilTime local = zone.civil(candidate);
    const std::chrono::sys_days date{std::chrono::year{local.year} / static_cast<unsigned>(local.month) /
                                     static_cast<unsigned>(local.day)};
    const int weekday = static_cast<int>(std::chrono::weekday(date).iso_encoding());
    if (std::find(days.begin(), days.end(), weekday) != days.end()) return candidate;
  }
  return at(1);
}

}  // namespace zelvo::models
