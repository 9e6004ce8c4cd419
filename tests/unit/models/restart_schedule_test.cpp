/*
 * Exercises a schedule made of a wall-clock time, a list of weekdays and a zone offset: finding
 * the next run after an instant, splitting the time, labelling the days, and reading and writing
 * JSON. The next run is computed in the zone handed to nextAfter, so the same schedule can mean
 * different instants. Days are numbered from 1 for Monday to 7 for Sunday, and an empty list
 * stands for every day.
 */
#include "core/models/restart_schedule.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"

namespace zelvo::models {
namespace {

using nlohmann::json;

Instant utc(int year, int month, int day, int hour, int minute) {
  return TimeZone::utc().instant({.year = year, .month = month, .day = day, .hour = hour, .minute = minute});
}

TEST(RestartSchedule, NextRunInLocalTime) {
  const std::optional<TimeZone> berlin = TimeZone::named("Europe/Berlin");
  // The lambda and the loop below dereference the zone, so the test has to stop here if it cannot
  // be loaded.
  ASSERT_TRUE(berlin);
  // Used only for wall times that occur exactly once; results inside the spring gap or the autumn
  // overlap are given in UTC, where they are unambiguous.
  const auto local = [&](int year, int month, int day, int hour, int minute) {
    return berlin->instant({.year = year, .month = month, .day = day, .hour = hour, .minute = minute});
  };
  struct Case {
    const char* what;
    RestartSchedule schedule;
    Instant moment;
    Instant next;
  };
  // The next run lies strictly after the moment, so asking at 03:00 sharp gives the following day.
  // A run moved by the spring gap does not shift later ones: the day after, it is 02:30 again. In
  // the autumn overlap the first 02:30, at 00:30 UTC, is passed over in favour of the second, an
  // hour later.
  const Case cases[] = {
      {"daily, a minute before", RestartSchedule("03:00"), local(2026, 12, 14, 2, 59), local(2026, 12, 14, 3, 0)},
      {"daily, exactly at the time", RestartSchedule("03:00"), local(2026, 12, 14, 3, 0), local(2026, 12, 15, 3, 0)},
      {"Mondays, from a Saturday: over the week's end", RestartSchedule("03:00", {1}), local(2026, 12, 19, 10, 0),
       local(2026, 12, 21, 3, 0)},
      {"Mondays, from a Monday after the time", RestartSchedule("03:00", {1}), local(2026, 12, 14, 4, 0),
       local(2026, 12, 21, 3, 0)},
      {"daily, over a month's end", RestartSchedule("03:00"), local(2026, 11, 30, 23, 0), local(2026, 12, 1, 3, 0)},
      {"daily, over a year's end", RestartSchedule("03:00"), local(2026, 12, 31, 23, 0), local(2027, 1, 1, 3, 0)},
      {"Mondays, over February's end", RestartSchedule("04:15", {1}), local(2027, 2, 27, 12, 0),
       local(2027, 3, 1, 4, 15)},
      // 02:30 does not exist on the last Sunday of March: the restart runs at 03:30 summer time (01:30 UTC).
      {"daily, inside the spring gap", RestartSchedule("02:30"), local(2026, 3, 29, 1, 0), utc(2026, 3, 29, 1, 30)},
      {"Sundays, inside the spring gap", RestartSchedule("02:30", {7}), local(2026, 3, 28, 12, 0),
       utc(2026, 3, 29, 1, 30)},
      {"daily, after the gap's moved run", RestartSchedule("02:30"), utc(2026, 3, 29, 1, 30),
       local(2026, 3, 30, 2, 30)},
      // 02:30 happens twice on the last Sunday of October: the standard-time one (01:30 UTC).
      {"daily, in the autumn overlap", RestartSchedule("02:30"), local(2026, 10, 25, 0, 0), utc(2026, 10, 25, 1, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing formatted text makes a failing row print readable times.
    EXPECT_EQ(api::formatInstant(c.schedule.nextAfter(c.moment, *berlin)), api::formatInstant(c.next));
  }
}

TEST(RestartSchedule, TimeParts) {
  // Parts that are missing or not numeric read as 0, and a single-digit hour is accepted.
  const std::tuple<const char*, int, int> cases[] = {
      {"3:05", 3, 5}, {"03", 3, 0}, {"ab:cd", 0, 0}, {"23:59", 23, 59}, {"", 0, 0}, {"7:", 7, 0}};
  for (const auto& [time, hour, minute] : cases) {
    SCOPED_TRACE(time);
    const RestartSchedule schedule(time);
    EXPECT_EQ(schedule.hour(), hour);
    EXPECT_EQ(schedule.minute(), minute);
  }
}

TEST(RestartSchedule, DaysAndTheirLabel) {
  struct Case {
    std::vector<int> days;
    bool daily;
    const char* label;
  };
  // Order does not matter, repeats collapse and numbers outside the week are dropped, so {0, 8, 2,
  // 2} is just Tuesday. The short names need the exact set: Monday to Friday is "Weekdays", but
  // adding Saturday lists six names.
  const Case cases[] = {
      {{}, true, "Every day"},
      {{1, 2, 3, 4, 5, 6, 7}, true, "Every day"},
      {{1, 2, 3, 4, 5}, false, "Weekdays"},
      {{5, 4, 3, 2, 1}, false, "Weekdays"},
      {{7, 6}, false, "Weekends"},
      {{1, 2, 3, 4, 5, 6}, false, "Mon, Tue, Wed, Thu, Fri, Sat"},
      {{3, 1}, false, "Mon, Wed"},
      {{0, 8, 2, 2}, false, "Tue"},  // only 1 … 7, each once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RestartSchedule schedule("03:00", c.days, 60);
    EXPECT_EQ(schedule.daily(), c.daily);
    EXPECT_EQ(schedule.daysLabel(), c.label);
  }
}

TEST(RestartSchedule, JsonForms) {
  // Day names match in either case but only in their three-letter form, so "monday" and the number
  // 3 are skipped and the second "fri" adds nothing. The offset loses its fraction towards zero,
  // -300.7 becoming -300, and a last_at that is not text reads as unset.
  const RestartSchedule read = RestartSchedule::fromJson(json::parse(R"({
      "time": "04:30", "days": ["MON", "fri", "monday", 3, "fri"], "timezone_offset_minutes": -300.7,
      "next_at": "2026-12-15T04:30:00Z", "last_at": 17, "extra": true})"));
  EXPECT_EQ(read.time, "04:30");
  EXPECT_EQ(read.days, (std::vector<int>{1, 5}));
  EXPECT_EQ(read.timezoneOffsetMinutes, -300);
  EXPECT_EQ(read.nextAt, utc(2026, 12, 15, 4, 30));
  EXPECT_EQ(read.lastAt, std::nullopt);

  // A days value that is not a list is ignored, which leaves the schedule daily.
  const RestartSchedule defaults = RestartSchedule::fromJson(json::parse(R"({"days": "mon"})"));
  EXPECT_EQ(defaults.time, "03:00");
  EXPECT_TRUE(defaults.daily());
  // A time of the wrong type throws, whereas wrongly typed days or last_at are tolerated.
  EXPECT_THROW(RestartSchedule::fromJson(json::parse(R"({"time": 300})")), api::JsonTypeError);

  // Days are written in week order whatever order they were given in, and a full week is written
  // as an empty list, the same as no days at all.
  const std::pair<std::vector<int>, const char*> writes[] = {
      {{5, 1}, R"({"time":"03:00","days":["mon","fri"],"timezone_offset_minutes":60})"},
      {{1, 2, 3, 4, 5, 6, 7}, R"({"time":"03:00","days":[],"timezone_offset_minutes":60})"},
      {{}, R"({"time":"03:00","days":[],"timezone_offset_minutes":60})"},
  };
  for (const auto& [days, text] : writes) {
    SCOPED_TRACE(text);
    // The instant passed last does not appear in the output. Comparing the dumped text also pins
    // the order of the keys.
    EXPECT_EQ(RestartSchedule("03:00", days, 60, utc(2026, 1, 1, 0, 0)).toJson().dump(), text);
  }
  // Both spellings of a daily schedule, the empty list and all seven names, must read back as
  // daily.
  EXPECT_TRUE(RestartSchedule::fromJson(json::parse(R"({"days": []})")).daily());
  EXPECT_TRUE(RestartSchedule::fromJson(json::parse(
                  R"({"days": ["mon", "tue", "wed", "thu", "fri", "sat", "sun"]})")).daily());
}

}  // namespace
}  // namespace zelvo::models
