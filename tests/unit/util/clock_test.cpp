#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "core/util/async/timer.h"
#include "core/util/virtual_clock.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

TEST(VirtualClock, FiresTimersInDueOrderAndNeverEarly) {
  VirtualClock clock;
  const MonotonicTime start = clock.monotonicNow();
  struct Fired {
    std::string name;
    microseconds at;
    bool operator==(const Fired&) const = default;
  };
  std::vector<Fired> fired;
  std::vector<Timer> timers;
  // Started out of order, with a tie (b1 before b2: the order they were started) and one cancelled.
  for (auto [name, delay] : std::vector<std::pair<std::string, microseconds>>{
           {"c", 3s}, {"a", 1s}, {"b1", 2s}, {"b2", 2s}, {"cancelled", 1500ms}, {"late", 10s}}) {
    timers.push_back(clock.startTimer(delay, [&fired, &clock, start, name = name] {
      fired.push_back({name, clock.monotonicNow() - start});
    }));
  }
  timers[4].cancel();

  clock.advance(999ms);
  EXPECT_TRUE(fired.empty()) << "a timer fired early";
  clock.advance(1ms);
  clock.advance(2s);
  EXPECT_EQ(fired, (std::vector<Fired>{{"a", 1s}, {"b1", 2s}, {"b2", 2s}, {"c", 3s}}));
  EXPECT_EQ(clock.monotonicNow() - start, 3s);
  EXPECT_EQ(clock.now(), VirtualClock::defaultStart() + 3s) << "the wall clock moves with the monotonic one";
  EXPECT_TRUE(timers[5].pending());
  EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST(VirtualClock, WakesCoroutinesThatStartTheNextTimerWithinOneAdvance) {
  VirtualClock clock;
  std::vector<microseconds> wakes;
  auto ticker = [](VirtualClock* clock, std::vector<microseconds>* wakes) -> Task<void> {
    const auto start = clock->monotonicNow();
    for (int i = 0; i < 5; ++i) {
      co_await sleepFor(1s, *clock);
      wakes->push_back(clock->monotonicNow() - start);
    }
  };
  test::RunningTask running(ticker(&clock, &wakes));
  clock.advance(3500ms);
  EXPECT_EQ(wakes, (std::vector<microseconds>{1s, 2s, 3s}));
  clock.advance(1500ms);
  EXPECT_TRUE(running.done());
  EXPECT_EQ(wakes.size(), 5u);
}

TEST(VirtualClock, ATimerMayOutliveItsClock) {
  Timer timer;
  {
    VirtualClock clock;
    timer = clock.startTimer(1s, [] { ADD_FAILURE() << "fired after its clock died"; });
  }
  EXPECT_FALSE(timer.pending());
  timer.cancel();
}

TEST(VirtualClock, ReportsTheLocalOffsetItWasGiven) {
  VirtualClock clock(VirtualClock::defaultStart(), 120);
  EXPECT_EQ(clock.utcOffsetMinutes(clock.now()), 120);
  clock.setUtcOffsetMinutes(-330);
  EXPECT_EQ(clock.utcOffsetMinutes(clock.now()), -330);
}

TEST(SystemClock, SleepsAtLeastTheDelayOnTheMonotonicClock) {
  SystemClock clock;
  const auto before = clock.monotonicNow();
  test::runTask([](SystemClock* clock) -> Task<void> { co_await sleepFor(15ms, *clock); }(&clock));
  EXPECT_GE(clock.monotonicNow() - before, 15ms);
}

TEST(SystemClock, LocalOffsetFollowsTheZoneAndItsDaylightSavingRules) {
  const char* saved = getenv("TZ");
  std::string previous = saved ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  SystemClock clock;
  using namespace std::chrono;
  EXPECT_EQ(clock.utcOffsetMinutes(Instant(sys_days(year(2026) / January / 15))), 60);
  EXPECT_EQ(clock.utcOffsetMinutes(Instant(sys_days(year(2026) / July / 15))), 120);
  saved ? setenv("TZ", previous.c_str(), 1) : unsetenv("TZ");
}

}  // namespace
}  // namespace zelvo
