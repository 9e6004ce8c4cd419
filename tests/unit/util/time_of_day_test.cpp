#include "core/util/time_of_day.h"

#include <gtest/gtest.h>

#include "core/platform/desktop_clock_format.h"

namespace zelvo {
namespace {

TEST(TimeOfDay, ClockTextInBothFormats) {
  const std::tuple<TimeOfDay, const char*, const char*> cases[] = {
      {{0, 0}, "12:00 AM", "00:00"},  {{3, 30}, "3:30 AM", "03:30"},   {{9, 5}, "9:05 AM", "09:05"},
      {{12, 0}, "12:00 PM", "12:00"}, {{12, 45}, "12:45 PM", "12:45"}, {{23, 30}, "11:30 PM", "23:30"},
  };
  for (const auto& [time, twelve, twentyFour] : cases) {
    SCOPED_TRACE(twentyFour);
    EXPECT_EQ(clockText(time, ClockFormat::twelveHour), twelve);
    EXPECT_EQ(clockText(time, ClockFormat::twentyFourHour), twentyFour);
    EXPECT_EQ(timeText(time), twentyFour);
  }
}

// The wheel starts on the half hour the time falls in; it has no item past 23:30.
TEST(TimeOfDay, HalfHourOfATime) {
  const std::tuple<const char*, TimeOfDay, int> cases[] = {
      {"on a half hour", {3, 30}, 7}, {"just before it", {3, 29}, 6}, {"after it", {3, 45}, 7},
      {"on the hour", {3, 0}, 6},     {"midnight", {0, 0}, 0},        {"just after midnight", {0, 10}, 0},
      {"the last half hour", {23, 30}, 47}, {"a minute to midnight", {23, 59}, 47}, {"before the last", {23, 29}, 46},
  };
  for (const auto& [what, time, item] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(halfHourOf(time), item);
  }
  for (int item = 0; item < kHalfHours; ++item) EXPECT_EQ(halfHourOf(halfHourTime(item)), item);
  EXPECT_EQ(halfHourTime(7), (TimeOfDay{3, 30}));
  EXPECT_EQ(halfHourTime(47), (TimeOfDay{23, 30}));
}

TEST(DesktopClockFormat, FromTheSettingAndTheLocalesPattern) {
  EXPECT_EQ(clockFormatOfSetting("12h"), ClockFormat::twelveHour);
  EXPECT_EQ(clockFormatOfSetting("24h"), ClockFormat::twentyFourHour);
  EXPECT_EQ(clockFormatOfSetting("12"), std::nullopt);
  const std::pair<const char*, ClockFormat> patterns[] = {
      {"%r", ClockFormat::twelveHour},           {"%I:%M:%S %p", ClockFormat::twelveHour},
      {"%l:%M %P", ClockFormat::twelveHour},     {"%-I.%M", ClockFormat::twelveHour},
      {"%H:%M:%S", ClockFormat::twentyFourHour}, {"%T", ClockFormat::twentyFourHour},
      {"%OH:%OM", ClockFormat::twentyFourHour},  {"%%I %H", ClockFormat::twentyFourHour},
      {"", ClockFormat::twentyFourHour},         {"%", ClockFormat::twentyFourHour},
  };
  for (const auto& [pattern, format] : patterns) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(clockFormatOfPattern(pattern), format);
  }
}

}  // namespace
}  // namespace zelvo
