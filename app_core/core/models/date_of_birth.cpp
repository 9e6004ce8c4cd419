/*
 * Formats a date of birth for sending and for display, computes ages from it and sets the range
 * and starting day of its picker. The age check takes today's local date from the clock, whereas
 * the picker functions are given `today` by the caller and rely on DateBounds to stay in range.
 */
#include "core/models/date_of_birth.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace zelvo {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames{"January", "February", "March",     "April",
                                                       "May",     "June",     "July",      "August",
                                                       "September", "October", "November", "December"};

}  // namespace

std::string DateOfBirth::wire(const CivilTime& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string DateOfBirth::label(const CivilTime& date) {
  const bool known = date.month >= 1 && date.month <= 12;
  // A month outside 1 to 12 leaves the name empty instead of reading past the table.
  const std::string month = known ? std::string(kMonthNames[static_cast<std::size_t>(date.month - 1)]) : "";
  return std::to_string(date.day) + " " + month + " " + std::to_string(date.year);
}

int DateOfBirth::age(const CivilTime& birth, const CivilTime& at) {
  int years = at.year - birth.year;
  // One year less until the birthday is reached: born 29 February 2012, a person is 12 on 28
  // February 2025 and 13 on 1 March.
  if (at.month < birth.month || (at.month == birth.month && at.day < birth.day)) --years;
  return years;
}

bool DateOfBirth::oldEnough(const CivilTime& birth, const Clock& clock) {
  const Instant now = clock.now();
  const CivilTime today = TimeZone::utc().civil(now + std::chrono::minutes(clock.utcOffsetMinutes(now)));
  return age(birth, today) >= kMinimumAge;
}

DateBounds DateOfBirth::bounds(const CivilTime& today) {
  return {CivilTime{1900, 1, 1}, CivilTime{today.year, today.month, today.day}};
}

CivilTime DateOfBirth::pickerStart(const std::optional<CivilTime>& chosen, const CivilTime& today) {
  const DateBounds range = bounds(today);
  // A chosen date is clamped too, so one later than `today` opens the picker on `today`.
  return range.clamp(chosen ? *chosen : yearsBefore(today, kPickerYearsBack));
}

}  // namespace zelvo
