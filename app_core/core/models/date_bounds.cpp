/*
 * Does calendar arithmetic on plain dates for the date picker and reads dates typed by hand.
 * Comparisons go through compareDays, and month lengths through daysInMonth, which knows leap
 * years; the bounds checks, month moves and validation rest on these two. A typed date is split by
 * its separators, turned into numbers and accepted only if realOrNone finds it on the calendar.
 * Results are built by dayOf from year, month and day alone, so no time of day is carried over
 * from the input.
 */
#include "core/models/date_bounds.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "core/util/trim.h"

namespace zelvo {
namespace {

CivilTime dayOf(int year, int month, int day) { return CivilTime{year, month, day}; }

std::optional<int> numberOf(std::string_view text) {
  int value = 0;
  if (text.empty() || text.size() > 4) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must use up the whole text: "12a" stops at the letter and is refused, not read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// 1 to 12 for an English month name or its first three letters, in any case.
std::optional<int> monthNamed(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kNames{"january", "february", "march",     "april",
                                                           "may",     "june",     "july",      "august",
                                                           "september", "october", "november", "december"};
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Abbreviations need exactly three letters: "mar" gives 3, while "ma" and "marc" give none.
    if (lower == kNames[i] || (lower.size() == 3 && kNames[i].starts_with(lower))) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

std::vector<std::string_view> partsOf(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(separators, start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Empty parts are dropped, so the comma and space in "1 March, 1990" act as one separator and
    // three parts remain.
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

std::optional<CivilTime> realOrNone(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
  // The lower limit on the year refuses shortened years: "1/3/90" gives none instead of a day in
  // the year 90.
  if (!year || !month || !day || *year < 1000 || !realDay(*year, *month, *day)) return std::nullopt;
  return dayOf(*year, *month, *day);
}

}  // namespace

int compareDays(const CivilTime& a, const CivilTime& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days for a month outside 1 to 12 also keeps the table index below in range.
  if (month < 1 || month > 12) return 0;
  // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 doesn't.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool realDay(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

bool DateBounds::contains(const CivilTime& day) const {
  return compareDays(day, first) >= 0 && compareDays(day, last) <= 0;
}

CivilTime DateBounds::clamp(const CivilTime& day) const {
  if (compareDays(day, first) < 0) return dayOf(first.year, first.month, first.day);
  if (compareDays(day, last) > 0) return dayOf(last.year, last.month, last.day);
  return dayOf(day.year, day.month, day.day);
}

bool DateBounds::hasMonth(int year, int month) const {
  const CivilTime start = dayOf(year, month, 1);
  const CivilTime end = dayOf(year, month, daysInMonth(year, month));
  // The month counts if its span overlaps the bounds at all: with 15 March to 2 May, both March
  // and May pass though neither lies wholly inside.
  return compareDays(end, first) >= 0 && compareDays(start, last) <= 0;
}

CivilTime DateBounds::moved(const CivilTime& day, int year, int month) const {
  // The day is shortened before clamping, so 31 January moved to February 2023 is first the 28th,
  // then pulled to a bound if it falls outside.
  return clamp(dayOf(year, month, std::min(day.day, daysInMonth(year, month))));
}

CivilTime localToday(const Clock& clock) {
  const Instant now = clock.now();
  // Adding the local offset and reading the result as UTC yields the local date. The offset is
  // taken for the same instant, so both agree around a clock change.
  const CivilTime local = TimeZone::utc().civil(now + std::chrono::minutes(clock.utcOffsetMinutes(now)));
  return dayOf(local.year, local.month, local.day);
}

CivilTime yearsBefore(const CivilTime& day, int years) {
  const int year = day.year - years;
  // One year before 29 February 2024 is 1 March 2023; four years before is 29 February 2020.
  if (day.month == 2 && day.day == 29 && daysInMonth(year, 2) == 28) return dayOf(year, 3, 1);
  return dayOf(year, day.month, day.day);
}

std::optional<CivilTime> parseTypedDay(std::string_view text) {
  const std::string_view typed = trimWhitespace(text);
  // The separator fixes the field order, and no other form is tried after it. A dash means year
  // first, so "1-3-1990" is refused because its year would be 1.
  if (typed.find('-') != std::string_view::npos) {
    const auto parts = partsOf(typed, "-");
    if (parts.size() != 3) return std::nullopt;
    return realOrNone(numberOf(parts[0]), numberOf(parts[1]), numberOf(parts[2]));
  }
  if (typed.find_first_of("/.") != std::string_view::npos) {
    const auto parts = partsOf(typed, "/.");
    if (parts.size() != 3) return std::nullopt;
    return realOrNone(numberOf(parts[2]), numberOf(parts[1]), numberOf(parts[0]));
  }
  const auto parts = partsOf(typed, " ,");
  if (parts.size() != 3) return std::nullopt;
  // With spaces the month must be a name; "1 3 1990" gives none.
  return realOrNone(numberOf(parts[2]), monthNamed(parts[1]), numberOf(parts[0]));
}

}  // namespace zelvo
