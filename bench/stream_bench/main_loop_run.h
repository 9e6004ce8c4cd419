#pragma once

// Running the default main context from the benchmark's plain control flow.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/util/async/spawn.h"
#include "core/util/async/task.h"

namespace zelvo::bench {

// Iterates the default main context until `done` is true; false when `limit` passed first.
bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A task started now whose end is watched from outside.
template <typename T>
class Started {
 public:
  explicit Started(Task<T> task) { spawn("bench", "task", watch(std::move(task), outcome_)); }
  bool done() const { return outcome_->finished; }
  bool failed() const { return outcome_->error != nullptr; }
  T result() {
    if (!outcome_->finished) throw std::runtime_error("the task has not finished");
    if (outcome_->error) std::rethrow_exception(outcome_->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome_->value);
  }

 private:
  struct Outcome {
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  };
  static Task<void> watch(Task<T> task, std::shared_ptr<Outcome> outcome) {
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
  std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
};

// Runs `task` to its end on the main loop and gives its value (or rethrows its failure).
template <typename T>
T runToEnd(Task<T> task, std::chrono::milliseconds limit) {
  Started<T> started(std::move(task));
  if (!runLoopUntil([&] { return started.done(); }, limit)) throw std::runtime_error("timed out");
  return started.result();
}

}  // namespace zelvo::bench
