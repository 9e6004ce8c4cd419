/*
 * Checks how long a share lasts, from the preset chips to an end the user picks. A ShareDuration
 * holds days, hours, a fixed end or none of these; it is turned into an end instant or into the
 * fields of a request. The tests use a zone with a clock change, so that elapsed hours and
 * calendar days give different answers.
 */
#include "core/devices/share_lengths.h"

#include <gtest/gtest.h>

#include "core/util/fmt.h"

namespace zelvo::devices {
namespace {

using namespace std::chrono_literals;

// Clocks go forward on 9 March 2025 at 2:00.
const TimeZone& lengthsZone() {
  // A POSIX rule: five hours behind UTC in winter, with summer time from the second Sunday of
  // March to the first Sunday of November. The static is built on the first call, so the returned
  // reference stays valid for later ones.
  static const TimeZone zone = *TimeZone::named("EST5EDT,M3.2.0,M11.1.0");
  return zone;
}

Instant lengthsAt(int month, int day, int hour, int minute = 0) {
  return lengthsZone().instant({.year = 2025, .month = month, .day = day, .hour = hour, .minute = minute});
}

TEST(ShareLengths, PresetsInTheirOrder) {
  struct Row {
    const char* label;
    std::optional<std::int64_t> days;
    std::optional<std::int64_t> hours;
  };
  const Row rows[] = {{"1 hour", {}, 1},   {"3 hours", {}, 3},   {"12 hours", {}, 12},
                      {"1 day", 1, {}},    {"3 days", 3, {}},    {"1 week", 7, {}},
                      {"1 month", 30, {}}, {"3 months", 90, {}}, {"No end date", {}, {}}};
  const auto& presets = ShareDuration::presets();
  // Must stop the test on a mismatch, because the loop uses the same index for rows and presets.
  ASSERT_EQ(presets.size(), std::size(rows));
  for (std::size_t i = 0; i < presets.size(); ++i) {
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(presets[i].label, rows[i].label);
    EXPECT_EQ(presets[i].days, rows[i].days);
    EXPECT_EQ(presets[i].hours, rows[i].hours);
    EXPECT_FALSE(presets[i].fixedEnd);
  }
  std::vector<std::string> dayLabels;
  for (const ShareDuration& option : ShareDuration::dayOptions()) dayLabels.push_back(option.label);
  EXPECT_EQ(dayLabels, (std::vector<std::string>{"1 day", "3 days", "1 week", "1 month", "3 months", "No end date"}));
  // Equality ignores the label, so the label needs a check of its own.
  EXPECT_EQ(ShareDuration::oneWeek(), presets[5]);
  EXPECT_EQ(ShareDuration::oneWeek().label, "1 week");
}

TEST(ShareLengths, EndsCountElapsedTimeAcrossAClockChange) {
  // The evening before the clocks go forward: a day later is 21:00 by the wall clock, not 20:00.
  const Instant now = lengthsAt(3, 8, 20);
  const auto& presets = ShareDuration::presets();
  EXPECT_EQ(presets[3].endFrom(now), now + 24h);
  EXPECT_EQ(lengthsZone().civil(*presets[3].endFrom(now)).hour, 21);
  EXPECT_EQ(presets[6].endFrom(now), now + 30 * 24h);
  EXPECT_EQ(presets[2].endFrom(now), now + 12h);
  EXPECT_EQ(presets[8].endFrom(now), std::nullopt);
  const Instant fixed = lengthsAt(4, 1, 9);
  EXPECT_EQ(ShareDuration::until(fixed, now, lengthsZone()).endFrom(now), fixed);
}

TEST(ShareLengths, RequestsCarryAnEndOrDays) {
  const Instant now = lengthsAt(4, 10, 12);
  const auto& presets = ShareDuration::presets();
  // Lengths in hours are sent as an instant counted from now, lengths in days as a plain day
  // count, and a fixed end as it is. No end date leaves both fields empty.
  EXPECT_EQ(shareRequestEnd(presets[2], now), (ShareRequestEnd{now + 12h, std::nullopt}));
  EXPECT_EQ(shareRequestEnd(presets[6], now), (ShareRequestEnd{std::nullopt, 30}));
  EXPECT_EQ(shareRequestEnd(presets[8], now), (ShareRequestEnd{}));
  const Instant fixed = lengthsAt(5, 1, 9);
  EXPECT_EQ(shareRequestEnd(ShareDuration::until(fixed, now, lengthsZone()), now),
            (ShareRequestEnd{fixed, std::nullopt}));
}

TEST(ShareLengths, UntilLabelsNearAndFar) {
  const Instant now = lengthsAt(4, 10, 12);
  EXPECT_EQ(ShareDuration::until(lengthsAt(4, 11, 15, 5), now, lengthsZone()).label, "Until tomorrow, 3:05 PM");
  const Instant far = lengthsAt(4, 20, 9);
  EXPECT_EQ(ShareDuration::until(far, now, lengthsZone()).label, "Until " + Fmt::dateLong(far, lengthsZone()));
  // The evening before the clocks change, tomorrow evening is still "tomorrow".
  EXPECT_EQ(ShareDuration::until(lengthsAt(3, 9, 21), lengthsAt(3, 8, 22), lengthsZone()).label,
            "Until tomorrow, 9:00 PM");
}

TEST(ShareLengths, ChipsCompareByLengthNotLabel) {
  const Instant now = lengthsAt(4, 10, 12);
  const auto& presets = ShareDuration::presets();
  const ShareDuration untilMay = ShareDuration::until(lengthsAt(5, 1, 9), now, lengthsZone());
  EXPECT_EQ(presets[5], (ShareDuration{"seven days", 7, std::nullopt, std::nullopt}));
  EXPECT_NE(presets[3], presets[0]);  // 1 day is not 1 hour
  // The same end seen from 30 April is tomorrow, so the two labels differ, yet the durations are
  // equal because the end instant is.
  EXPECT_EQ(untilMay, ShareDuration::until(lengthsAt(5, 1, 9), lengthsAt(4, 30, 12), lengthsZone()));
  EXPECT_NE(untilMay, ShareDuration::until(lengthsAt(5, 1, 10), now, lengthsZone()));
  // Checked both ways round, so a missing fixed end must differ from a set one on either side of
  // the comparison.
  EXPECT_NE(untilMay, presets[8]);
  EXPECT_NE(presets[8], untilMay);
}

TEST(ShareLengths, CustomEndQuestionAndTheShortestShare) {
  const Instant now = lengthsAt(4, 10, 22, 40);
  const ShareEndQuestion question = shareEndQuestion(now, lengthsZone());
  EXPECT_EQ(question.days.first, (CivilTime{.year = 2025, .month = 4, .day = 10}));
  // 3,650 days after 10 April 2025. Ten years would be 3,652 days with the leap days of 2028 and
  // 2032, so the range stops two days short of 10 April 2035.
  EXPECT_EQ(question.days.last, (CivilTime{.year = 2035, .month = 4, .day = 8}));
  EXPECT_EQ(question.firstDay, (CivilTime{.year = 2025, .month = 4, .day = 11}));
  EXPECT_EQ(question.hour, 0);  // two hours ahead is past midnight
  EXPECT_EQ(question.minute, 40);

  // Today, half an hour ahead: an hour from now, to the second.
  const Instant oddNow = now + 17s;
  // 23:10 is less than an hour after 22:40:17, so the end is moved to 23:40:17 and raised reports
  // the change.
  const PickedShareEnd soon = pickedShareEnd(question.days.first, 23, 10, oddNow, lengthsZone());
  EXPECT_TRUE(soon.raised);
  EXPECT_EQ(soon.end, oddNow + 1h);
  // Exactly an hour ahead stands.
  const PickedShareEnd hour = pickedShareEnd(question.days.first, 23, 40, now, lengthsZone());
  EXPECT_FALSE(hour.raised);
  EXPECT_EQ(hour.end, now + 1h);
  // The last day offered, late: beyond 3,650 days from now, and it stands.
  const PickedShareEnd last = pickedShareEnd(question.days.last, 23, 59, now, lengthsZone());
  EXPECT_FALSE(last.raised);
  // 3,650 days from now falls at 22:40 on that last day, so 23:59 is 79 minutes beyond it. The
  // limit applies to the days offered, not to the time picked on them.
  EXPECT_GT(last.end, now + 3650 * 24h);
}

}  // namespace
}  // namespace zelvo::devices
