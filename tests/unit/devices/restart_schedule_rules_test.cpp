/*
 * Checks the rules that put a phone's weekly restart into words and let a user edit it. Table rows
 * give a schedule or an instant and the exact English text expected. The draft tests begin with a
 * stored schedule or none, tap days or flip the switch, then read back what is lit, stored, shown
 * and sent. Days run from 1 for Monday to 7 for Sunday, and an empty list stands for every day.
 */
#include "core/devices/restart_schedule_rules.h"

#include <gtest/gtest.h>

namespace zelvo::devices {
namespace {

using models::RestartSchedule;
constexpr ClockFormat k12 = ClockFormat::twelveHour;
constexpr ClockFormat k24 = ClockFormat::twentyFourHour;

// An unknown name is recorded as a failure and the test goes on in UTC, so the empty optional is
// not read.
TimeZone restartZone(const char* name) {
  std::optional<TimeZone> zone = TimeZone::named(name);
  EXPECT_TRUE(zone) << name;
  return zone.value_or(TimeZone::utc());
}

Instant berlinAt(int year, int month, int day, int hour, int minute) {
  return restartZone("Europe/Berlin").instant({.year = year, .month = month, .day = day, .hour = hour, .minute = minute});
}

TEST(RestartScheduleRules, ZoneLabelWritesTheMinusSign) {
  const std::pair<int, const char*> cases[] = {{0, "UTC+0"},          {-300, "UTC\u22125"}, {330, "UTC+5:30"},
                                               {-570, "UTC\u22129:30"}, {345, "UTC+5:45"},  {-30, "UTC\u22120:30"},
                                               {60, "UTC+1"},          {840, "UTC+14"}};
  for (const auto& [offset, label] : cases) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(zoneLabel(offset), label);
  }
}

TEST(RestartScheduleRules, SummaryIsTheDaysAndTheClock) {
  // The order of the list does not reach the text: {3, 1} reads Mon, Wed. All seven days read the
  // same as an empty list, and a time that cannot be read, such as ab, is shown as midnight.
  const std::tuple<RestartSchedule, ClockFormat, const char*> cases[] = {
      {RestartSchedule("03:30", {}, 0), k12, "Every day at 3:30 AM"},
      {RestartSchedule("18:00", {1, 2, 3, 4, 5}, 0), k24, "Weekdays at 18:00"},
      {RestartSchedule("07:00", {3, 1}, 0), k12, "Mon, Wed at 7:00 AM"},
      {RestartSchedule("00:00", {6, 7}, 0), k12, "Weekends at 12:00 AM"},
      {RestartSchedule("ab", {1, 2, 3, 4, 5, 6, 7}, 0), k12, "Every day at 12:00 AM"},
  };
  for (const auto& [schedule, format, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(restartScheduleSummary(schedule, format), text);
  }
}

// Calendar days in the zone, not 24-hour spans: the days of a clock change count once.
TEST(RestartScheduleRules, WhenLabelCountsCalendarDays) {
  const TimeZone berlin = restartZone("Europe/Berlin");
  struct Case {
    const char* what;
    Instant moment;
    Instant now;
    const char* label;
  };
  // Only the dates decide: 23:59 to 00:01 is two minutes and still tomorrow, while 00:05 to 23:00
  // is nearly 23 hours and still today. From midnight on 28 March to 23:30 on 29 March 46.5 hours
  // pass, since that Sunday lacks one. Two or more days away, in either direction, just the
  // weekday is named.
  const Case cases[] = {
      {"later today", berlinAt(2026, 12, 14, 23, 0), berlinAt(2026, 12, 14, 0, 5), "today at 11:00 PM"},
      {"two minutes on, past midnight", berlinAt(2026, 12, 15, 0, 1), berlinAt(2026, 12, 14, 23, 59),
       "tomorrow at 12:01 AM"},
      {"over the 23-hour day", berlinAt(2026, 3, 30, 3, 30), berlinAt(2026, 3, 29, 0, 30), "tomorrow at 3:30 AM"},
      {"into the 23-hour day", berlinAt(2026, 3, 29, 23, 30), berlinAt(2026, 3, 28, 0, 0), "tomorrow at 11:30 PM"},
      {"over the 25-hour day", berlinAt(2026, 10, 26, 0, 30), berlinAt(2026, 10, 25, 0, 10), "tomorrow at 12:30 AM"},
      {"yesterday", berlinAt(2026, 12, 13, 3, 30), berlinAt(2026, 12, 14, 1, 0), "yesterday at 3:30 AM"},
      {"ten days ago", berlinAt(2026, 12, 4, 3, 30), berlinAt(2026, 12, 14, 12, 0), "Fri at 3:30 AM"},
      {"in two days", berlinAt(2026, 12, 16, 3, 30), berlinAt(2026, 12, 14, 12, 0), "Wed at 3:30 AM"},
      {"a Sunday", berlinAt(2026, 12, 20, 3, 30), berlinAt(2026, 12, 14, 12, 0), "Sun at 3:30 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(whenLabel(c.moment, c.now, berlin, k12), c.label);
  }
  // The same instants in another zone fall on other days.
  EXPECT_EQ(whenLabel(berlinAt(2026, 12, 15, 0, 1), berlinAt(2026, 12, 14, 23, 59), TimeZone::utc(), k24),
            "today at 23:01");
}

TEST(RestartScheduleRules, LightingAndClearingDays) {
  struct Case {
    const char* what;
    // All days and no days are both stored as an empty list, so noDays is what tells them apart.
    std::vector<int> start;
    std::vector<int> taps;
    std::vector<int> lit;
    std::vector<int> stored;
    bool noDays;
    std::string label;
  };
  // With Wednesday alone lit, taps on 3 and then 5 leave {5}. Were the emptied list read as every
  // day, the tap on 5 would turn Friday off and leave six days lit. Tapping 5 before 4 still gives
  // the days in order.
  const Case cases[] = {
      {"every day shows all seven", {}, {}, {1, 2, 3, 4, 5, 6, 7}, {}, false, "Every day"},
      {"Monday off every day", {}, {1}, {2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7}, false, "Tue, Wed, Thu, Fri, Sat, Sun"},
      {"the seventh day makes every day", {1, 2, 3, 4, 5, 6}, {7}, {1, 2, 3, 4, 5, 6, 7}, {}, false, "Every day"},
      {"the last day cleared", {3}, {3}, {}, {}, true, "Every day"},
      {"a day lit again after none", {3}, {3, 5}, {5}, {5}, false, "Fri"},
      {"weekdays", {1, 2, 3}, {5, 4}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, false, "Weekdays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartDraft draft(RestartSchedule("04:00", c.start, 60), 60);
    for (int day : c.taps) draft.toggleDay(day);
    EXPECT_EQ(draft.lit(), c.lit);
    EXPECT_EQ(draft.draft().days, c.stored);
    EXPECT_EQ(draft.noDays(), c.noDays);
    EXPECT_EQ(draft.canSave(false), !c.noDays);
    EXPECT_EQ(draft.draft().daysLabel(), c.label);
  }
}

TEST(RestartScheduleRules, NoDaysHoldsOnlyWhileTheSwitchIsOnAndSurvivesIt) {
  RestartDraft draft(RestartSchedule("04:00", {2}, 0), 0);
  draft.toggleDay(2);
  EXPECT_TRUE(draft.noDays());
  // A schedule that is off needs no days, so the complaint goes away, but the emptied choice stays
  // and comes back with the switch.
  draft.setOn(false);
  EXPECT_FALSE(draft.noDays());
  EXPECT_TRUE(draft.canSave(false)) << "turning off may be saved";
  EXPECT_FALSE(draft.canSave(true)) << "not while a save runs";
  draft.setOn(true);
  EXPECT_TRUE(draft.noDays()) << "the switch does not clear it";
  EXPECT_TRUE(draft.lit().empty());
}

TEST(RestartScheduleRules, TheButtonSavesOrClears) {
  RestartSchedule stored("05:15", {1, 3}, 60, berlinAt(2026, 12, 14, 5, 15), berlinAt(2026, 12, 10, 5, 15));
  struct Case {
    const char* what;
    std::optional<RestartSchedule> current;
    bool on;
    const char* label;
    bool sends;
  };
  const Case cases[] = {
      {"a schedule kept on", stored, true, "Save", true},
      {"a schedule turned off", stored, false, "Turn off", false},
      {"none, left off", std::nullopt, false, "Done", false},
      {"none, turned on", std::nullopt, true, "Save", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartDraft draft(c.current, 120);
    EXPECT_EQ(draft.on(), c.current.has_value());
    draft.setOn(c.on);
    EXPECT_EQ(draft.buttonLabel(), c.label);
    // An empty result means there is no schedule to store, both after turning one off and when
    // there was none; the button label is what tells the two apart.
    const std::optional<RestartSchedule> sent = draft.toSend();
    ASSERT_EQ(sent.has_value(), c.sends);
    if (sent) {
      EXPECT_FALSE(sent->nextAt) << "the next run is the store's to fill in";
      EXPECT_EQ(sent->time, c.current ? "05:15" : "03:30");
      EXPECT_EQ(sent->timezoneOffsetMinutes, c.current ? 60 : 120);
    }
  }
}

TEST(RestartScheduleRules, SavedToastNamesTheDaysInLowerCase) {
  RestartDraft days(std::nullopt, 0);
  // A draft made from nothing starts off, and turning it on lights all seven days, so five taps
  // are needed to leave two.
  days.setOn(true);
  days.toggleDay(2), days.toggleDay(4), days.toggleDay(5), days.toggleDay(6), days.toggleDay(7);  // Mon and Wed left
  days.setTime({7, 0});
  EXPECT_EQ(days.draft().time, "07:00");
  EXPECT_EQ(days.savedText(k12), "Restarts mon, wed at 7:00 AM");
  EXPECT_EQ(days.savedText(k24), "Restarts mon, wed at 07:00");

  RestartDraft daily(std::nullopt, 0);
  daily.setOn(true);
  EXPECT_EQ(daily.savedText(k12), "Restarts every day at 3:30 AM");
  daily.setOn(false);
  EXPECT_EQ(daily.savedText(k12), "Scheduled restart is off");
}

TEST(RestartScheduleRules, LinesUnderTheDays) {
  const TimeZone berlin = restartZone("Europe/Berlin");
  const Instant now = berlinAt(2026, 3, 29, 1, 0);  // the clocks go from 02:00 to 03:00 tonight
  RestartSchedule stored("02:30", {}, 60, std::nullopt, berlinAt(2026, 3, 19, 2, 30));
  RestartDraft draft(stored, 120);

  // The offset is passed apart from the zone, so it can change while now stays put: 120 against
  // the saved 60 brings the warning, and 60 in the second call removes it.
  RestartDraft::Lines lines = draft.lines(now, berlin, 120, k12);
  EXPECT_EQ(lines.days, "Every day");
  EXPECT_FALSE(lines.daysWarn);
  EXPECT_EQ(lines.next, "Next restart today at 3:30 AM") << "02:30 does not exist tonight";
  EXPECT_EQ(lines.last, "Last restart Thu at 2:30 AM") << "ten days ago: only the weekday";
  EXPECT_EQ(lines.zoneWarning,
            "Saved on UTC+1; your clock is now UTC+2. Save to move it to your clock.");
  EXPECT_EQ(lines.clock, "On your clock (UTC+2). A phone that is off at the time stays off.");

  draft.toggleDay(1), draft.toggleDay(2), draft.toggleDay(3), draft.toggleDay(4), draft.toggleDay(5),
      draft.toggleDay(6), draft.toggleDay(7);
  lines = draft.lines(now, berlin, 60, k24);
  EXPECT_EQ(lines.days, "Pick at least one day.");
  EXPECT_TRUE(lines.daysWarn);
  EXPECT_FALSE(lines.next);
  EXPECT_FALSE(lines.zoneWarning) << "saved at the offset the clock has now";
  EXPECT_EQ(lines.clock, "On your clock (UTC+1). A phone that is off at the time stays off.");

  RestartDraft fresh(std::nullopt, -300);
  lines = fresh.lines(now, berlin, -300, k12);
  EXPECT_FALSE(lines.last);
  EXPECT_FALSE(lines.zoneWarning) << "nothing saved yet";
}

TEST(RestartScheduleRules, TheSwitchBringsBackWhatItTurnedOff) {
  // One memory serves several phones, keyed by id. Turning off returns nothing to send and keeps
  // the current schedule; turning on returns the kept one, or a default if there is none.
  RestartSwitchMemory memory;
  const RestartSchedule kept("05:15", {1, 3}, 60, berlinAt(2026, 12, 14, 5, 15));

  EXPECT_EQ(memory.change("ph_a", false, kept, 0), std::nullopt);
  const std::optional<RestartSchedule> back = memory.change("ph_a", true, std::nullopt, 0);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->time, "05:15");
  EXPECT_EQ(back->days, (std::vector<int>{1, 3}));
  EXPECT_FALSE(back->nextAt) << "the old next run is not sent back";

  // Off again with the schedule the service now holds; once more on brings that one.
  RestartSchedule changed = *back;
  changed.time = "06:00";
  // This replaces the 05:15 kept earlier. The next call has no schedule to keep and must not wipe
  // the 06:00.
  memory.change("ph_a", false, changed, 0);
  memory.change("ph_a", false, std::nullopt, 0);  // already off: what was kept stays
  EXPECT_EQ(memory.change("ph_a", true, std::nullopt, 0)->time, "06:00");

  // Nothing was kept for ph_b, so it gets the default time on every day, with the offset passed in
  // and no trace of ph_a.
  const std::optional<RestartSchedule> fresh = memory.change("ph_b", true, std::nullopt, -300);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->time, "03:30");
  EXPECT_TRUE(fresh->daily());
  EXPECT_EQ(fresh->timezoneOffsetMinutes, -300);
}

}  // namespace
}  // namespace zelvo::devices
