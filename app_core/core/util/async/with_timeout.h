#pragma once

#include <chrono>
#include <utility>

#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo {

// Runs `task` watching `token` as well as the awaiter's own cancellation; whichever is cancelled first cancels it.
template <typename T>
Task<T> withCancellation(CancellationToken token, Task<T> task) {
  CancellationToken outer = co_await currentCancellation();
  CancellationToken inner;
  auto fromOuter = outer.onCancel([&] { outer.isTimedOut() ? inner.cancelAsTimedOut() : inner.cancel(); });
  auto fromToken = token.onCancel([&] { token.isTimedOut() ? inner.cancelAsTimedOut() : inner.cancel(); });
  task.bindCancellation(inner);
  co_return co_await std::move(task);
}

// Runs `task` for at most `limit` on `clock`. When the limit passes first, the task is cancelled - its pending
// await wakes with `Cancelled{timedOut}` and it unwinds - and the awaiter gets `Cancelled` with `timedOut()` true.
// A task that finishes in time returns as usual. The awaiter's own cancellation reaches the task too.
template <typename T>
Task<T> withTimeout(std::chrono::microseconds limit, Task<T> task, Clock& clock = appClock()) {
  CancellationToken outer = co_await currentCancellation();
  CancellationToken inner;
  auto fromOuter = outer.onCancel([&] { outer.isTimedOut() ? inner.cancelAsTimedOut() : inner.cancel(); });
  bool expired = false;
  Timer timer = clock.startTimer(limit, [&] {
    expired = true;
    inner.cancelAsTimedOut();
  });
  task.bindCancellation(inner);
  try {
    co_return co_await std::move(task);
  } catch (const Cancelled&) {
    if (expired) throw Cancelled(true);
    throw;
  }
}

}  // namespace zelvo
