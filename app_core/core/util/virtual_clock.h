#pragma once

#include <cstddef>
#include <memory>

#include "core/util/clock.h"

namespace zelvo {

namespace detail {
struct VirtualClockState;
}

// Time for tests: it stands still until `advance` moves it. Timers fire only inside `advance`, in order of their
// due time (ties in the order they were started), each when the clock reads exactly its due time. Between timers
// the main context is drained, so coroutines woken by one timer run and may start the next before it is chosen:
// a 30 s time limit or a loop of 1 s sleeps runs in microseconds and always the same way.
class VirtualClock final : public Clock {
 public:
  // Starts at 2026-01-01T09:00:00Z with the local zone at UTC unless told otherwise.
  explicit VirtualClock(Instant start = defaultStart(), int utcOffsetMinutes = 0);
  ~VirtualClock() override;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  Instant now() const override;
  int utcOffsetMinutes(Instant at) const override;
  MonotonicTime monotonicNow() const override;
  [[nodiscard]] Timer startTimer(std::chrono::microseconds delay, std::function<void()> fire) override;

  // Moves both clocks forward by `by`, firing every timer that falls due on the way.
  void advance(std::chrono::microseconds by);
  void setUtcOffsetMinutes(int minutes);
  std::size_t pendingTimers() const;

  static Instant defaultStart();

 private:
  std::shared_ptr<detail::VirtualClockState> state_;
};

}  // namespace zelvo
