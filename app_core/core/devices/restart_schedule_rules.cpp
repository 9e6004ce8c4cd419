/*
 * Words and edits for a phone's scheduled restart: labels for zones, moments and schedules, what
 * the row's switch sends, and the state behind the sheet. RestartDraft copies the saved schedule
 * into a draft; the setters change the draft while the saved copy stays as it was, so the button,
 * the last run and the zone warning can still refer to it. An empty day list stands for every day,
 * so a separate flag marks that no day is picked. Callers ask canSave before toSend, which does
 * not test that flag.
 */
#include "core/devices/restart_schedule_rules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "core/util/ascii_text.h"
#include "core/util/civil_date.h"

namespace zelvo::devices {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Turns a moment into the number of its local calendar date, counted from 1970-01-01. Subtracting
// two of these counts midnights passed, not hours: 23:50 to 00:10 the next day is 1.
std::int64_t localDay(Instant at, const TimeZone& zone) {
  const CivilTime civil = zone.civil(at);
  return daysFromCivil(civil.year, static_cast<unsigned>(civil.month), static_cast<unsigned>(civil.day));
}


}  // namespace

std::string zoneLabel(int offsetMinutes) {
  // The sign is printed apart from the digits, so the division works on the magnitude: -330 gives
  // 330, then 5 and 30, and the label reads "5:30" after a single minus sign.
  const int magnitude = std::abs(offsetMinutes);
  std::string text = std::string("UTC") + (offsetMinutes < 0 ? "\u2212" : "+") + std::to_string(magnitude / 60);
  // Whole hours get no minutes part. Below ten a zero is padded in, so 65 gives "UTC+1:05".
  if (const int minutes = magnitude % 60; minutes != 0) text += (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
  return text;
}

TimeOfDay timeOf(const models::RestartSchedule& schedule) { return {schedule.hour(), schedule.minute()}; }

std::string restartScheduleSummary(const models::RestartSchedule& schedule, ClockFormat format) {
  return schedule.daysLabel() + " at " + clockText(timeOf(schedule), format);
}

std::string whenLabel(Instant moment, Instant now, const TimeZone& zone, ClockFormat format) {
  const std::int64_t days = localDay(moment, zone) - localDay(now, zone);
  std::string word;
  if (days == 0) {
    word = "today";
  } else if (days == 1) {
    word = "tomorrow";
  } else if (days == -1) {
    word = "yesterday";
  } else {
    // 1970-01-01 was a Thursday.
    const std::int64_t index = ((localDay(moment, zone) + 3) % 7 + 7) % 7;
    // Day 0 gives index 3, "Thu". The added 7 and second remainder keep dates before 1970 in
    // range: day -4 gives -1, then 6, "Sun".
    word = std::string(kWeekdays[static_cast<std::size_t>(index)]);
  }
  const CivilTime local = zone.civil(moment);
  return word + " at " + clockText({local.hour, local.minute}, format);
}

models::RestartSchedule newRestartSchedule(int offsetMinutes) { return models::RestartSchedule("03:30", {}, offsetMinutes); }

std::optional<models::RestartSchedule> RestartSwitchMemory::change(
    const std::string& phoneId, bool on, const std::optional<models::RestartSchedule>& current, int offsetMinutes) {
  // Stored before the switch position is looked at, so switching off keeps the schedule that a
  // later switch on finds. A newer schedule for the same phone replaces the older one.
  if (current) previous_.insert_or_assign(phoneId, *current);
  if (!on) return std::nullopt;
  auto kept = previous_.find(phoneId);
  models::RestartSchedule schedule = kept != previous_.end() ? kept->second : newRestartSchedule(offsetMinutes);
  schedule.nextAt.reset();
  return schedule;
}

// Members are initialised in the order the class declares them. current_ must stay declared before
// on_ and draft_, because both read it after the argument has been moved into it.
RestartDraft::RestartDraft(std::optional<models::RestartSchedule> current, int offsetMinutes)
    : current_(std::move(current)),
      on_(current_.has_value()),
      draft_(current_ ? *current_ : newRestartSchedule(offsetMinutes)) {}

void RestartDraft::setTime(TimeOfDay time) { draft_.time = timeText(time); }

std::vector<int> RestartDraft::lit() const {
  // Tested first, because draft_.days is empty both when no day is picked and when every day is.
  if (noDays_) return {};
  if (draft_.daily()) return {1, 2, 3, 4, 5, 6, 7};
  return draft_.days;
}

void RestartDraft::toggleDay(int day) {
  if (day < 1 || day > 7) return;
  // Edits start from the lit days, not the stored list: on a daily schedule, toggling 3 leaves 1,
  // 2, 4, 5, 6, 7.
  std::vector<int> days = lit();
  if (auto at = std::find(days.begin(), days.end(), day); at != days.end()) {
    days.erase(at);
  } else {
    days.push_back(day);
  }
  std::sort(days.begin(), days.end());
  // Must be set before the next line, which empties a full week and would make it look like no day
  // at all.
  noDays_ = days.empty();
  if (days.size() == 7) days.clear();
  draft_.days = std::move(days);
}

std::string RestartDraft::buttonLabel() const {
  if (on_) return "Save";
  return current_ ? "Turn off" : "Done";
}

std::optional<models::RestartSchedule> RestartDraft::toSend() const {
  if (!on_) return std::nullopt;
  models::RestartSchedule sent = draft_;
  // The draft may still carry the saved schedule's next run, which the edits can have made out of
  // date.
  sent.nextAt.reset();
  return sent;
}

std::string RestartDraft::savedText(ClockFormat format) const {
  if (!on_) return "Scheduled restart is off";
  return "Restarts " + asciiLower(draft_.daysLabel()) + " at " + clockText(timeOf(draft_), format);
}

RestartDraft::Lines RestartDraft::lines(Instant now, const TimeZone& zone, int offsetMinutes,
                                        ClockFormat format) const {
  Lines lines;
  // With no day picked the draft's empty list would count as every day, so no next run is worked
  // out. Otherwise the next run comes from the draft and follows unsaved edits.
  if (noDays_) {
    lines.days = "Pick at least one day.";
    lines.daysWarn = true;
  } else {
    lines.days = draft_.daysLabel();
    lines.next = "Next restart " + whenLabel(draft_.nextAfter(now, zone), now, zone, format);
  }
  if (current_ && current_->lastAt) lines.last = "Last restart " + whenLabel(*current_->lastAt, now, zone, format);
  if (current_ && current_->timezoneOffsetMinutes != offsetMinutes) {
    lines.zoneWarning = "Saved on " + zoneLabel(current_->timezoneOffsetMinutes) + "; your clock is now " +
                        zoneLabel(offsetMinutes) + ". Save to move it to your clock.";
  }
  lines.clock = "On your clock (" + zoneLabel(offsetMinutes) + "). A phone that is off at the time stays off.";
  return lines;
}

}  // namespace zelvo::devices
