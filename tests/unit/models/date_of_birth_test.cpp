/*
 * Fixed dates and virtual clocks drive the birthday rules, so no result depends on the day the
 * tests run. Text forms, ages and the age limit of 13 come first, with the retention labels after
 * them. The rest covers choosing a date: today's local date, the picker's start day, its bounds,
 * moves to another month or year, and typed input. Where a clock is used, its offset in minutes
 * picks the local day, which can differ from the UTC one.
 */
#include "core/models/date_of_birth.h"

#include <gtest/gtest.h>

#include "core/models/date_bounds.h"
#include "core/models/retention.h"
#include "core/util/virtual_clock.h"

namespace zelvo {
namespace {

CivilTime date(int year, int month, int day) { return CivilTime{year, month, day}; }

TEST(DateOfBirth, WritesTheServiceFormAndTheShownForm) {
  EXPECT_EQ(DateOfBirth::wire(date(1990, 3, 1)), "1990-03-01");
  // The year is padded to four digits, so 987 becomes 0987 and the text stays ten characters long.
  EXPECT_EQ(DateOfBirth::wire(date(987, 12, 31)), "0987-12-31");
  // The shown form leaves the day unpadded and spells the month out: day 1 gives "1 March", not
  // "01 March".
  EXPECT_EQ(DateOfBirth::label(date(1990, 3, 1)), "1 March 1990");
  EXPECT_EQ(DateOfBirth::label(date(2001, 12, 25)), "25 December 2001");
}

// The age is the difference in years, less one until the birthday's month and day are reached:
// 2013 - 2000 = 13, but 14 June comes before 15 June, so the answer is 12.
TEST(DateOfBirth, AgeCountsTheBirthdayAsReached) {
  struct Case {
    const char* name;
    CivilTime birth;
    CivilTime at;
    int age;
  };
  // Someone born on 29 February gets older on 1 March in a common year: 28 February 2013 still
  // gives 12. In 2016 the day exists and counts at once.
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
  // The second argument is the offset from UTC in minutes. With -240, 01:00 on 15 June becomes
  // 21:00 on 14 June, a day short of the thirteenth birthday, so the same instant gives two
  // answers.
  VirtualClock utc(instant, 0);
  VirtualClock newYork(instant, -240);
  EXPECT_TRUE(DateOfBirth::oldEnough(date(2013, 6, 15), utc));
  EXPECT_FALSE(DateOfBirth::oldEnough(date(2013, 6, 15), newYork));
  EXPECT_FALSE(DateOfBirth::oldEnough(date(2013, 6, 16), utc));
}

// A label counts days even for a week, with "day" in the singular for one. No retention gives zero
// days and an empty label.
TEST(Retention, DaysAndLabels) {
  EXPECT_EQ(retentionDays(Retention::none), 0);
  EXPECT_EQ(retentionLabel(Retention::none), "");
  EXPECT_EQ(retentionDays(Retention::day), 1);
  EXPECT_EQ(retentionLabel(Retention::day), "1 day");
  EXPECT_EQ(retentionDays(Retention::week), 7);
  EXPECT_EQ(retentionLabel(Retention::week), "7 days");
}


CivilTime dbDay(int year, int month, int day) { return CivilTime{year, month, day}; }

// The fields are read as UTC. A local day comes about only through the offset of the clock that
// receives this instant.
Instant dbInstant(int year, unsigned month, unsigned day, int hour) {
  return Instant(std::chrono::sys_days(std::chrono::year(year) / month / day) + std::chrono::hours(hour));
}

TEST(DateBounds, TodayIsTheLocalDate) {
  // 23:30 UTC on 28 February 2024 is already 29 February in Berlin, still 28 February in New York.
  const Instant late = dbInstant(2024, 2, 28, 23) + std::chrono::minutes(30);
  EXPECT_EQ(localToday(VirtualClock(late, 0)), dbDay(2024, 2, 28));
  EXPECT_EQ(localToday(VirtualClock(late, 60)), dbDay(2024, 2, 29));
  // A negative offset can lead back over a month's end: 02:00 on 1 March less five hours is 21:00
  // on 29 February.
  EXPECT_EQ(localToday(VirtualClock(dbInstant(2024, 3, 1, 2), -300)), dbDay(2024, 2, 29));
}

TEST(DateBounds, ThePickerOpensEighteenYearsBackWithinItsBounds) {
  struct Case {
    const char* name;
    std::optional<CivilTime> chosen;
    CivilTime today;
    CivilTime start;
  };
  // A chosen date is kept if it lies between 1 January 1900 and today, and is otherwise moved to
  // the nearer end. Without one, 18 years are taken off today: 29 February 2024 would land on 29
  // February 2006, which does not exist, so the start is 1 March.
  const Case cases[] = {
      {"no date: the same day 18 years back", std::nullopt, dbDay(2026, 12, 15), dbDay(2008, 12, 15)},
      {"29 February rolls over to 1 March", std::nullopt, dbDay(2024, 2, 29), dbDay(2006, 3, 1)},
      {"29 February that exists 18 years back", std::nullopt, dbDay(2032, 2, 29), dbDay(2014, 3, 1)},
      {"a chosen date", dbDay(1990, 3, 1), dbDay(2026, 12, 15), dbDay(1990, 3, 1)},
      {"the first day offered", dbDay(1900, 1, 1), dbDay(2026, 12, 15), dbDay(1900, 1, 1)},
      {"a date before it moves up", dbDay(1899, 12, 31), dbDay(2026, 12, 15), dbDay(1900, 1, 1)},
      {"a date after today moves down", dbDay(2027, 1, 1), dbDay(2026, 12, 15), dbDay(2026, 12, 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateOfBirth::pickerStart(c.chosen, c.today), c.start);
  }
}

TEST(DateBounds, BoundsHoldTheirEndsAndTheMonthsAndYearsInside) {
  const DateBounds bounds = DateOfBirth::bounds(dbDay(2026, 12, 15));
  EXPECT_TRUE(bounds.contains(dbDay(1900, 1, 1)));
  EXPECT_TRUE(bounds.contains(dbDay(2026, 12, 15)));
  EXPECT_FALSE(bounds.contains(dbDay(2026, 12, 16)));
  EXPECT_FALSE(bounds.contains(dbDay(1899, 12, 31)));
  EXPECT_TRUE(bounds.hasMonth(2026, 12));
  EXPECT_FALSE(bounds.hasMonth(2027, 1));
  EXPECT_TRUE(bounds.hasMonth(1900, 1));
  EXPECT_FALSE(bounds.hasYear(1899));
  EXPECT_TRUE(bounds.hasYear(2026));
  // A month counts as inside when at least one of its days is. March and April 2026 are each
  // covered in part here, yet both can be picked, while their neighbours cannot.
  const DateBounds narrow{dbDay(2026, 3, 20), dbDay(2026, 4, 10)};
  EXPECT_FALSE(narrow.hasMonth(2026, 2));
  EXPECT_TRUE(narrow.hasMonth(2026, 3));
  EXPECT_TRUE(narrow.hasMonth(2026, 4));
  EXPECT_FALSE(narrow.hasMonth(2026, 5));
}

TEST(DateBounds, AYearOrMonthPickedMovesTheChosenDayWithinTheBounds) {
  const DateBounds bounds = DateOfBirth::bounds(dbDay(2026, 12, 15));
  struct Case {
    CivilTime day;
    int year, month;
    // The day of the month is first cut to the length of the new month, then the result is held
    // within the bounds. For 31 December 2008 moved to 2026 the 31st exists, but it lies after 15
    // December 2026, so the last allowed day is the answer.
    CivilTime moved;
  } const cases[] = {
      {dbDay(2008, 12, 15), 1990, 12, dbDay(1990, 12, 15)},  // only the year changes
      {dbDay(2008, 3, 31), 2008, 4, dbDay(2008, 4, 30)},     // a shorter month: its last day
      {dbDay(2008, 2, 29), 2009, 2, dbDay(2009, 2, 28)},     // no 29 February that year
      {dbDay(2008, 12, 31), 2026, 12, dbDay(2026, 12, 15)},  // not after the last day
      {dbDay(2008, 1, 1), 1900, 1, dbDay(1900, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
    EXPECT_EQ(bounds.moved(c.day, c.year, c.month), c.moved);
  }
}

TEST(DateBounds, TypedDaysInTheirUsualForms) {
  struct Case {
    const char* text;
    std::optional<CivilTime> day;
  };
  // With slashes or dots the day comes before the month, so 1/3/1990 is 1 March. Outer spaces,
  // short month names and lower case are accepted. A text with a two-digit year, a missing part or
  // a day the calendar lacks gives no date, rather than a corrected one.
  const Case cases[] = {
      {"1990-03-01", dbDay(1990, 3, 1)},
      {" 1/3/1990 ", dbDay(1990, 3, 1)},
      {"01.03.1990", dbDay(1990, 3, 1)},
      {"1 March 1990", dbDay(1990, 3, 1)},
      {"5 mar 1990", dbDay(1990, 3, 5)},
      {"29 February 2000", dbDay(2000, 2, 29)},
      {"29 February 1900", std::nullopt},  // not a leap year
      {"31/4/1990", std::nullopt},
      {"1990-13-01", std::nullopt},
      {"1 Marsh 1990", std::nullopt},
      {"1/3/90", std::nullopt},
      {"1990-03", std::nullopt},
      {"", std::nullopt},
      {"99999-01-01", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseTypedDay(c.text), c.day);
  }
}

}  // namespace
}  // namespace zelvo
