/*
 * Checks that callers asking for the same work share one run. Join starts the work if none is
 * active and otherwise hands out the running one's future; force starts a new run in its place.
 * When a run ends the place is emptied, unless the flight keeps results and the run succeeded. Two
 * lifetimes stay apart: the token given to join governs the run, while a token bound to the
 * waiting task governs that wait alone.
 */
#include "core/util/async/single_flight.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/run_task.h"

namespace zelvo {
namespace {

// A run with nothing to wait for ends before `spawn` returns.
Task<int> flightAtOnce(int* starts) {
  ++*starts;
  co_return *starts;
}

// Counts the start before waiting, so the tests can tell how many runs began while the gates are
// still closed.
Task<int> flightWhenDone(Future<int> gate, int* starts) {
  ++*starts;
  co_return co_await gate;
}

Task<int> flightAwait(Future<int> result) { co_return co_await result; }

TEST(SingleFlight, ARunThatEndsBeforeSpawnReturnsIsHandedOutWhole) {
  int starts = 0;
  SingleFlight<int> flight("test", "at once");
  const Future<int> first = flight.join(CancellationToken::none(), [&] { return flightAtOnce(&starts); });
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(flight.active()) << "an ended run leaves the place empty";
  EXPECT_EQ(test::runTask(flightAwait(first)), 1);
  EXPECT_EQ(test::runTask(flightAwait(flight.join(CancellationToken::none(), [&] { return flightAtOnce(&starts); }))),
            2)
      << "the next caller starts afresh";

  SingleFlight<int> kept("test", "kept", SingleFlight<int>::Keep::result);
  // The counter goes on from the two runs above, so the kept result is 3, and the second join
  // returns 3 without raising it.
  EXPECT_EQ(test::runTask(flightAwait(kept.join(CancellationToken::none(), [&] { return flightAtOnce(&starts); }))), 3);
  EXPECT_EQ(test::runTask(flightAwait(kept.join(CancellationToken::none(), [&] { return flightAtOnce(&starts); }))), 3);
  EXPECT_EQ(starts, 3) << "a kept result is not loaded again";
}

TEST(SingleFlight, LaterCallersShareTheRunAndAForcedRunReplacesIt) {
  int starts = 0;
  Completer<int> firstGate;
  Completer<int> secondGate;
  SingleFlight<int> flight("test", "shared");
  test::RunningTask a(flightAwait(flight.join(CancellationToken::none(), [&] {
    return flightWhenDone(firstGate.future(), &starts);
  })));
  // This caller's own starter names the second gate but must not be called. That is why b ends
  // with 10, the first gate's value, and starts stays 1.
  test::RunningTask b(flightAwait(flight.join(CancellationToken::none(), [&] {
    return flightWhenDone(secondGate.future(), &starts);
  })));
  EXPECT_EQ(starts, 1);
  test::RunningTask forced(flightAwait(flight.force(CancellationToken::none(), [&] {
    return flightWhenDone(secondGate.future(), &starts);
  })));
  // Joins the forced run, so c gets 20 although its starter names the first gate.
  test::RunningTask c(flightAwait(flight.join(CancellationToken::none(), [&] {
    return flightWhenDone(firstGate.future(), &starts);
  })));
  EXPECT_EQ(starts, 2);

  firstGate.complete(10);
  test::drainLoop();
  EXPECT_EQ(a.result(), 10);
  EXPECT_EQ(b.result(), 10);
  EXPECT_FALSE(c.done());
  // An ending run may clear the place just when it is still the current one. The first run ends
  // here while the second holds it.
  EXPECT_TRUE(flight.active()) << "the replaced run's end leaves the forced run in place";
  secondGate.complete(20);
  test::drainLoop();
  EXPECT_EQ(forced.result(), 20);
  EXPECT_EQ(c.result(), 20);
  EXPECT_FALSE(flight.active());
}

TEST(SingleFlight, ACallersCancellationEndsOnlyItsWait) {
  int starts = 0;
  Completer<int> gate;
  CancellationToken owner;
  SingleFlight<int> flight("test", "owned");
  auto start = [&] { return flightWhenDone(gate.future(), &starts); };
  CancellationToken caller;
  // The owner token goes to the run and the caller token to this wait, so cancelling the caller
  // leaves the run going.
  Task<int> leaving = flightAwait(flight.join(owner, start));
  leaving.bindCancellation(caller);
  test::RunningTask left(std::move(leaving));
  test::RunningTask staying(flightAwait(flight.join(owner, start)));
  caller.cancel();
  test::drainLoop();
  EXPECT_THROW(left.result(), Cancelled);
  gate.complete(7);
  test::drainLoop();
  EXPECT_EQ(staying.result(), 7) << "the run went on for the caller that stayed";

  // The owner's scope ending ends the run: every waiter hears it, and the next caller starts afresh.
  Completer<int> never;
  // The earlier run ended with 7 and was not kept, so this join starts a new one.
  test::RunningTask waiting(flightAwait(flight.join(owner, [&] { return flightWhenDone(never.future(), &starts); })));
  owner.cancel();
  test::drainLoop();
  EXPECT_THROW(waiting.result(), Cancelled);
  EXPECT_FALSE(flight.active());
}

TEST(SingleFlight, AFailedRunIsNeverKept) {
  SingleFlight<void> flight("test", "failing", SingleFlight<void>::Keep::result);
  int attempts = 0;
  // Not a coroutine itself: it counts the attempt when called and returns the inner task, which
  // throws.
  auto failing = [&]() -> Task<void> {
    ++attempts;
    return []() -> Task<void> {
      throw std::runtime_error("refused");
      // Never reached, but the keyword is what makes the lambda a coroutine, so that the throw
      // lands in the task and not in the caller.
      co_return;
    }();
  };
  EXPECT_THROW(test::runTask(awaitFuture(flight.join(CancellationToken::none(), failing))), std::runtime_error);
  EXPECT_THROW(test::runTask(awaitFuture(flight.join(CancellationToken::none(), failing))), std::runtime_error);
  // Two attempts show that the second join ran the work again instead of replaying the stored
  // failure.
  EXPECT_EQ(attempts, 2);
  EXPECT_FALSE(flight.active());
}

}  // namespace
}  // namespace zelvo
