// The program's start seen from outside: the order of its steps on the way to the phones.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

  // The steps of `order` in the order the program reported them.
  static std::vector<std::string> stepsOf(const StartTimeline& start, const std::vector<std::string>& order) {
    std::vector<std::string> seen;
    std::copy_if(start.stepOrder.begin(), start.stepOrder.end(), std::back_inserter(seen),
                 [&](const std::string& step) { return std::find(order.begin(), order.end(), step) != order.end(); });
    return seen;
  }

  // The black or blank pictures from the window's first to the one captured at `painted`, that one included.
  static int badPicturesUpTo(const StartTimeline& start, double painted) {
    return start.badPictures(std::nextafter(painted, painted + 1));
  }

  // Each black or blank picture the window showed, with its time and screenshot.
  static std::string badPicturesOf(DesktopSession& session, const StartTimeline& start, const std::string& name) {
    std::string said;
    for (const auto& [at, picture] : start.bad) {
      said += "\n  at " + std::to_string(static_cast<int>(at)) + " ms: " +
              session.saveScreenshot(picture, name + "-" + std::to_string(static_cast<int>(at)));
    }
    return said;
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
  EXPECT_EQ(stepsOf(start, order), order);
  // From its first picture to the phones painted, that picture included, the window is never black nor one colour.
  EXPECT_EQ(badPicturesUpTo(start, *start.paintedAfter(phones)), 0) << badPicturesOf(session, start, "signed-in");
}

TEST_F(Startup, SignedOutTheEntryFollowsTheSplashAfterItsMinimumWithNoBlackOrBlankPicture) {
  DesktopSession session("startup-signed-out");
  ASSERT_TRUE(session.ready()) << session.problem();
  const auto launched = std::chrono::steady_clock::now();
  auto program = session.startReading();
  const std::vector<std::string_view> entry{"entry drawn"};
  const StartTimeline start =
      watchStart(session, *program, launched, "Zelvo Cloud",
                 [&](const StartTimeline& seen) { return seen.paintedAfter(entry).has_value(); }, kStart);
  program->stop();
  ASSERT_TRUE(start.finished) << "the entry was never painted";

  const std::vector<std::string> order{"fonts",        "services", "splash made", "app built",
                                       "splash drawn", "restored", "entry drawn"};
  EXPECT_EQ(stepsOf(start, order), order);
  // The steps carry the program's own clock: the splash stays at least 1.6 s from its making.
  EXPECT_GE(*start.step("entry drawn") - *start.step("splash made"), 1600.0);
  EXPECT_EQ(badPicturesUpTo(start, *start.paintedAfter(entry)), 0) << badPicturesOf(session, start, "signed-out");
}

}  // namespace
}  // namespace zelvo::e2e
