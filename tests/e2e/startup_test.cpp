// The program's start seen from outside: the order of its steps on the way to the phones.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "support/e2e/desktop_session.h"
#include "support/e2e/start_watch.h"

namespace zelvo::e2e {
namespace {

using namespace std::chrono_literals;

class Startup : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZELVO_BUILD_DIR")) GTEST_SKIP() << "no ZELVO_BUILD_DIR";
  }
};

TEST_F(Startup, AStoredSessionGoesFromTheSplashToThePhonesBeforeTheStartSettles) {
  DesktopSession session("startup");
  ASSERT_TRUE(session.ready()) << session.problem();
  ASSERT_FALSE(session.keepDemoSession().empty());
  const auto launched = std::chrono::steady_clock::now();
  auto program = session.startReading();
  const std::vector<std::string_view> phones{"phones drawn", "sidebar phones drawn"};
  const StartTimeline start = watchStart(
      session, *program, launched, "Zelvo Cloud",
      [&](const StartTimeline& seen) { return seen.paintedAfter(phones) && seen.step("settled"); }, kStart);
  program->stop();
  ASSERT_TRUE(start.finished) << "the phones were never painted";

  // The steps arrive over one pipe in the order they happened. The restore starts from the splash's first
  // drawing, off screen, so it may end before or after the window first shows.
  const std::vector<std::string> order{"fonts",        "services",           "splash made",  "app built",
                                       "splash drawn", "restored signed in", "phones drawn", "settled"};
  std::vector<std::string> seen;
  std::copy_if(start.stepOrder.begin(), start.stepOrder.end(), std::back_inserter(seen),
               [&](const std::string& step) { return std::find(order.begin(), order.end(), step) != order.end(); });
  EXPECT_EQ(seen, order);
}

}  // namespace
}  // namespace zelvo::e2e
