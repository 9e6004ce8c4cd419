/*
 * Keeps a wall clock and a monotonic clock that move together in advance, which steps from one due
 * timer to the next and runs the callbacks on the calling thread. The clock owns the shared state
 * and timer handles refer to it weakly, so a handle may outlive its clock.
 */
#include "core/util/virtual_clock.h"

#include <glib.h>

#include <map>
#include <utility>

namespace zelvo {

struct detail::VirtualClockState {
  Instant wall;
  MonotonicTime monotonic{std::chrono::hours(1)};
  int offsetMinutes = 0;
  // Makes each key unique, so two timers due at the same instant both stay in the map.
  std::uint64_t nextSequence = 0;
  // Keyed by (due, sequence): the order in which timers fire.
  std::map<std::pair<MonotonicTime, std::uint64_t>, std::function<void()>> timers;
};

namespace {

class VirtualTimer final : public Timer::Impl {
 public:
  using Key = std::pair<MonotonicTime, std::uint64_t>;
  VirtualTimer(std::weak_ptr<detail::VirtualClockState> state, Key key) : state_(std::move(state)), key_(key) {}
  ~VirtualTimer() override {
    // Dropping the handle cancels the timer; once it has fired, there is no entry left to erase.
    if (auto state = state_.lock()) state->timers.erase(key_);
  }
  VirtualTimer(const VirtualTimer&) = delete;
  VirtualTimer& operator=(const VirtualTimer&) = delete;

  bool pending() const override {
    auto state = state_.lock();
    return state && state->timers.count(key_) > 0;
  }

 private:
  std::weak_ptr<detail::VirtualClockState> state_;
  Key key_;
};

void drainMainContext() {
  while (g_main_context_iteration(g_main_context_default(), FALSE)) {
  }
}

}  // namespace

Instant VirtualClock::defaultStart() {
  using namespace std::chrono;
  return Instant(sys_days(year(2026) / January / 1) + hours(9));
}

VirtualClock::VirtualClock(Instant start, int utcOffsetMinutes)
    : state_(std::make_shared<detail::VirtualClockState>()) {
  state_->wall = start;
  state_->offsetMinutes = utcOffsetMinutes;
}

VirtualClock::~VirtualClock() = default;

Instant VirtualClock::now() const { return state_->wall; }

int VirtualClock::utcOffsetMinutes(Instant) const { return state_->offsetMinutes; }

MonotonicTime VirtualClock::monotonicNow() const { return state_->monotonic; }

Timer VirtualClock::startTimer(std::chrono::microseconds delay, std::function<void()> fire) {
  // A negative delay counts as zero, and even then the timer waits for advance to fire it.
  VirtualTimer::Key key{state_->monotonic + std::max(delay, std::chrono::microseconds::zero()),
                        state_->nextSequence++};
  state_->timers.emplace(key, std::move(fire));
  return Timer(std::make_unique<VirtualTimer>(state_, key));
}

void VirtualClock::advance(std::chrono::microseconds by) {
  // Holds the state so that the loop can finish even if a callback destroys the clock.
  auto keep = state_;
  const MonotonicTime target = keep->monotonic + std::max(by, std::chrono::microseconds::zero());
  drainMainContext();
  while (!keep->timers.empty() && keep->timers.begin()->first.first <= target) {
    // Taken out of the map before it runs, so the callback may start or drop timers, and its own
    // is no longer pending.
    auto due = keep->timers.extract(keep->timers.begin());
    // Both clocks move by the same step: with timers at 1 s and 3 s, advancing 5 s moves them by
    // 1, 2 and finally 2 s.
    keep->wall += due.key().first - keep->monotonic;
    keep->monotonic = due.key().first;
    due.mapped()();
    drainMainContext();
  }
  keep->wall += target - keep->monotonic;
  keep->monotonic = target;
  drainMainContext();
}

void VirtualClock::setUtcOffsetMinutes(int minutes) { state_->offsetMinutes = minutes; }

std::size_t VirtualClock::pendingTimers() const { return state_->timers.size(); }

}  // namespace zelvo
