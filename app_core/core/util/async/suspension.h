#pragma once

#include <coroutine>
#include <functional>

#include "core/util/async/cancellation.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

typedef struct _GSource GSource;

namespace zelvo::detail {

// The shared half of every leaf awaitable of util/async (timer, completer, GIO): it remembers the suspended
// coroutine, watches the awaiting task's cancellation and resumes the coroutine from the main loop, once, however
// many wake-ups arrive and from whatever callback stack. It lives in the awaiting coroutine's frame; destroying
// the frame while suspended removes the pending resumption and the cancellation watch.
class Suspension {
 public:
  Suspension() = default;
  Suspension(const Suspension&) = delete;
  Suspension& operator=(const Suspension&) = delete;
  ~Suspension();

  // Call from await_suspend. Cancellation of the awaiting task wakes the coroutine (through the loop), or, when
  // `onCancel` is given, calls it instead: an operation that must finish before its caller goes on (a GIO call)
  // cancels itself there and wakes the coroutine when it has ended.
  template <typename P>
  void begin(std::coroutine_handle<P> awaiting, std::function<void()> onCancel = {}) {
    handle_ = awaiting;
    token_ = cancellationOf(awaiting);
    cancelWatch_ = token_.onCancel([this, onCancel = std::move(onCancel)] {
      cancelled_ = true;
      onCancel ? onCancel() : wake();
    });
  }

  // Schedules the resumption; later calls do nothing.
  void wake();

  // True once the awaiting task was cancelled while suspended here. Awaitables then throw with throwCancelled(),
  // even when their result arrived in the same turn: a cancelled flow does not go on.
  bool cancelled() const { return cancelled_; }
  [[noreturn]] void throwCancelled() const { throw Cancelled(token_.isTimedOut()); }
  const CancellationToken& token() const { return token_; }

 private:
  static int dispatch(void* self);

  std::coroutine_handle<> handle_;
  CancellationToken token_ = CancellationToken::none();
  ScopedConnection cancelWatch_;
  GSource* posted_ = nullptr;
  bool woken_ = false;
  bool cancelled_ = false;
};

}  // namespace zelvo::detail
