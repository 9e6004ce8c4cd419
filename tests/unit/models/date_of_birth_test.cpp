#include "core/models/date_of_birth.h"

#include <gtest/gtest.h>

#include "core/models/retention.h"
#include "core/util/virtual_clock.h"

namespace zelvo {
namespace {

CivilTime date(int year, int month, int day) { return CivilTime{year, month, day}; }

TEST(DateOfBirth, WritesTheServiceFormAndTheShownForm) {
  EXPECT_EQ(DateOfBirth::wire(date(1990, 3, 1)), "1990-03-01");
  EXPECT_EQ(DateOfBirth::wire(date(987, 12, 31)), "0987-12-31");
  EXPECT_EQ(DateOfBirth::label(date(1990, 3, 1)), "1 March 1990");
  EXPECT_EQ(DateOfBirth::label(date(2001, 12, 25)), "25 December 2001");
}

TEST(DateOfBirth, AgeCountsTheBirthdayAsReached) {
  struct Case {
    const char* name;
    CivilTime birth;
    CivilTime at;
    int age;
  };
  const Case cases[] = {
      {"the day before", date(2000, 6, 15), date(2013, 6, 14), 12},
      {"on the birthday", date(2000, 6, 15), date(2013, 6, 15), 13},
      {"an earlier month", date(2000, 6, 15), date(2013, 5, 30), 12},
      {"a later month", date(2000, 6, 15), date(2013, 7, 1), 13},
      {"29 February on 28 February", date(2000, 2, 29), date(2013, 2, 28), 12},
      {"29 February on 1 March", date(2000, 2, 29), date(2013, 3, 1), 13},
      {"29 February in a leap year", date(2000, 2, 29), date(2016, 2, 29), 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateOfBirth::age(c.birth, c.at), c.age);
  }
}

TEST(DateOfBirth, OldEnoughFromTheThirteenthBirthdayInLocalTime) {
  // 2026-06-15 01:00 UTC is still 14 June west of Greenwich.
  const Instant instant = Instant(std::chrono::sys_days(std::chrono::year(2026) / 6 / 15) + std::chrono::hours(1));
  VirtualClock utc(instant, 0);
  VirtualClock newYork(instant, -240);
  EXPECT_TRUE(DateOfBirth::oldEnough(date(2013, 6, 15), utc));
  EXPECT_FALSE(DateOfBirth::oldEnough(date(2013, 6, 15), newYork));
  EXPECT_FALSE(DateOfBirth::oldEnough(date(2013, 6, 16), utc));
}

TEST(Retention, DaysAndLabels) {
  EXPECT_EQ(retentionDays(Retention::none), 0);
  EXPECT_EQ(retentionLabel(Retention::none), "");
  EXPECT_EQ(retentionDays(Retention::day), 1);
  EXPECT_EQ(retentionLabel(Retention::day), "1 day");
  EXPECT_EQ(retentionDays(Retention::week), 7);
  EXPECT_EQ(retentionLabel(Retention::week), "7 days");
}

}  // namespace
}  // namespace zelvo
