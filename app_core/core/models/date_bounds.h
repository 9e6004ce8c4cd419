#pragma once

#include <optional>
#include <string_view>

#include "core/util/clock.h"
#include "core/util/local_time.h"

namespace zelvo {

// Calendar days between two bounds, both included; only year, month and day of a CivilTime count. The rules of
// the date picker, shared by every sheet that picks a day.
struct DateBounds {
  CivilTime first;
  CivilTime last;

  bool contains(const CivilTime& day) const;
  // The nearest day within the bounds.
  CivilTime clamp(const CivilTime& day) const;
  // Whether any day of the month (or of the year) lies within the bounds.
  bool hasMonth(int year, int month) const;
  bool hasYear(int year) const { return year >= first.year && year <= last.year; }
  // `day` moved to another month: the same day of that month (its last day when the month is shorter), kept within
  // the bounds. Picking a year or a month moves the chosen day with it.
  CivilTime moved(const CivilTime& day, int year, int month) const;
};

// -1, 0 or 1 as `a` comes before, on or after `b`, by day.
int compareDays(const CivilTime& a, const CivilTime& b);
int daysInMonth(int year, int month);
// Whether the year, month and day name a real day.
bool realDay(int year, int month, int day);
// The local date of now (no time of day).
CivilTime localToday(const Clock& clock);
// The same day and month `years` earlier; a 29 February that year lacks rolls over to 1 March.
CivilTime yearsBefore(const CivilTime& day, int years);
// A typed day: "1990-03-01", "1/3/1990" or "1.3.1990" (day first), "1 March 1990" or "1 Mar 1990". None unless it
// names a real day.
std::optional<CivilTime> parseTypedDay(std::string_view text);

}  // namespace zelvo
