/*
 * Pins the text form of log stamps and prefixes, and the step from a clock to local time.
 */
#include "core/desktop/log_line.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo {
namespace {

TEST(LogLineTest, LocalTimeWithMillisecondsAndMicrosecondsWhenPresent) {
  // Whole milliseconds take three digits, anything finer six: 120000 gives .120 and 1 gives
  // .000001.
  const std::pair<int, const char*> cases[] = {
      {0, "2026-12-14T13:45:03.000"},
      {120000, "2026-12-14T13:45:03.120"},
      {123456, "2026-12-14T13:45:03.123456"},
      {1, "2026-12-14T13:45:03.000001"},
  };
  for (const auto& [micros, text] : cases) {
    EXPECT_EQ(logTimestamp(CivilTime{2026, 12, 14, 13, 45, 3, micros}), text);
  }
  EXPECT_EQ(logLinePrefix("viewer", 4242, CivilTime{2026, 1, 2, 3, 4, 5, 0}), "2026-01-02T03:04:05.000 [viewer/4242] ");
}

TEST(LogLineTest, LocalNowFollowsTheClocksZone) {
  using namespace std::chrono;
  // 23:30 plus 120 minutes is 01:30 the next day, so the offset has to carry over into day, month
  // and year.
  VirtualClock clock(sys_days(year(2026) / 12 / 31) + hours(23) + minutes(30) + microseconds(250), 120);
  EXPECT_EQ(logTimestamp(localNow(clock)), "2027-01-01T01:30:00.000250");
}

}  // namespace
}  // namespace zelvo
