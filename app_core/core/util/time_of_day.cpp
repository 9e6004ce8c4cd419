/*
 * Writes times of day as text and converts between them and half-hour items.
 */
#include "core/util/time_of_day.h"

#include <algorithm>

namespace zelvo {
namespace {

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string clockText(TimeOfDay time, ClockFormat format) {
  if (format == ClockFormat::twentyFourHour) return timeText(time);
  // Hours 0 and 12 both show as 12: 00:05 is "12:05 AM" and 12:05 is "12:05 PM".
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  return std::to_string(hour12) + ":" + twoDigits(time.minute) + (time.hour < 12 ? " AM" : " PM");
}

std::string timeText(TimeOfDay time) { return twoDigits(time.hour) + ":" + twoDigits(time.minute); }

int halfHourOf(TimeOfDay time) {
  // 23:45 gives 2 * 23 + 1 = 47, the last item.
  return std::clamp(2 * time.hour + (time.minute >= 30 ? 1 : 0), 0, kHalfHours - 1);
}

TimeOfDay halfHourTime(int item) {
  const int at = std::clamp(item, 0, kHalfHours - 1);
  return {at / 2, at % 2 == 1 ? 30 : 0};
}

}  // namespace zelvo
