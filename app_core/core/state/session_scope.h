#pragma once

#include <cstdint>
#include <memory>

#include "core/util/async/alive_guard.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo {

// A session began (sign-in, restore, a switch of account, a viewer window's borrowed session).
struct SessionStarted {
  std::uint64_t generation = 0;
};
// A session ended: every store drops what belonged to it. With `forget` the account signed out for good.
struct SessionEnded {
  std::uint64_t generation = 0;  // the generation that follows the ended session
  bool forget = false;
};

// What every area store shares: whether a session runs, its generation (an answer asked for under another one is
// dropped), the life of the app state (its cancellation token and alive watch), the session's start and end, and
// the clock every store reads and waits on (handed in by the owner, so that two app states keep their own time).
class SessionScope {
 public:
  explicit SessionScope(Clock& clock) : clock_(clock) {}
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

  Clock& clock() const { return clock_; }
  bool signedIn() const { return signedIn_; }
  std::uint64_t generation() const { return generation_; }
  bool disposed() const { return disposed_; }
  // Whether an answer asked for under `generation` may still change the state.
  bool stillCurrent(std::uint64_t generation) const {
    return signedIn_ && !disposed_ && generation == generation_;
  }
  CancellationToken token() const { return alive_ ? alive_->token() : closed_; }
  AliveWatch watch() const { return alive_ ? alive_->watch() : AliveWatch(); }

  EventStream<SessionStarted>& started() { return started_; }
  EventStream<SessionEnded>& ended() { return ended_; }

  // The session owner's side.
  void begin() {
    if (signedIn_) return;
    signedIn_ = true;
    if (!disposed_) started_.emit(SessionStarted{generation_});
  }
  // Raises the generation: every load that started earlier drops its answer.
  void advance() { ++generation_; }
  // The session is over; each store drops what belonged to it.
  void end(bool forget) {
    signedIn_ = false;
    ended_.emit(SessionEnded{generation_, forget});
  }
  // Stops using a borrowed session without ending what it shows.
  void leave() { signedIn_ = false; }
  void dispose() { disposed_ = true; }
  // Cancels every flow started on this scope; the owner calls it before its stores go.
  void close() {
    alive_.reset();
    closed_.cancel();
  }

 private:
  Clock& clock_;
  bool signedIn_ = false;
  std::uint64_t generation_ = 0;
  bool disposed_ = false;
  EventStream<SessionStarted> started_;
  EventStream<SessionEnded> ended_;
  std::unique_ptr<AliveGuard> alive_ = std::make_unique<AliveGuard>();
  CancellationToken closed_;
};

}  // namespace zelvo
