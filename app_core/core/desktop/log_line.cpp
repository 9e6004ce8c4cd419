/*
 * Formats the start of a log line from a local civil time, which localNow derives from the clock.
 */
#include "core/desktop/log_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zelvo {

std::string logTimestamp(const CivilTime& local) {
  char text[48];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.year, local.month,
                             local.day, local.hour, local.minute, local.second, local.microsecond / 1000);
  // Microseconds appear only when they are not zero: 123000 prints ".123", 123456 prints ".123456"
  // and 45 prints ".000045".
  if (length > 0 && local.microsecond % 1000 != 0) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%03d",
                            local.microsecond % 1000);
  }
  return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

std::string logLinePrefix(std::string_view role, long pid, const CivilTime& local) {
  std::string prefix = logTimestamp(local);
  prefix.append(" [").append(role).append("/").append(std::to_string(pid)).append("] ");
  return prefix;
}

CivilTime localNow(const Clock& clock) {
  Instant now = clock.now();
  // Shifts the instant by the local offset and reads it as UTC: 10:00 UTC at +120 minutes gives
  // 12:00.
  return TimeZone::utc().civil(now + std::chrono::minutes(clock.utcOffsetMinutes(now)));
}

}  // namespace zelvo
