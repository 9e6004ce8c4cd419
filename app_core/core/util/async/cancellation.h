#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "core/util/scoped_connection.h"

typedef struct _GCancellable GCancellable;

namespace zelvo {

// The one exception for a flow that was cancelled or ran out of time. Clean-up runs through RAII as it unwinds.
// Deliberately not a std::exception: a `catch (const std::exception&)` meant for failures never swallows it, so
// a cancelled flow keeps unwinding to whoever cancelled it. Catch it by name (or with `catch (...)`, rethrowing).
class Cancelled {
 public:
  explicit Cancelled(bool timedOut = false) : timedOut_(timedOut) {}
  bool timedOut() const { return timedOut_; }
  const char* what() const noexcept { return timedOut_ ? "timed out" : "cancelled"; }

 private:
  bool timedOut_;
};

// A shared cancellation flag. Copies see the same flag; cancelling is once and for all. Every awaitable of
// util/async watches the token of the task that awaits it and wakes with `Cancelled` when it is cancelled.
// Main thread only.
class CancellationToken {
 public:
  // A fresh token that is not cancelled.
  CancellationToken();
  // A token that is never cancelled (the default of a task nobody cancels).
  static CancellationToken none();

  // Idempotent. Subscribers run at once, in the order they subscribed; the GCancellable (if any) is cancelled.
  void cancel();
  // The same, but waking awaiters with `Cancelled{timedOut = true}`.
  void cancelAsTimedOut();

  bool isCancelled() const;
  bool isTimedOut() const;
  void throwIfCancelled() const;

  // For GIO and libsoup calls; null for `none()`. Owned by the token.
  GCancellable* gCancellable() const;

  // Runs `onCancel` when the token is cancelled, or at once when it already is. Ends with the connection.
  [[nodiscard]] ScopedConnection onCancel(std::function<void()> onCancel) const;

  bool operator==(const CancellationToken& other) const { return state_ == other.state_; }

 private:
  struct State;
  explicit CancellationToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void cancelWith(bool timedOut);

  std::shared_ptr<State> state_;
};

}  // namespace zelvo
