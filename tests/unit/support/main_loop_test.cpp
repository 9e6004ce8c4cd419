/*
 * Checks that runLoopUntil runs the GLib main loop until its condition holds, and reports a
 * failure when time runs out.
 */
#include "support/main_loop.h"

#include <glib.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace zelvo::test {
namespace {

TEST(MainLoopHelper, RunsUntilTheConditionHolds) {
  int fired = 0;
  // The third call removes the source, so fired stops at 3.
  g_timeout_add(5, [](gpointer counter) -> gboolean {
    return ++*static_cast<int*>(counter) < 3 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }, &fired);
  EXPECT_TRUE(runLoopUntil([&] { return fired == 3; }));
  EXPECT_EQ(fired, 3);
}

TEST(MainLoopHelper, WatchdogFailsAHungTest) {
  EXPECT_NONFATAL_FAILURE(runLoopUntil([] { return false; }, std::chrono::milliseconds(20)), "watchdog");
}

}  // namespace
}  // namespace zelvo::test
