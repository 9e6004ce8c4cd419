/*
 * Checks the lazy coroutine type and the ways of starting it without awaiting it. A task runs when
 * awaited, hands its value or exception to its awaiter, and stops its pending awaits when it is
 * dropped. The spawn tests start tasks nobody awaits, where the debug log is the one place a
 * failure can show, so the fixture collects its lines. Most waits use a virtual clock: the tests
 * advance it by hand and count pending timers to see whether a flow has really ended.
 */
#include "core/util/async/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/debug_log.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::RunningTask;
using test::runTask;

Task<int> answer(std::vector<std::string>* trace) {
  trace->push_back("answer ran");
  co_return 42;
}

// Builds a chain of depth + 1 tasks whose innermost one sleeps and throws. The + 1 after each
// await is never reached, as the exception passes through every level.
Task<int> failAfterSleep(int depth, std::chrono::milliseconds delay) {
  if (depth == 0) {
    co_await sleepFor(delay);
    throw std::runtime_error("deep failure");
  }
  co_return co_await failAfterSleep(depth - 1, delay) + 1;
}

Task<std::unique_ptr<int>> moveOnly() { co_return std::make_unique<int>(7); }

TEST(Task, IsLazyAndDeliversItsValueToTheAwaiter) {
  std::vector<std::string> trace;
  Task<int> task = answer(&trace);
  EXPECT_TRUE(trace.empty()) << "a task must not run before it is awaited";
  EXPECT_EQ(runTask(std::move(task)), 42);
  EXPECT_EQ(trace, std::vector<std::string>{"answer ran"});
  EXPECT_EQ(*runTask(moveOnly()), 7);
}

TEST(Task, ExceptionsCrossEveryAwaitUpToTheOutermostAwaiter) {
  struct Case {
    int depth;
    std::chrono::milliseconds delay;
  };
  // Thrown before and after a real suspension, directly and through a chain of awaiting tasks.
  for (Case c : {Case{0, 0ms}, Case{0, 5ms}, Case{3, 0ms}, Case{3, 5ms}}) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + ", delay " + std::to_string(c.delay.count()) + " ms");
    // EXPECT_THROW sees just the type, so the inner handler checks the text and rethrows for the
    // outer check.
    EXPECT_THROW(
        {
          try {
            runTask(failAfterSleep(c.depth, c.delay));
          } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "deep failure");
            throw;
          }
        },
        std::runtime_error);
  }
}

// Each level awaits the next without suspending, so n levels are open at once and the result is n.
Task<int> countDown(int n) {
  if (n == 0) co_return 0;
  co_return co_await countDown(n - 1) + 1;
}

TEST(Task, LongSynchronousChainsDoNotExhaustTheStack) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "GCC makes symmetric transfer a tail call only when optimising, never under the address "
                  "sanitizer";
#endif
  EXPECT_EQ(runTask(countDown(100000)), 100000);
}

TEST(Task, AwaitingAnEmptyOrAlreadyAwaitedTaskIsAnErrorNotACrash) {
  Task<int> moved = countDown(1);
  Task<int> taken = std::move(moved);
  EXPECT_FALSE(moved.valid());  // NOLINT(bugprone-use-after-move): checking the moved-from state on purpose
  EXPECT_THROW(runTask(std::move(moved)), std::logic_error);
  auto twice = [](Task<int> task) -> Task<int> {
    // The first await succeeds with 1; the second finds the task already used and must throw
    // rather than resume a finished frame.
    int first = co_await std::move(task);
    co_return first + co_await std::move(task);  // NOLINT(bugprone-use-after-move): the error under test
  };
  EXPECT_THROW(runTask(twice(std::move(taken))), std::logic_error);
}

TEST(Task, DroppingAPendingTaskStopsItsAwaits) {
  test::VirtualTime time;
  bool resumed = false;
  auto sleeper = [](bool* flag, Clock* clock) -> Task<void> {
    co_await sleepFor(1s, *clock);
    *flag = true;
  };
  {
    RunningTask running(sleeper(&resumed, &time.clock));
    // One timer shows that the task is really suspended in its sleep; dropping it must bring the
    // count to 0 before the clock moves.
    EXPECT_EQ(time.clock.pendingTimers(), 1u);
  }
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
  // Goes past the 1 s sleep, so a timer left behind would fire now and set the flag.
  time.clock.advance(2s);
  EXPECT_FALSE(resumed);
}

