#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/restart_schedule.h"
#include "core/util/local_time.h"
#include "core/util/time.h"
#include "core/util/time_of_day.h"

// The rules of a phone's scheduled restart, its row and its sheet, without a display.
namespace zelvo::devices {

// "UTC+0", "UTC−5" (the minus sign U+2212), "UTC+5:30".
std::string zoneLabel(int offsetMinutes);
// The days and the time: "Weekdays at 3:30 AM".
std::string restartScheduleSummary(const models::RestartSchedule& schedule, ClockFormat format);
// "today", "tomorrow" or "yesterday" by calendar days in `zone` (a day of 23 or 25 hours still counts as one), else
// the weekday ("Mon"), then " at " and the time: "tomorrow at 3:30 AM".
std::string whenLabel(Instant moment, Instant now, const TimeZone& zone, ClockFormat format);
// A schedule this app starts from: 03:30 every day, at `offsetMinutes`.
models::RestartSchedule newRestartSchedule(int offsetMinutes);
TimeOfDay timeOf(const models::RestartSchedule& schedule);

// What the row's switch sends: on brings back the schedule last switched off on that phone in this run, else a new
// one; off sends none. It remembers the phone's schedule before the change.
class RestartSwitchMemory {
 public:
  std::optional<models::RestartSchedule> change(const std::string& phoneId, bool on,
                                                const std::optional<models::RestartSchedule>& current,
                                                int offsetMinutes);

 private:
  std::map<std::string, models::RestartSchedule> previous_;
};

// The restart sheet's edits: its switch, the draft's time and days, and the "no day" state the user reaches by
// clearing the last lit day. Fixed from the phone's schedule when the sheet opens.
class RestartDraft {
 public:
  RestartDraft(std::optional<models::RestartSchedule> current, int offsetMinutes);

  const std::optional<models::RestartSchedule>& current() const { return current_; }
  const models::RestartSchedule& draft() const { return draft_; }
  bool on() const { return on_; }
  void setOn(bool on) { on_ = on; }
  void setTime(TimeOfDay time);

  // The days shown lit, Monday = 1: none while no day is picked, all seven for every day.
  std::vector<int> lit() const;
  // Lights or puts out a day; all seven are kept as every day, none as the no-day state.
  void toggleDay(int day);
  // No day is picked and the switch is on: nothing may be saved.
  bool noDays() const { return on_ && noDays_; }

  // "Save" while on; "Done" when the phone had no schedule, else "Turn off".
  std::string buttonLabel() const;
  bool canSave(bool busy) const { return !busy && !noDays(); }
  // The schedule the button sends (none clears it), its next run left to the service.
  std::optional<models::RestartSchedule> toSend() const;
  // The toast once saved: "Restarts every day at 3:30 AM", or "Scheduled restart is off".
  std::string savedText(ClockFormat format) const;

  // The lines under the days at `now` in `zone`, whose offset is `offsetMinutes`.
  struct Lines {
    std::string days;  // the days label, or "Pick at least one day." in the warning colour
    bool daysWarn = false;
    std::optional<std::string> next;
    std::optional<std::string> last;
    std::optional<std::string> zoneWarning;
    std::string clock;
  };
  Lines lines(Instant now, const TimeZone& zone, int offsetMinutes, ClockFormat format) const;

 private:
  std::optional<models::RestartSchedule> current_;
  bool on_;
  models::RestartSchedule draft_;
  bool noDays_ = false;
};

}  // namespace zelvo::devices
