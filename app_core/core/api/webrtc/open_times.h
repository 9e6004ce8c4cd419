#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/api/local_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/single_flight.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// How long opening a phone took, per server region, from the open to its first picture: the last five first opens
// and the last five reopens after a drop, kept in the local store under "open_times". Estimates the next open from
// that history, or without one from the region's network round trip. Main thread only.
class OpenTimes {
 public:
  static constexpr int kKept = 5;
  static constexpr std::chrono::seconds kLongest{20};

  // The history kept in `store`.
  explicit OpenTimes(LocalStore store) : store_(std::move(store)) {}
  OpenTimes(const OpenTimes&) = delete;
  OpenTimes& operator=(const OpenTimes&) = delete;

  // Reads the stored history once; later calls give the same operation. Never fails.
  Future<void> load();
  // One measured open; `again` for a reopen after a drop. Durations not above 0 or above 20 s are ignored.
  void record(const std::string& region, std::chrono::microseconds duration, bool again);
  // The region's latest smoothed round trip (for this process only).
  void notePing(const std::string& region, int milliseconds);
  // The expected wait to the first picture, 1 to 6 s, or none without history or a round trip above 0.
  std::optional<std::chrono::milliseconds> estimate(const std::string& region, std::optional<int> roundTrip,
                                                    bool again) const;
  // Kept times of a region, oldest first.
  std::vector<int> times(const std::string& region, bool again) const;

  static int median(std::vector<int> list);
  static int fromRoundTrip(int milliseconds);

 private:
  using History = std::map<std::string, std::vector<int>>;

  Task<void> read();
  void write();
  std::optional<int> firstOpen(const std::string& region, std::optional<int> roundTrip) const;

  LocalStore store_;
  History first_;
  History again_;
  std::map<std::string, int> lastRoundTrip_;
  SingleFlight<void> loading_{"open times", "load", SingleFlight<void>::Keep::result};
  AliveGuard alive_;
};

}  // namespace zelvo::api
