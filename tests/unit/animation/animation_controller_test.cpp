/*
 * Drives an animation controller through whole runs by hand, with no real clock. The fixture
 * builds the controller around a ticker whose frames the test fires, then compares value, status
 * and ticker state at chosen times. A run is started first and then needs one frame to set its
 * time zero; later frames move the value. Status changes are collected in the fixture, so a test
 * can check their order as well as the last one.
 */
#include "core/animation/animation_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvo::animation {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Frames on demand: the test says when a frame happens and at what time.
class ManualTicker final : public Ticker {
 public:
  // Keeps a reference to the caller's flag, not a copy, so the flag can still be read after the
  // controller has destroyed the ticker. The flag must outlive the ticker.
  explicit ManualTicker(bool& running) : running_(running) {}
  void start(FrameCallback onFrame) override {
    callback_ = std::move(onFrame);
    running_ = true;
  }
  void stop() override {
    callback_ = nullptr;
    running_ = false;
  }
  void frame(microseconds time) {
    // Without a callback the frame is dropped, so a test may fire frames before a start or after a
    // stop.
    if (callback_) callback_(time);
  }

 private:
  bool& running_;
  FrameCallback callback_;
};

class AnimationControllerTest : public testing::Test {
 protected:
  std::unique_ptr<AnimationController> make(AnimationController::Options options) {
    auto owned = std::make_unique<ManualTicker>(ticking);
    // The raw pointer is taken before ownership moves to the controller. It is valid only while
    // that controller lives, so frameAt must not be called after the controller is destroyed.
    ticker = owned.get();
    auto controller = std::make_unique<AnimationController>(std::move(owned), options, [this] { return reduced; });
    // Connected after construction, so the list holds only changes made from here on, not the
    // initial status.
    statusConnection = controller->onStatus([this](AnimationStatus status) { statuses.push_back(status); });
    return controller;
  }
  // The offset of 1000 ms makes the first frame arrive at a time other than zero. A controller
  // that took the frame time itself as elapsed time would be far into its run at frameAt(0).
  void frameAt(int ms) { ticker->frame(milliseconds(1000 + ms)); }

  bool ticking = false;
  bool reduced = false;
  ManualTicker* ticker = nullptr;
  std::vector<AnimationStatus> statuses;
  ScopedConnection statusConnection;
};

TEST_F(AnimationControllerTest, ForwardRunsOverItsDurationFromTheFirstFrame) {
  auto controller = make({.duration = milliseconds(200)});
  controller->forward();
  EXPECT_TRUE(ticking);
  EXPECT_EQ(controller->status(), AnimationStatus::forward);
  frameAt(0);  // the first frame starts the clock
  EXPECT_EQ(controller->value(), 0);
  frameAt(50);
  EXPECT_DOUBLE_EQ(controller->value(), 0.25);
  // The value itself stays linear, 50 / 200 = 0.25; curved maps it through the curve without
  // changing it.
  EXPECT_NEAR(controller->curved(Curves::easeOutCubic()), 0.6003, 1e-4);
  frameAt(199);
  EXPECT_LT(controller->value(), 1);
  frameAt(200);
  EXPECT_EQ(controller->value(), 1);
  EXPECT_EQ(controller->status(), AnimationStatus::completed);
  EXPECT_FALSE(ticking);
  EXPECT_EQ(statuses, (std::vector{AnimationStatus::forward, AnimationStatus::completed}));
}

// The run lasts as long as the distance left requires: half the range at 280 ms for the whole
// gives 140 ms. Using the forward duration would give 210 ms, and the value at 70 ms would be
// about 0.33.
TEST_F(AnimationControllerTest, ReverseFromMidwayTakesItsShareOfTheReverseDuration) {
  auto controller = make({.duration = milliseconds(420), .reverseDuration = milliseconds(280), .value = 0.5});
  controller->reverse();
  frameAt(0);
  frameAt(70);  // half of 140 ms
  EXPECT_NEAR(controller->value(), 0.25, 1e-9);
  frameAt(140);
  EXPECT_EQ(controller->value(), 0);
  EXPECT_EQ(controller->status(), AnimationStatus::dismissed);
}

TEST_F(AnimationControllerTest, AnimateToFollowsItsCurve) {
  auto controller = make({.duration = milliseconds(100)});
  // The 200 ms passed here replace the 100 ms from the options; otherwise the run would already be
  // over at the frame at 100 ms. The curve shapes the way from 0 to 0.8, so that frame shows 0.8 ×
  // 0.87509, about 0.70.
  controller->animateTo(0.8, milliseconds(200), Curves::easeOutCubic());
  frameAt(0);
  frameAt(100);
  EXPECT_NEAR(controller->value(), 0.8 * 0.87509, 1e-4);
  frameAt(200);
  EXPECT_DOUBLE_EQ(controller->value(), 0.8);
  EXPECT_EQ(controller->status(), AnimationStatus::completed);
}

