#pragma once

#include <chrono>

#include "core/util/async/suspension.h"
#include "core/util/clock.h"

namespace zelvo {

// `co_await sleepFor(2s)` resumes the task once `delay` has passed on `clock`'s monotonic time, never earlier;
// with the task's cancellation it wakes at once and throws `Cancelled`.
class [[nodiscard]] SleepFor {
 public:
  explicit SleepFor(std::chrono::microseconds delay, Clock& clock = appClock()) : delay_(delay), clock_(clock) {}

  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> awaiting) {
    suspension_.begin(awaiting);
    if (suspension_.cancelled()) return;
    timer_ = clock_.startTimer(delay_, [this] { suspension_.wake(); });
  }
  void await_resume() {
    if (suspension_.cancelled()) suspension_.throwCancelled();
  }

 private:
  std::chrono::microseconds delay_;
  Clock& clock_;
  detail::Suspension suspension_;
  Timer timer_;
};

inline SleepFor sleepFor(std::chrono::microseconds delay, Clock& clock = appClock()) { return SleepFor(delay, clock); }

}  // namespace zelvo
