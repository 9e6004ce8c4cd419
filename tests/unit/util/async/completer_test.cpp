/*
 * Checks the one-shot result that a producer completes or fails and that coroutines await through
 * futures. Completion stores the outcome and posts the waiters' resumption to the main loop, so
 * the tests drain the loop before they read a result. Copies of a completer share one state, which
 * settles once and on the main thread. The later tests cover either side leaving early: a dropped
 * producer, a destroyed waiter and a cancelled one.
 */
#include "core/util/async/completer.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/util/async/timer.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

Task<std::string> waitFor(Future<std::string> future) { co_return co_await future; }

TEST(Completer, GivesTheResultToAwaitersBeforeAndAfterCompletion) {
  Completer<std::string> completer;
  test::RunningTask early(waitFor(completer.future()));
  test::RunningTask alsoEarly(waitFor(completer.future()));
  completer.complete("ready");
  EXPECT_FALSE(early.done()) << "resumed inside the producer's stack instead of from the loop";
  test::drainLoop();
  EXPECT_EQ(early.result(), "ready");
  EXPECT_EQ(alsoEarly.result(), "ready");
  // No drain is needed here: awaiting a settled future goes straight on.
  test::RunningTask late(waitFor(completer.future()));
  EXPECT_EQ(late.result(), "ready") << "a completed completer is ready at once";
}

TEST(Completer, DeliversAFailureAsTheAwaitersException) {
  Completer<std::string> completer;
  test::RunningTask waiting(waitFor(completer.future()));
  completer.fail(std::make_exception_ptr(std::runtime_error("refused")));
  test::drainLoop();
  EXPECT_THROW(waiting.result(), std::runtime_error);
}

TEST(Completer, CompletingTwiceIsAnError) {
  struct Case {
    const char* name;
    void (*first)(Completer<std::string>&);
    void (*second)(Completer<std::string>&);
  };
  // These lambdas capture nothing, which lets them convert to the plain function pointers in Case.
  auto complete = [](Completer<std::string>& c) { c.complete("x"); };
  auto fail = [](Completer<std::string>& c) { c.fail(std::make_exception_ptr(std::runtime_error("x"))); };
  for (const auto& c : {Case{"complete, complete", complete, complete}, Case{"complete, fail", complete, fail},
                        Case{"fail, complete", fail, complete}}) {
    SCOPED_TRACE(c.name);
    Completer<std::string> completer;
    // The second call goes through the copy, so a completed flag held per object instead of in the
    // shared state would fail here.
    Completer<std::string> copy = completer;
    c.first(completer);
    EXPECT_THROW(c.second(copy), std::logic_error) << "copies share one result";
    EXPECT_TRUE(completer.isCompleted());
  }
  Completer<> done;
  done.complete();
  EXPECT_THROW(done.complete(), std::logic_error);
}

TEST(Completer, RefusesToBeCompletedOffTheMainThread) {
  Completer<std::string> completer;
  std::thread library([&] { EXPECT_THROW(completer.complete("from a library thread"), std::logic_error); });
  // Joining first orders the two threads, so the check below cannot race with the attempt.
  library.join();
  EXPECT_FALSE(completer.isCompleted());
}

TEST(Completer, AwaitersOfADroppedCompleterAreWokenWithAbandoned) {
  // Declared outside the block so that the waiter outlives the completer it waits for.
  std::optional<test::RunningTask<std::string>> waiting;
  {
    Completer<std::string> completer;
    waiting.emplace(waitFor(completer.future()));
  }
  EXPECT_TRUE(test::runLoopUntil([&] { return waiting->done(); }));
  EXPECT_THROW(waiting->result(), Abandoned);
}

TEST(Completer, ADestroyedAwaiterIsNeverResumed) {
  Completer<std::string> completer;
  int resumed = 0;
  // The counter comes in as a parameter, not a capture: parameters are copied into the coroutine
  // frame, whereas captures stay in the lambda object.
  auto waiter = [](Future<std::string> future, int* resumed) -> Task<void> {
    co_await future;
    ++*resumed;
  };
  {
    // This waiter goes before completion, so its registration must go too, or the complete call
    // below would resume a freed frame.
    test::RunningTask gone(waiter(completer.future(), &resumed));
  }
  {
    // Woken but not yet resumed when its frame goes: the posted resumption must go with it.
    test::RunningTask goneWhileWaking(waiter(completer.future(), &resumed));
    completer.complete("late");
  }
  test::drainLoop();
  EXPECT_EQ(resumed, 0);
}

TEST(Completer, CancellationWakesTheAwaiterWithCancelled) {
  Completer<std::string> completer;
  CancellationToken token;
  test::RunningTask waiting([](Future<std::string> future, CancellationToken token) -> Task<std::string> {
    Task<std::string> wait = waitFor(future);
    // The token is bound to the inner wait, and its Cancelled then travels through the outer task
    // to the result.
    wait.bindCancellation(token);
    co_return co_await std::move(wait);
  }(completer.future(), token));
  token.cancel();
  EXPECT_TRUE(test::runLoopUntil([&] { return waiting.done(); }));
  EXPECT_THROW(waiting.result(), Cancelled);
  // The producer need not know that its waiter has left, so completing is still allowed.
  EXPECT_NO_THROW(completer.complete("after the awaiter left"));
  test::drainLoop();
}

}  // namespace
}  // namespace zelvo
