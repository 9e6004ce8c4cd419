#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/date_bounds.h"
#include "core/util/local_time.h"

namespace zelvo::devices {

// How long a share lasts: a number of days or hours from the moment it is asked for, until a fixed moment, or
// (none of them) without end.
struct ShareDuration {
  std::string label;
  std::optional<std::int64_t> days;
  std::optional<std::int64_t> hours;
  std::optional<Instant> fixedEnd;

  // "1 hour" … "3 months", "No end date", in the order every list of lengths shows them.
  static const std::vector<ShareDuration>& presets();
  // The presets without hours (an ownership offer counts from its acceptance, hours make no sense there).
  static std::vector<ShareDuration> dayOptions();
  // "1 week", where the share sheet starts.
  static ShareDuration oneWeek();
  // A fixed end, labelled "Until " and `shareEnd` as seen at `now`.
  static ShareDuration until(Instant end, Instant now, const TimeZone& zone = TimeZone::local());

  // The fixed end; else now plus the hours or the days in elapsed time (a day is 24 hours, whatever the clocks
  // do); none without end.
  std::optional<Instant> endFrom(Instant now) const;

  // The same chip: the same fixed end, or neither has one and days and hours match. The label does not count.
  bool operator==(const ShareDuration& other) const;
};

// What a share request carries for a length asked for at `now`: an end (hours, fixed end) or days, or neither.
struct ShareRequestEnd {
  std::optional<Instant> end;
  std::optional<std::int64_t> days;

  bool operator==(const ShareRequestEnd&) const = default;
};
ShareRequestEnd shareRequestEnd(const ShareDuration& length, Instant now);

// The questions of a custom end asked at `now`: the days offered (today to now plus 3,650 days), the day shown
// first (tomorrow) and the time of day shown first (two hours ahead).
struct ShareEndQuestion {
  DateBounds days;
  CivilTime firstDay;
  int hour = 0;
  int minute = 0;
};
ShareEndQuestion shareEndQuestion(Instant now, const TimeZone& zone = TimeZone::local());

// The end picked on `day` at `hour`:`minute` (local, seconds 0). A share lasts at least an hour: an earlier end
// becomes now plus one hour (its seconds kept), and `raised` says so.
struct PickedShareEnd {
  Instant end;
  bool raised = false;
};
PickedShareEnd pickedShareEnd(const CivilTime& day, int hour, int minute, Instant now,
                              const TimeZone& zone = TimeZone::local());

}  // namespace zelvo::devices
