/*
 * Checks that a cancellation passes through code that catches std::exception, while ordinary
 * failures are still caught there. One coroutine is run twice: first cancelled while it waits,
 * then failed through its completer.
 */
#include "core/util/async/cancellation.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "core/util/async/completer.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

static_assert(!std::is_base_of_v<std::exception, Cancelled>, "a failure handler must never catch a cancellation");

// Catches failures the usual way, and nothing else.
Task<std::string> cancelledFlowShowingFailures(Future<int> value) {
  try {
    co_return std::to_string(co_await value);
  } catch (const std::exception& failure) {
    co_return std::string("failed: ") + failure.what();
  }
}

TEST(CancelledFlow, AFailureHandlerLetsTheCancellationThrough) {
  Completer<int> never;
  CancellationToken token;
  Task<std::string> flow = cancelledFlowShowingFailures(never.future());
  // The token is bound before the task is moved into the runner, so the wait on a completer that
  // never completes can be ended from outside.
  flow.bindCancellation(token);
  test::RunningTask running(std::move(flow));
  token.cancelAsTimedOut();
  test::drainLoop();
  try {
    running.result();
    // FAIL returns from the test, so a swallowed cancellation is reported here and the second half
    // is skipped.
    FAIL() << "the cancellation was swallowed";
  } catch (const Cancelled& cancelled) {
    EXPECT_TRUE(cancelled.timedOut());
    EXPECT_STREQ(cancelled.what(), "timed out");
  }

  Completer<int> failing;
  test::RunningTask failed(cancelledFlowShowingFailures(failing.future()));
  failing.fail(std::make_exception_ptr(std::runtime_error("refused")));
  test::drainLoop();
  EXPECT_EQ(failed.result(), "failed: refused") << "failures are still caught as before";
}

}  // namespace
}  // namespace zelvo
