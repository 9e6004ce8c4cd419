/*
 * Decides when a viewer tries its stream again after a drop or a failed try, and when it stops
 * trying. dropped() and failed() both feed schedule(), which counts the attempt and starts a timer
 * that ends in the reconnect callback. succeeded() keeps the count until the stream has held for
 * kStableAfter, so a link that flaps keeps climbing the back-off.
 */
#include "core/api/webrtc/stream_reconnector.h"

#include <algorithm>

#include "core/util/debug_log.h"

namespace zelvo::api {

using namespace std::chrono_literals;

ReconnectBackoff::ReconnectBackoff() : random_(std::random_device{}()) {}

std::chrono::milliseconds ReconnectBackoff::between(int lowMs, int highMs) {
  return std::chrono::milliseconds(std::uniform_int_distribution<int>(lowMs, highMs)(random_));
}

std::chrono::milliseconds ReconnectBackoff::delayAfter(int attempts) {
  if (attempts <= 0) return 0ms;
  if (attempts == 1) return between(500, 1000);
  if (attempts == 2) return between(2000, 4000);
  if (attempts == 3) return between(4000, 8000);
  return between(5000, 10000);
}

std::chrono::milliseconds ReconnectBackoff::goingAway() { return between(250, 1000); }

StreamReconnector::StreamReconnector(std::function<void(const std::string&)> reconnect, Clock& clock)
    : reconnect_(std::move(reconnect)), clock_(clock) {}

bool StreamReconnector::dropped(const std::string& reason, const std::optional<GatewayEnd>& end) {
  if (end && !mayReconnect(*end)) {
    cancel();
    return false;
  }
  // While the eighth attempt is still waiting, a further drop does not give up: schedule() then
  // changes nothing and the answer stays true.
  if (!attemptTimer_.pending() && attempts_ >= kAttemptLimit) {
    giveUp(reason);
    return false;
  }
  auto delay = backoff_.delayAfter(attempts_);
  // Matters most for the first attempt, whose own delay is 0 ms: close code 1001 raises it to
  // 250-1000 ms.
  if (end && end->closeCode == 1001) delay = std::max(delay, backoff_.goingAway());
  schedule(reason, delay);
  return true;
}

bool StreamReconnector::failed(const std::string& reason) {
  if (attempts_ < kAttemptLimit) {
    schedule(reason, backoff_.delayAfter(attempts_));
    return true;
  }
  debugLog("viewer[reconnect]", "giving up after " + std::to_string(attempts_) + " attempts");
  cancel();
  return false;
}

void StreamReconnector::giveUp(const std::string& reason) {
  debugLog("viewer[reconnect]", "giving up after " + std::to_string(attempts_) + " attempts (" + reason + ")");
  cancel();
}

void StreamReconnector::schedule(const std::string& reason, std::chrono::milliseconds delay) {
  // One waiting attempt absorbs further drops, so they neither count nor move its time.
  if (attemptTimer_.pending()) return;
  stabilityTimer_.cancel();
  ++attempts_;
  debugLog("viewer[reconnect]", "attempt " + std::to_string(attempts_) + " in " + std::to_string(delay.count()) +
                                    " ms (" + reason + ")");
  attemptTimer_ = clock_.startTimer(delay, [this, reason] {
    // Cleared first, so that a drop or failure reported from within reconnect_ finds no pending
    // timer and can schedule the next attempt.
    attemptTimer_.cancel();
    reconnect_(reason);
  });
}

void StreamReconnector::succeeded() {
  cancel();
  if (attempts_ > 0) stabilityTimer_ = clock_.startTimer(kStableAfter, [this] { attempts_ = 0; });
}

void StreamReconnector::reset() {
  attempts_ = 0;
  cancel();
}

void StreamReconnector::cancel() {
  attemptTimer_.cancel();
  stabilityTimer_.cancel();
}

}  // namespace zelvo::api
