#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/util/time.h"

typedef struct _GTimeZone GTimeZone;

namespace zelvo {

// A wall-clock reading in some time zone. Fields past their range (month 14, day 31 of February, hour 25) roll
// over as a calendar does when turned into an instant.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1 … 12
  int day = 1;    // 1 … 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;

  bool operator==(const CivilTime&) const = default;
};

// A time zone with its daylight-saving rules, through GLib. The one place where instants meet local time.
class TimeZone {
 public:
  // The zone of the process: TZ when set, else the system's.
  static TimeZone local();
  static TimeZone utc();
  // An IANA name ("Europe/Berlin") or a POSIX rule ("EST5EDT,M3.2.0,M11.1.0"); none when GLib does not know it.
  static std::optional<TimeZone> named(const std::string& identifier);

  CivilTime civil(Instant instant) const;
  // A wall time that does not exist (skipped by a daylight-saving change) moves forward past the gap; one that
  // exists twice reads as the standard-time one.
  Instant instant(const CivilTime& time) const;
  // Offset from UTC in effect at `instant`.
  std::chrono::seconds offsetAt(Instant instant) const;

 private:
  explicit TimeZone(GTimeZone* owned);
  std::shared_ptr<GTimeZone> zone_;
};

}  // namespace zelvo