// spawn: the only fire-and-forget door, and it never loses a failure.
class Spawn : public ::testing::Test {
 protected:
  std::vector<std::string> lines;
  // Declared after lines, so it is destroyed first and its callback never writes to a vector that
  // is gone.
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { lines.push_back(line); });
  test::VirtualTime time;
};

Task<int> failing(Clock* clock) {
  co_await sleepFor(1s, *clock);
  throw std::runtime_error("HTTP 500 for /v1/devices?token=abc");
}

Task<void> sleeping(std::chrono::seconds delay, bool* finished, Clock* clock) {
  co_await sleepFor(delay, *clock);
  *finished = true;
}

TEST_F(Spawn, RunsAtOnceUntilTheFirstSuspensionAndLogsAFailure) {
  spawn("devices", "refresh", failing(&time.clock));
  EXPECT_EQ(time.clock.pendingTimers(), 1u) << "spawn starts the task before returning";
  EXPECT_TRUE(lines.empty());
  time.clock.advance(1s);
  // The log line is made of scope, name and exception text, with the token's value masked on the
  // way.
  EXPECT_EQ(lines, std::vector<std::string>{"devices: refresh failed: HTTP 500 for /v1/devices?token=***"});
}

TEST_F(Spawn, ASuccessIsQuietAndAPlainCancellationIsQuietButATimeoutIsLogged) {
  bool finished = false;
  spawn("store", "save", sleeping(1s, &finished, &time.clock));
  time.clock.advance(1s);
  EXPECT_TRUE(finished);

  CancellationToken token;
  spawn("store", "load", sleeping(5s, &finished, &time.clock), token);
  // The task is suspended in its 5 s sleep. The loop, not the clock, has to turn for the
  // cancellation to end it, so the drain comes next.
  token.cancel();
  test::drainLoop();

  CancellationToken expiring;
  spawn("warm[p1]", "prepare", sleeping(5s, &finished, &time.clock), expiring);
  expiring.cancelAsTimedOut();
  test::drainLoop();

  // One line for three spawns: neither the finished save nor the plainly cancelled load adds any.
  EXPECT_EQ(lines, std::vector<std::string>{"warm[p1]: prepare failed: timed out"});
  EXPECT_EQ(time.clock.pendingTimers(), 0u) << "cancelled tasks must have ended";
}

TEST_F(Spawn, EndsWithItsOwnerThroughTheAliveGuardToken) {
  struct Owner {
    int loads = 0;
    Task<void> load(Clock& clock) {
      co_await sleepFor(1s, clock);
      ++loads;  // would write into a freed owner if the flow ran on
    }
    // As the last member it is destroyed first, so the token is cancelled while loads still
    // exists.
    AliveGuard alive;
  };
  auto owner = std::make_unique<Owner>();
  spawn("owner", "load", owner->load(time.clock), owner->alive.token());
  owner.reset();
  time.clock.advance(2s);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
}

// Work spawned through a SpawnedWork stays counted until it ends: by success, failure or cancellation, and also
// when the cancelled piece unwinds after its owner has gone.
TEST_F(Spawn, SpawnedWorkCountsEachPieceUntilItEnds) {
  // Held by pointer so that the counter can be destroyed below while a piece is still running.
  auto work = std::make_unique<SpawnedWork>();
  bool finished = false;
  work->spawn("store", "save", sleeping(1s, &finished, &time.clock));
  work->spawn("store", "read", failing(&time.clock));
  CancellationToken token;
  work->spawn("store", "load", sleeping(5s, &finished, &time.clock), token);
  EXPECT_EQ(work->pendingNames(), (std::vector<std::string>{"store: save", "store: read", "store: load"}));

  // Both 1 s sleeps end together, and the 5 s load stays. The single log line is the failed read.
  time.clock.advance(1s);  // the save ends, the read fails
  EXPECT_EQ(work->pendingNames(), std::vector<std::string>{"store: load"});
  EXPECT_EQ(lines.size(), 1u);

  token.cancel();
  test::drainLoop();
  EXPECT_EQ(work->pending(), 0u);

  // A piece that ends at once is never left counted; one that outlives the count ends without touching it.
  std::vector<std::string> trace;
  work->spawn("store", "at once", answer(&trace));
  EXPECT_EQ(work->pending(), 0u);
  // With the empty token, destroying the counter does not cancel this piece: it sleeps on and ends
  // at 1 s, when there is no longer a count to lower.
  work->spawn("store", "late", sleeping(1s, &finished, &time.clock), CancellationToken::none());
  work.reset();
  time.clock.advance(1s);
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zelvo
