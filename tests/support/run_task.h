#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"

namespace zelvo::test {

// A task started by a test and watched from outside: it runs at once up to its first suspension; `done()` tells
// whether it finished and `result()` gives its value or rethrows its exception. Dropping a RunningTask that has not
// finished destroys the task's frame (its pending awaits unregister), so a test leaves nothing behind.
template <typename T>
class RunningTask {
 public:
  explicit RunningTask(Task<T> task) : driver_(drive(std::move(task), &outcome_).handle) {}
  RunningTask(const RunningTask&) = delete;
  RunningTask& operator=(const RunningTask&) = delete;
  ~RunningTask() {
    if (driver_) driver_.destroy();
  }

  bool done() const { return outcome_.finished; }
  T result() {
    if (!outcome_.finished) throw std::logic_error("the task has not finished");
    if (outcome_.error) std::rethrow_exception(outcome_.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome_.value);
  }

 private:
  struct Outcome {
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  };
  struct Driver {
    struct promise_type {
      Driver get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
      std::suspend_never initial_suspend() noexcept { return {}; }
      std::suspend_always final_suspend() noexcept { return {}; }
      void return_void() noexcept {}
      void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
  };

  static Driver drive(Task<T> task, Outcome* outcome) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
      } else {
        outcome->value.emplace(co_await std::move(task));
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
    outcome->finished = true;
  }

  Outcome outcome_;
  std::coroutine_handle<typename Driver::promise_type> driver_;
};

template <typename T>
RunningTask(Task<T>) -> RunningTask<T>;

// Runs `task` on the main loop until it finishes and returns its value or rethrows its exception. Fails the test
// and throws when the watchdog deadline passes first.
template <typename T>
T runTask(Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  RunningTask<T> running(std::move(task));
  if (!runLoopUntil([&] { return running.done(); }, deadline)) throw std::runtime_error("task did not finish");
  return running.result();
}

// A test's own virtual time: the test hands `clock` to what it builds.
struct VirtualTime {
  VirtualClock clock;
};

// A clock handed to code under test that reads the system clock until `switchTo` turns it to another one (a test
// that goes to virtual time part way). Timers started before the switch stay on the clock that started them.
class SwitchedClock final : public Clock {
 public:
  void switchTo(Clock& clock) { target_ = &clock; }

  Instant now() const override { return target_->now(); }
  int utcOffsetMinutes(Instant at) const override { return target_->utcOffsetMinutes(at); }
  MonotonicTime monotonicNow() const override { return target_->monotonicNow(); }
  [[nodiscard]] Timer startTimer(std::chrono::microseconds delay, std::function<void()> fire) override {
    return target_->startTimer(delay, std::move(fire));
  }

 private:
  SystemClock system_;
  Clock* target_ = &system_;
};

}  // namespace zelvo::test
