#include "core/util/control_hold.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kControl = 37;
constexpr std::uint32_t kRightControl = 105;
constexpr std::uint32_t kF = 41;

class ControlHoldTest : public ::testing::Test {
 protected:
  VirtualClock clock_;
  ControlHold hold_{[this]() -> Clock& { return clock_; }};
  bool showing() { return hold_.showing().value(); }
};

TEST_F(ControlHoldTest, ShowsAfterControlIsHeldAloneFor350Milliseconds) {
  hold_.keyDown(kControl, true);
  clock_.advance(349ms);
  EXPECT_FALSE(showing());
  hold_.keyUp(kControl);
  clock_.advance(10ms);
  EXPECT_FALSE(showing()) << "released at 349 ms: never shown";

  hold_.keyDown(kRightControl, true);
  clock_.advance(200ms);
  hold_.keyDown(kRightControl, true);  // auto-repeat: the wait goes on, not from the start
  clock_.advance(150ms);
  EXPECT_TRUE(showing());
  hold_.keyDown(kRightControl, true);
  EXPECT_TRUE(showing()) << "repeats change nothing";
  hold_.keyUp(kRightControl);
  EXPECT_FALSE(showing());
}

TEST_F(ControlHoldTest, AnyOtherKeyHidesAndCancels) {
  hold_.keyDown(kControl, true);
  clock_.advance(100ms);
  hold_.keyDown(kF, false);  // Control+F typed quickly never flashes the badges
  EXPECT_FALSE(hold_.pending());
  clock_.advance(1s);
  EXPECT_FALSE(showing());
  hold_.keyUp(kF);
  hold_.keyUp(kControl);

  hold_.keyDown(kControl, true);
  clock_.advance(350ms);
  ASSERT_TRUE(showing());
  hold_.keyDown(kF, false);
  EXPECT_FALSE(showing());
}

}  // namespace
}  // namespace zelvo
