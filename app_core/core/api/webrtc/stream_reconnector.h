#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "core/api/gateway/gateway_end.h"
#include "core/util/clock.h"

namespace zelvo::api {

// The jittered waits between a viewer's reconnect attempts, each drawn uniformly in whole milliseconds.
class ReconnectBackoff {
 public:
  ReconnectBackoff();

  // None after 0 attempts, then 0.5-1 s, 2-4 s, 4-8 s, and 5-10 s from the fourth on.
  std::chrono::milliseconds delayAfter(int attempts);
  // 250-1000 ms: the gateway said it is going away, so the next one should not be hit at once.
  std::chrono::milliseconds goingAway();

 private:
  std::chrono::milliseconds between(int lowMs, int highMs);

  std::mt19937 random_;
};

// Counts one viewer's reconnect attempts after its link or media dropped and schedules the viewer's reconnect step
// with the back-off; refuses after a final end or after eight attempts. 30 s of a working stream after attempts
// start the count again. Main thread only.
class StreamReconnector {
 public:
  static constexpr int kAttemptLimit = 8;
  static constexpr std::chrono::seconds kStableAfter{30};

  // `reconnect` is called with the reason of the drop when a scheduled attempt is due.
  explicit StreamReconnector(std::function<void(const std::string& reason)> reconnect, Clock& clock = appClock());
  StreamReconnector(const StreamReconnector&) = delete;
  StreamReconnector& operator=(const StreamReconnector&) = delete;

  // The link or media dropped; true when an attempt is scheduled.
  bool dropped(const std::string& reason, const std::optional<GatewayEnd>& end = std::nullopt);
  // An attempt failed; true when a further one is scheduled.
  bool failed(const std::string& reason);
  // The stream is back.
  void succeeded();
  // Count back to 0, nothing scheduled.
  void reset();
  // Nothing scheduled; the count stays.
  void cancel();

  bool active() const { return attempts_ > 0 || attemptTimer_.pending(); }
  int attempts() const { return attempts_; }
  bool isScheduled() const { return attemptTimer_.pending(); }

  static bool mayReconnect(const GatewayEnd& end) { return !end.isFinal() && end.closeCode != 1008; }

 private:
  void schedule(const std::string& reason, std::chrono::milliseconds delay);
  void giveUp(const std::string& reason);

  std::function<void(const std::string&)> reconnect_;
  Clock& clock_;
  ReconnectBackoff backoff_;
  Timer attemptTimer_;
  Timer stabilityTimer_;
  int attempts_ = 0;
};

}  // namespace zelvo::api
