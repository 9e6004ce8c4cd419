/*
 * Runs a Task that nobody awaits: spawnDetached binds the token, then runDetached awaits the task
 * in its own frame and logs a failure.
 */
#include "core/util/async/spawn.h"

#include <coroutine>
#include <exception>

#include "core/util/debug_log.h"

namespace zelvo::detail {
namespace {

// A coroutine that starts at once and frees itself when it ends.
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    // Not suspending here lets the frame free itself with the strings and task it holds; no handle
    // is kept to destroy it later.
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }  // runDetached catches everything
  };
};

Detached runDetached(std::string area, std::string what, Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const Cancelled& cancelled) {
    if (cancelled.timedOut()) debugLog(area, what + " failed: " + cancelled.what());
  } catch (const std::exception& error) {
    debugLog(area, what + " failed: " + error.what());
  } catch (...) {
    debugLog(area, what + " failed: unknown error");
  }
}

}  // namespace

void spawnDetached(std::string area, std::string what, Task<void> task, CancellationToken token) {
  // Bound before runDetached, which takes the task away and runs it up to its first suspension
  // before returning.
  if (task.valid()) task.bindCancellation(std::move(token));
  runDetached(std::move(area), std::move(what), std::move(task));
}

}  // namespace zelvo::detail
