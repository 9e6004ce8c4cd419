#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/async/alive_guard.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo {

// The service is told of a sign-out within this, or not at all; the local sign-out goes on regardless.
inline constexpr auto kLogoutLimit = std::chrono::seconds(3);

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

  // Starts background work of the state, cancelled when the scope closes (or with `token`) and counted until it
  // ends: `pending()` is what a test waits on before it looks or tears down.
  template <typename T>
  void spawn(std::string area, std::string what, Task<T> task) {
    work_.spawn(std::move(area), std::move(what), std::move(task), token());
  }
  template <typename T>
  void spawn(std::string area, std::string what, Task<T> task, CancellationToken token) {
    work_.spawn(std::move(area), std::move(what), std::move(task), std::move(token));
  }
  // The same with its outcome as a Future (started.h).
  template <typename T>
  Future<T> start(std::string area, Task<T> task) {
    return zelvo::started(work_, std::move(area), std::move(task), token());
  }
  template <typename T>
  Future<T> start(std::string area, Task<T> task, CancellationToken token) {
    return zelvo::started(work_, std::move(area), std::move(task), std::move(token));
  }
  // Shared runs (SingleFlight) count their spawns here.
  SpawnedWork& work() { return work_; }
  const SpawnedWork& work() const { return work_; }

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
  SpawnedWork work_;
};

}  // namespace zelvo