TEST_F(AnimationControllerTest, SpringOvershootsAnUnboundedValueAndSettles) {
  auto controller = make(AnimationController::unboundedOptions());
  controller->animateWith(SpringDescription::withDampingRatio(1, 420, 0.42), 1);
  frameAt(0);
  frameAt(169);  // near the first peak
  EXPECT_GT(controller->value(), 1.2);
  // Steps of 16 ms resemble a 60 Hz display. The limit of 1500 ms ends the loop if the spring
  // never settles, and the next check then fails instead of the test hanging.
  for (int ms = 170; ms <= 1500 && controller->isAnimating(); ms += 16) frameAt(ms);
  EXPECT_FALSE(controller->isAnimating());
  // Exact equality: when the spring counts as settled, the value is set to the target rather than
  // left a tiny distance away.
  EXPECT_EQ(controller->value(), 1);
  EXPECT_EQ(controller->status(), AnimationStatus::completed);
}

// Each run jumps straight to its end without starting the ticker. The value changes once per run,
// and the forward status is never reported. The end value picks the final status: 1 gives
// completed and 0 gives dismissed, even for a spring.
TEST_F(AnimationControllerTest, ReducedMotionSkipsTransitions) {
  reduced = true;
  auto controller = make({.duration = milliseconds(200)});
  int changes = 0;
  auto valueConnection = controller->onValue([&] { ++changes; });

  controller->forward();
  EXPECT_FALSE(ticking);
  EXPECT_EQ(controller->value(), 1);
  EXPECT_EQ(controller->status(), AnimationStatus::completed);

  controller->animateWith(SpringDescription::withDampingRatio(1, 420, 0.42), 0);
  EXPECT_EQ(controller->value(), 0);
  EXPECT_EQ(controller->status(), AnimationStatus::dismissed);
  EXPECT_FALSE(ticking);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(statuses, (std::vector{AnimationStatus::completed, AnimationStatus::dismissed}));
}

TEST_F(AnimationControllerTest, RepeatWithReverseGoesUpAndDownWithoutEnd) {
  auto controller = make({.duration = milliseconds(1400)});
  controller->repeat(std::nullopt, std::nullopt, true);
  frameAt(0);
  frameAt(700);
  EXPECT_NEAR(controller->value(), 0.5, 1e-9);
  // The position comes from elapsed time, not from a count of frames, so a frame may skip a
  // turning point. 2100 ms is 700 ms into the downward run that began at 1400 ms, and 3150 ms is
  // 350 ms into the third run, so 350 / 1400 = 0.25.
  frameAt(2100);  // halfway down the second run
  EXPECT_NEAR(controller->value(), 0.5, 1e-9);
  frameAt(2800 + 350);
  EXPECT_NEAR(controller->value(), 0.25, 1e-9);
  EXPECT_TRUE(ticking);
  controller->stop();
  EXPECT_FALSE(ticking);
}

TEST_F(AnimationControllerTest, ANewRunStartsFromTheValueShownNow) {
  auto controller = make({.duration = milliseconds(400)});
  controller->forward();
  frameAt(0);
  frameAt(200);
  ASSERT_DOUBLE_EQ(controller->value(), 0.5);
  controller->reverse();  // half the way back: 200 ms
  EXPECT_EQ(controller->status(), AnimationStatus::reverse);
  // The new run takes its own first frame as time zero, so the 100 ms since the last frame don't
  // count. At 400 ms it has used 100 of its 200 ms and has gone from 0.5 to 0.25.
  frameAt(300);
  frameAt(400);
  EXPECT_DOUBLE_EQ(controller->value(), 0.25);
  frameAt(500);
  EXPECT_EQ(controller->value(), 0);
  EXPECT_EQ(controller->status(), AnimationStatus::dismissed);
}

TEST_F(AnimationControllerTest, DestroyingARunningControllerStopsItsTicker) {
  auto controller = make({.duration = milliseconds(400)});
  controller->forward();
  // Asserted first, because a ticker that never ran would make the last check pass for no reason.
  ASSERT_TRUE(ticking);
  controller.reset();
  EXPECT_FALSE(ticking);
}

}  // namespace
}  // namespace zelvo::animation
