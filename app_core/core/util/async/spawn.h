#pragma once

#include <string>

#include "core/util/async/task.h"

namespace zelvo {

namespace detail {
void spawnDetached(std::string area, std::string what, Task<void> task, CancellationToken token);
template <typename T>
Task<void> discardResult(Task<T> task) {
  co_await std::move(task);
}
}  // namespace detail

// The only fire-and-forget door: starts `task` now (it runs until its first suspension before spawn returns) and
// owns it until it ends. A failure is never lost: it is written to the debug log as "<area>: <what> failed:
// <message>" (a time-out too; a plain cancellation is deliberate and stays quiet). `token` cancels the task, e.g.
// an AliveGuard's token so that the task ends with its owner.
template <typename T>
void spawn(std::string area, std::string what, Task<T> task, CancellationToken token = CancellationToken::none()) {
  if constexpr (std::is_void_v<T>) {
    detail::spawnDetached(std::move(area), std::move(what), std::move(task), std::move(token));
  } else {
    detail::spawnDetached(std::move(area), std::move(what), detail::discardResult(std::move(task)), std::move(token));
  }
}

}  // namespace zelvo
