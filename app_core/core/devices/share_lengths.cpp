/*
 * Offers the lengths a share can have and turns a chosen one into an end or a request. A length
 * built here sets at most one of days, hours and fixed end; with none set it has no end. For a
 * custom end, shareEndQuestion gives the picker its starting values and pickedShareEnd turns the
 * answer into a moment at least an hour ahead.
 */
#include "core/devices/share_lengths.h"

#include <chrono>

#include "core/devices/phone_words.h"

namespace zelvo::devices {

namespace {

using std::chrono::hours;

constexpr hours kDay{24};
constexpr hours kFarthest = 3650 * kDay;
constexpr hours kShortest{1};

// The braces fill label, days, hours and fixedEnd by position, so reordering the struct's fields
// would change what these helpers set.
ShareDuration inDays(std::string label, std::int64_t days) {
  return {std::move(label), days, std::nullopt, std::nullopt};
}
ShareDuration inHours(std::string label, std::int64_t count) {
  return {std::move(label), std::nullopt, count, std::nullopt};
}

// The date alone, at midnight.
CivilTime dayOf(const CivilTime& time) { return {.year = time.year, .month = time.month, .day = time.day}; }

}  // namespace

const std::vector<ShareDuration>& ShareDuration::presets() {
  // Built on the first call and kept, so the returned reference stays valid. A month counts as 30
  // days and three months as 90.
  static const std::vector<ShareDuration> kPresets{
      inHours("1 hour", 1),  inHours("3 hours", 3),  inHours("12 hours", 12),
      inDays("1 day", 1),    inDays("3 days", 3),    inDays("1 week", 7),
      inDays("1 month", 30), inDays("3 months", 90), {"No end date", std::nullopt, std::nullopt, std::nullopt},
  };
  return kPresets;
}

std::vector<ShareDuration> ShareDuration::dayOptions() {
  std::vector<ShareDuration> options;
  // "No end date" has no hours either, so it stays in the list.
  for (const ShareDuration& preset : presets())
    if (!preset.hours) options.push_back(preset);
  return options;
}

ShareDuration ShareDuration::oneWeek() { return inDays("1 week", 7); }

ShareDuration ShareDuration::until(Instant end, Instant now, const TimeZone& zone) {
  return {"Until " + shareEnd(end, now, zone), std::nullopt, std::nullopt, end};
}

std::optional<Instant> ShareDuration::endFrom(Instant now) const {
  if (fixedEnd) return fixedEnd;
  // Inside this struct, hours names the member and hides the alias above, hence the full
  // std::chrono::hours.
  if (hours) return now + *hours * std::chrono::hours(1);
  if (days) return now + *days * kDay;
  return std::nullopt;
}

bool ShareDuration::operator==(const ShareDuration& other) const {
  // When only one side has a fixed end the two optionals differ, so the result is false.
  if (fixedEnd || other.fixedEnd) return fixedEnd == other.fixedEnd;
  return days == other.days && hours == other.hours;
}

ShareRequestEnd shareRequestEnd(const ShareDuration& length, Instant now) {
  // Hours become a moment and days stay a count: 3 hours asked for at 10:00 sends 13:00, one week
  // sends 7, and no end date sends neither.
  if (length.fixedEnd || length.hours) return {length.endFrom(now), std::nullopt};
  return {std::nullopt, length.days};
}

ShareEndQuestion shareEndQuestion(Instant now, const TimeZone& zone) {
  // Asked at 23:15 this shows 01:15, which together with tomorrow's date is still two hours ahead.
  const CivilTime later = zone.civil(now + 2 * kShortest);
  return {.days = {dayOf(zone.civil(now)), dayOf(zone.civil(now + kFarthest))},
          .firstDay = dayOf(zone.civil(now + kDay)),
          .hour = later.hour,
          .minute = later.minute};
}

PickedShareEnd pickedShareEnd(const CivilTime& day, int hour, int minute, Instant now, const TimeZone& zone) {
  const Instant end =
      zone.instant({.year = day.year, .month = day.month, .day = day.day, .hour = hour, .minute = minute});
  const Instant soonest = now + kShortest;
  // At 10:00:20 a pick of 11:00 falls before 11:00:20 and is raised to it. An end exactly one hour
  // ahead is kept.
  if (end < soonest) return {soonest, true};
  return {end, false};
}

}  // namespace zelvo::devices
