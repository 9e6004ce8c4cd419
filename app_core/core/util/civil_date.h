#pragma once

#include <cstdint>

namespace zelvo {

// A day of the proleptic Gregorian calendar, for every year an `Instant` can hold (std::chrono::year stops at
// ±32767 and wraps silently beyond it).
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1 … 12
  unsigned day = 1;    // 1 … 31
  bool operator==(const CivilDate&) const = default;
};

// Days since 1970-01-01; month and day must be in range.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
CivilDate civilFromDays(std::int64_t days);

}  // namespace zelvo
