#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/api/webrtc/stream_timing.h"
#include "core/util/clock.h"

namespace zelvo::api {

// The media session's account of its ICE negotiation, for support: lines "webrtc[ice] +<ms> ms: <text>" timed on a
// stopwatch started with the session, when each candidate pair was first checked, and the pairs once connected.
class IceDiagnostics {
 public:
  // "first check" lines stop after this many pairs.
  static constexpr std::size_t kLoggedFirstChecks = 12;

  explicit IceDiagnostics(Clock& clock) : clock_(clock) {}

  void start() { startedAt_ = clock_.monotonicNow(); }
  // Milliseconds on the stopwatch; 0 before it started.
  std::int64_t elapsedMs() const;
  void log(std::string_view text) const;

  // One look of the first-check watch: notes the pairs that sent their first request. True when this was the first
  // pair ever checked (the opening step "check").
  bool noteChecks(const StatsReports& reports);
  // The lines written once ICE first connects: the winning pair's first check and every pair that was tried.
  void logPairs(const StatsReports& reports) const;
  static void logPairStatsFailed(std::string_view error);

  // "host/ethernet/v4 127.0.0.1:5000/udp": one side of a pair, from the report `id` names.
  static std::string candidateSide(const StatsReports& reports, const StatsReports& pair, std::string_view idKey);
  const std::map<std::string, std::int64_t>& firstCheckAt() const { return firstCheckAt_; }

 private:
  Clock& clock_;
  std::optional<MonotonicTime> startedAt_;
  std::map<std::string, std::int64_t> firstCheckAt_;
};

}  // namespace zelvo::api
