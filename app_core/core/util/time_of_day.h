#pragma once

#include <string>

namespace zelvo {

// How the desktop writes a time of day.
enum class ClockFormat { twelveHour, twentyFourHour };

// An hour and minute of the user's clock.
struct TimeOfDay {
  int hour = 0;    // 0 … 23
  int minute = 0;  // 0 … 59

  bool operator==(const TimeOfDay&) const = default;
};

// "3:30 AM" on a 12-hour clock, "03:30" on a 24-hour one.
std::string clockText(TimeOfDay time, ClockFormat format);
// "09:00": two-digit hour, ":", two-digit minute.
std::string timeText(TimeOfDay time);

// The half hours of a day, as the time wheel offers them: item i is hour i / 2 and minute 30 when i is odd.
inline constexpr int kHalfHours = 48;
// The half hour a time falls in: 03:45 is in 03:30's.
int halfHourOf(TimeOfDay time);
TimeOfDay halfHourTime(int item);

}  // namespace zelvo
