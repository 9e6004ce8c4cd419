/*
 * Checks the wrappers that end a task from outside, by a time limit or by a token. A limit cancels
 * the inner task through its await, and the resulting Cancelled carries a flag telling a time-out
 * from a plain cancellation. Virtual time makes the moment exact, and a pending timer count of 0
 * shows that neither the limit nor the sleep was left behind.
 */
#include "core/util/async/with_timeout.h"

#include <gtest/gtest.h>

#include <string>

#include "core/util/async/completer.h"
#include "core/util/async/timer.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Lives in the test, outside the coroutine, so it can still be read after the inner task has
// ended.
struct Trace {
  bool finished = false;
  bool sawCancelled = false;
  bool sawTimedOut = false;
};

Task<int> slowAnswer(std::chrono::seconds delay, Trace* trace, Clock* clock) {
  try {
    co_await sleepFor(delay, *clock);
  } catch (const Cancelled& cancelled) {
    trace->sawCancelled = true;
    trace->sawTimedOut = cancelled.timedOut();
    // Rethrown after it is recorded; swallowing it would let the task end without a result for the
    // awaiter.
    throw;
  }
  trace->finished = true;
  co_return 42;
}

class WithTimeout : public ::testing::Test {
 protected:
  test::VirtualTime time;
};

TEST_F(WithTimeout, FiresInVirtualTimeAndCancelsTheInnerTask) {
  Trace trace;
  test::RunningTask running(withTimeout(30s, slowAnswer(60s, &trace, &time.clock), time.clock));
  // One microsecond short of the limit, so the two steps together pin the firing to exactly 30 s.
  time.clock.advance(30s - 1us);
  EXPECT_FALSE(running.done()) << "the limit fired early";
  time.clock.advance(1us);
  ASSERT_TRUE(running.done());
  try {
    running.result();
    ADD_FAILURE() << "no time-out";
  } catch (const Cancelled& cancelled) {
    EXPECT_TRUE(cancelled.timedOut());
  }
  EXPECT_TRUE(trace.sawCancelled) << "the inner task was not cancelled";
  EXPECT_TRUE(trace.sawTimedOut);
  EXPECT_FALSE(trace.finished);
  EXPECT_EQ(time.clock.pendingTimers(), 0u) << "the inner task's timer was left running";
}

TEST_F(WithTimeout, ATaskThatFinishesInTimeKeepsItsValueAndStopsTheLimit) {
  Trace trace;
  test::RunningTask running(withTimeout(30s, slowAnswer(10s, &trace, &time.clock), time.clock));
  time.clock.advance(10s);
  ASSERT_TRUE(running.done());
  EXPECT_EQ(running.result(), 42);
  // The limit would have been due at 30 s. Its timer must go with the finished task at 10 s.
  EXPECT_EQ(time.clock.pendingTimers(), 0u);

  // The same for a task without a value, under a token that nobody cancels: 1 s of sleep fits in
  // the 2 s limit.
  test::RunningTask nothing(
      withTimeout(2s,
                  withCancellation(CancellationToken(),
                                   [](Clock* clock) -> Task<void> { co_await sleepFor(1s, *clock); }(&time.clock)),
                  time.clock));
  time.clock.advance(1s);
  ASSERT_TRUE(nothing.done());
  EXPECT_NO_THROW(nothing.result());
}

TEST_F(WithTimeout, NestedLimitsFireInOrderAndTheAwaitersCancellationReachesTheInnerTask) {
  struct Case {
    std::string name;
    std::chrono::seconds outer;
    std::chrono::seconds inner;
    std::chrono::seconds endsAt;
  };
  // In both cases the shorter limit fires at 5 s. With the outer one first, its cancellation must
  // pass through the inner wrapper to the sleeping task; with the inner one first, Cancelled
  // travels outwards and the 20 s limit must be dropped.
  for (const auto& c : {Case{"outer first", 5s, 20s, 5s}, Case{"inner first", 20s, 5s, 5s}}) {
    SCOPED_TRACE(c.name);
    Trace trace;
    test::RunningTask running(
        withTimeout(c.outer, withTimeout(c.inner, slowAnswer(60s, &trace, &time.clock), time.clock), time.clock));
    time.clock.advance(c.endsAt);
    ASSERT_TRUE(running.done());
    EXPECT_THROW(running.result(), Cancelled);
    EXPECT_TRUE(trace.sawCancelled);
    EXPECT_EQ(time.clock.pendingTimers(), 0u);
  }
}

TEST_F(WithTimeout, WithCancellationCancelsFromOutsideWithoutATimeout) {
  Trace trace;
  CancellationToken token;
  test::RunningTask running(withCancellation(token, slowAnswer(60s, &trace, &time.clock)));
  // The clock is never advanced here, so the token alone can end the 60 s sleep.
  token.cancel();
  EXPECT_TRUE(test::runLoopUntil([&] { return running.done(); }));
  try {
    running.result();
    ADD_FAILURE() << "not cancelled";
  } catch (const Cancelled& cancelled) {
    EXPECT_FALSE(cancelled.timedOut());
  }
  EXPECT_TRUE(trace.sawCancelled);
  EXPECT_FALSE(trace.sawTimedOut);
}

}  // namespace
}  // namespace zelvo
