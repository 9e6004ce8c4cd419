#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::models {

// A phone's scheduled restart: a time of day and the weekdays, with the offset the time was set in and the
// service's record of the next and last run.
struct RestartSchedule {
  std::string time;       // "03:00"
  std::vector<int> days;  // Monday = 1 … Sunday = 7, in the order given; empty or all seven: every day
  int timezoneOffsetMinutes = 0;
  std::optional<Instant> nextAt;
  std::optional<Instant> lastAt;

  // Keeps only the days 1 … 7, each once. Without an offset, the local zone's current offset.
  explicit RestartSchedule(std::string time, std::vector<int> days = {},
                           std::optional<int> timezoneOffsetMinutes = std::nullopt,
                           std::optional<Instant> nextAt = std::nullopt, std::optional<Instant> lastAt = std::nullopt);

  // Unknown day names and unreadable instants are skipped, a missing "time" is "03:00"; a "time" that is not a
  // text throws `api::JsonTypeError`.
  static RestartSchedule fromJson(const nlohmann::json& map);
  // "time", "days" (names, ascending; empty when daily), "timezone_offset_minutes". The run times are the service's.
  nlohmann::ordered_json toJson() const;

  bool daily() const;
  int hour() const;
  int minute() const;
  // "Every day", "Weekdays", "Weekends", or the day names ascending: "Mon, Wed".
  std::string daysLabel() const;
  // The next restart strictly after `moment`, in `zone`'s local time. A restart time that the zone skips that day
  // (a daylight-saving gap) runs as late as the clocks were put forward: 02:30 becomes 03:30.
  Instant nextAfter(Instant moment, const TimeZone& zone = TimeZone::local()) const;

  bool operator==(const RestartSchedule&) const = default;
};

}  // namespace zelvo::models
