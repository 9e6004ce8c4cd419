/*
 * Exercises the count of open windows that OpeningWindow objects share, and the allClosed() task
 * that waits for that count to reach zero, on a virtual clock advanced by hand.
 */
#include "core/api/webrtc/opening_window.h"

#include <gtest/gtest.h>

#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

TEST(OpeningWindow, RetiringWaitsForEveryWindowIncludingLaterOnes) {
  test::VirtualTime time;
  OpeningWindow first;
  OpeningWindow second;
  first.begin(time.clock);
  test::RunningTask waiting(OpeningWindow::allClosed());
  EXPECT_FALSE(waiting.done());

  first.end();
  second.begin(time.clock);  // opened before the waiter looked again
  test::drainLoop();
  EXPECT_FALSE(waiting.done());
  EXPECT_EQ(OpeningWindow::openCount(), 1);

  // One millisecond short of kLimit the window is still open; the next one closes it without a
  // call to end().
  time.clock.advance(OpeningWindow::kLimit - 1ms);
  EXPECT_TRUE(second.isOpen());
  time.clock.advance(1ms);
  EXPECT_FALSE(second.isOpen()) << "every window ends after its limit";
  test::drainLoop();
  EXPECT_TRUE(waiting.done());
  EXPECT_EQ(OpeningWindow::openCount(), 0);
}

TEST(OpeningWindow, BeginningAgainReplacesTheWindow) {
  test::VirtualTime time;
  {
    OpeningWindow window;
    window.begin(time.clock);
    window.begin(time.clock);
    EXPECT_EQ(OpeningWindow::openCount(), 1);
  }
  EXPECT_EQ(OpeningWindow::openCount(), 0) << "a window ends with its owner";
  // With the count already at zero the task has nothing to wait for and must finish.
  test::runTask(OpeningWindow::allClosed());
}

}  // namespace
}  // namespace zelvo::api
