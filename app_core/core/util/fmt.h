#pragma once

#include <cstdint>
#include <string>

#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo {

// The short English texts of money, instants, sizes, fractions and spans, the same on every screen.
// Numbers round half away from zero, in decimal digits. Instants are shown in `zone` (the process's own by
// default); "now" is the caller's, from the app's clock.
class Fmt {
 public:
  Fmt() = delete;

  // "$5.00", "$1234.50"; a negative amount gives "$-5.00" (callers write their own minus before the absolute).
  static std::string price(double dollars);
  // The same from whole cents, exact.
  static std::string priceCents(std::int64_t cents);

  static std::string clock(Instant instant, const TimeZone& zone = TimeZone::local());     // "12:05 AM"
  static std::string date(Instant instant, const TimeZone& zone = TimeZone::local());      // "Mar 7"
  static std::string dateLong(Instant instant, const TimeZone& zone = TimeZone::local());  // "Mar 7, 2025"
  // "just now", "59m ago", "5h ago", "6d ago", then the long date.
  static std::string since(Instant instant, Instant now, const TimeZone& zone = TimeZone::local());
  // At most two calendar units: "1y 5h", "2m 5d", "29d", "<1h"; "0h" when `end` is not after `start`.
  static std::string span(Instant start, Instant end, const TimeZone& zone = TimeZone::local());

  static std::string bytes(std::int64_t count);  // "1023 B", "2 KB", "1.5 MB", "1 GB" (binary multiples)
  static std::string percent(double fraction);   // 0.856 → "86%"
  static std::string storageSpaced(double usedGb, std::int64_t totalGb);  // "12.5 / 64 GB"

  static std::string upTo1(double value);  // 2.25 → "2.3", 4.96 → "5"
  static std::string upTo2(double value);  // 12.499 → "12.5", 3.14159 → "3.14"
};

}  // namespace zelvo
