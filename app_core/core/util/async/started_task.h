#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/async/task.h"

namespace zelvo {

namespace detail {
template <typename T>
Task<void> settleInto(Task<T> task, Completer<T> done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      done.complete();
    } else {
      done.complete(co_await std::move(task));
    }
  } catch (...) {
    done.fail(std::current_exception());
  }
}
}  // namespace detail

// Starts `task` now, beside the caller, and gives its outcome (value or exception) to await later, any number of
// times: loads that run together and are awaited as a group. `token` cancels the task.
template <typename T>
Future<T> startTask(Task<T> task, CancellationToken token = CancellationToken::none()) {
  Completer<T> done;
  Future<T> outcome = done.future();
  spawn("async", "started task", detail::settleInto(std::move(task), std::move(done)), std::move(token));
  return outcome;
}

}  // namespace zelvo
