#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "core/util/async/cancellation.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/async/task.h"

namespace zelvo {

namespace detail {
template <typename T>
Task<void> settleInto(Task<T> task, Completer<T> done) {
  std::exception_ptr failure;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      done.complete();
    } else {
      done.complete(co_await std::move(task));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) done.fail(failure);
}
}  // namespace detail

// Starts `task` now (it runs to its first suspension before this returns) and gives its outcome as a Future, so that
// several operations can run side by side and be awaited afterwards. A failure goes to the awaiters, not to the log;
// `token` cancels the task, and a cancelled task reports `Cancelled` to its awaiters.
template <typename T>
Future<T> started(std::string area, Task<T> task, CancellationToken token = CancellationToken::none()) {
  Completer<T> done;
  Future<T> outcome = done.future();
  spawn(std::move(area), "started task", detail::settleInto(std::move(task), std::move(done)), std::move(token));
  return outcome;
}
// The same, counted with `work` until it ends.
template <typename T>
Future<T> started(SpawnedWork& work, std::string area, Task<T> task, CancellationToken token) {
  Completer<T> done;
  Future<T> outcome = done.future();
  work.spawn(std::move(area), "started task", detail::settleInto(std::move(task), std::move(done)), std::move(token));
  return outcome;
}

}  // namespace zelvo
