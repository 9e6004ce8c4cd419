#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/util/time.h"

namespace zelvo {

// Readings of the monotonic clock (microseconds since an arbitrary start). Measures spans; never shown.
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

// A pending one-shot timer. Destroying or cancelling it stops it; it never fires after that.
class Timer {
 public:
  class Impl {
   public:
    virtual ~Impl() = default;
    virtual bool pending() const = 0;
  };

  Timer() = default;
  explicit Timer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

  bool pending() const { return impl_ && impl_->pending(); }
  void cancel() { impl_.reset(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// The one source of time. Code that reads the time or waits is handed a Clock by its owner (the runner makes the one
// SystemClock), so tests run it in virtual time.
class Clock {
 public:
  virtual ~Clock() = default;

  // Wall clock.
  virtual Instant now() const = 0;
  // Offset of the local zone from UTC at `at`, in minutes (east positive: +120 in Berlin in summer).
  virtual int utcOffsetMinutes(Instant at) const = 0;
  // Monotonic clock: unaffected by changes of the wall clock; timers run on it.
  virtual MonotonicTime monotonicNow() const = 0;

  // Calls `fire` once from the main loop when `delay` has passed on the monotonic clock, never earlier. A timer
  // must not outlive its clock's loop; it may outlive a VirtualClock harmlessly.
  [[nodiscard]] virtual Timer startTimer(std::chrono::microseconds delay, std::function<void()> fire) = 0;
};

// The real clocks: system time, the local zone of the process (TZ or the system's), GLib timeouts.
class SystemClock final : public Clock {
 public:
  Instant now() const override;
  int utcOffsetMinutes(Instant at) const override;
  MonotonicTime monotonicNow() const override;
  [[nodiscard]] Timer startTimer(std::chrono::microseconds delay, std::function<void()> fire) override;
};

// The process's clock: the system clock, for the little that has no owner to hand it one. Code under test gets its
// clock from what made it.
Clock& appClock();

}  // namespace zelvo
