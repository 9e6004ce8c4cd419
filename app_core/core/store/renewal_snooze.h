#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/api/local_store.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::store {

// Renewal reminders the user put off: row key to the end of the snooze.
using SnoozeMap = std::map<std::string, Instant>;

inline constexpr const char* kRenewalSnoozeKey = "renewal_snooze_v2";

// The phone's id, "@" and its renewal instant in UTC ("p_1@2026-12-20T10:00:00.000Z"): a renewal or extension
// changes the key, so a snooze stops matching the moment the renewal time moves.
std::string renewalRowKey(const models::CloudPhone& phone);

// The stored value, read quietly: ends that do not parse or are not after now are left out, and a value that is
// not JSON or has no "rows" object gives what was taken so far. Ends are local date-times of the clock's zone.
SnoozeMap decodeSnooze(const std::string& text, const Clock& clock);
// {"rows": {key: end}} with each end as the local date-time without a zone ("2026-12-14T09:41:05.318").
std::string encodeSnooze(const SnoozeMap& map, const Clock& clock);
// Without the entries that are not after now.
SnoozeMap pruneSnooze(SnoozeMap map, Instant now);

// The snoozes under "renewal_snooze_v2". Reads and writes never fail: nothing stored, or a store that cannot be
// read, is no snoozes; a failed write is left at that.
class RenewalSnooze {
 public:
  RenewalSnooze(api::LocalStore store, Clock& clock) : store_(std::move(store)), clock_(clock) {}

  Task<SnoozeMap> read() const;
  // Stores the map as given (prune it first).
  Task<void> write(SnoozeMap map) const;

 private:
  api::LocalStore store_;
  Clock& clock_;
};

}  // namespace zelvo::store
