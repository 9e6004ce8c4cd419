/*
 * Checks when an offer's emblem moves and what pose it takes, with time moved by hand. The first
 * two tests call plain functions for the first delay and for the pose at a given progress. The
 * others build a motion on a fixture that supplies the clock, the frames and the reduced-motion
 * setting. A timer on the clock starts a play, frames carry it to its end, and the end sets the
 * next timer. Tests therefore move the clock first and hand out the frame after it.
 */
#include "core/store/offer_emblem_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/util/virtual_clock.h"

namespace zelvo::store {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The delay is 700 ms plus 180 ms times the sum of the code units modulo 7. For "a", 97 % 7 = 6
// gives 700 + 1080 = 1780 ms; an empty id sums to 0 and gets the bare 700 ms.
TEST(OfferEmblemFirstDelay, CountsTheIdsUtf16CodeUnits) {
  struct Case {
    const char* id;
    int ms;
  } cases[] = {
      {"", 700},           {"a", 1780},  // 97 leaves 6
      {"g", 1600},                       // 103 leaves 5
      {"\u00e9", 1060},                  // one code unit 233 (its two UTF-8 bytes would leave 0)
      {"\U0001F600", 700},               // two surrogates 0xD83D + 0xDE00 leave 0 (the code point alone would leave 6)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(offerEmblemFirstDelay(c.id), milliseconds(c.ms));
  }
}

TEST(OfferEmblemPose, StillAtTheEndsAndMovingBetween) {
  const double pi = std::numbers::pi;
  for (const char* kind : {"new_user", "limited", "promo", "bonus", "other"}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(offerEmblemPose(kind, 0).still());
    EXPECT_TRUE(offerEmblemPose(kind, 1).still());
  }
  const EmblemPose hop = offerEmblemPose("new_user", 0.5);
  EXPECT_DOUBLE_EQ(hop.lift, 2.5);
  // The sine of a multiple of pi is not exactly zero in doubles, hence a tolerance here.
  EXPECT_NEAR(hop.angle, 0, 1e-12);
  EXPECT_TRUE(hop.aboutBottom);
  const EmblemPose wobble = offerEmblemPose("new_user", 0.125);
  EXPECT_DOUBLE_EQ(wobble.lift, 2.5 * std::sin(pi / 8));
  // The swing fades as the play goes on: at 0.125 the factor is 1 - 0.125 = 0.875, so the angle is
  // 0.875 * 0.16 = 0.14.
  EXPECT_DOUBLE_EQ(wobble.angle, 0.875 * 0.16);

  const EmblemPose ring = offerEmblemPose("limited", 0.5);
  EXPECT_EQ(ring.lift, 0);
  EXPECT_NEAR(ring.angle, 0, 1e-12);
  EXPECT_FALSE(ring.aboutBottom);
  EXPECT_DOUBLE_EQ(offerEmblemPose("limited", 1.0 / 24).angle, 23.0 / 24 * 0.2);
  EXPECT_TRUE(offerEmblemPose("promo", 0.5).still());
}

// Frames on the test's word.
class StepTicker final : public animation::Ticker {
 public:
  // The slot belongs to the fixture and must outlive the ticker, whose destructor still writes to
  // it.
  explicit StepTicker(animation::Ticker::FrameCallback* slot) : slot_(slot) {}
  ~StepTicker() override { stop(); }
  void start(FrameCallback onFrame) override { *slot_ = std::move(onFrame); }
  // An empty slot is how the tests see that no play is running.
  void stop() override { *slot_ = nullptr; }

 private:
  animation::Ticker::FrameCallback* slot_;
};

class OfferEmblemMotionTest : public testing::Test {
 protected:
  // Both callbacks hold the fixture, so the motion has to be gone before the fixture is. The
  // setting is read at the time of the call, which lets a test flip it on a motion that already
  // exists.
  std::unique_ptr<OfferEmblemMotion> make(const char* kind, const char* id = "a") {
    return std::make_unique<OfferEmblemMotion>(
        clock, kind, id, [this] { return std::make_unique<StepTicker>(&frame); }, [this] { return reduced; });
  }
  // Moves the clock and gives the running play one frame at the new time.
  void advance(milliseconds by) {
    // The clock goes first: a timer due at the new time fires here and can fill the slot, so a
    // play that starts in this step gets its first frame in the same call.
    clock.advance(by);
    frameTime += by;
    if (frame) frame(frameTime);
  }

  VirtualClock clock;
  animation::Ticker::FrameCallback frame;
  // Starts away from zero, so progress has to be counted from a play's first frame and not from
  // the frame time itself.
  microseconds frameTime{1'000'000};
  bool reduced = false;
};

TEST_F(OfferEmblemMotionTest, StillKindsStartNoTimer) {
  // An unknown or empty kind counts as still, just like promo and bonus.
  for (const char* kind : {"promo", "bonus", "spring_sale", ""}) {
    SCOPED_TRACE(kind);
    auto motion = make(kind);
    EXPECT_FALSE(motion->timerPending());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(std::chrono::seconds(30));
    EXPECT_FALSE(motion->hasAnimation());
  }
}

TEST_F(OfferEmblemMotionTest, PlaysFirstByTheIdThenEveryFiveSecondsAfterThePlayEnds) {
  auto motion = make("limited", "a");  // first play after 1780 ms
  EXPECT_TRUE(motion->timerPending());
  advance(milliseconds(1779));
  EXPECT_FALSE(motion->hasAnimation());
  advance(milliseconds(1));
  ASSERT_TRUE(motion->hasAnimation());
  ASSERT_TRUE(frame);
  frame(frameTime);  // the play's clock starts at its first frame
  EXPECT_FALSE(motion->timerPending());
  // A play of this kind lasts 900 ms, so 450 ms in is progress 0.5 and the next 450 ms finish it.
  advance(milliseconds(450));
  EXPECT_TRUE(motion->moving());
  EXPECT_DOUBLE_EQ(motion->value(), 0.5);
  advance(milliseconds(450));
  // Over: back at rest, and the next play 5 s from now.
  EXPECT_EQ(motion->value(), 0);
  EXPECT_FALSE(motion->moving());
  EXPECT_TRUE(motion->timerPending());
  advance(milliseconds(4999));
  EXPECT_FALSE(frame);
  advance(milliseconds(1));
  EXPECT_TRUE(frame);
  frame(frameTime);
  advance(milliseconds(100));
  EXPECT_TRUE(motion->moving());
}

TEST_F(OfferEmblemMotionTest, ReducedMotionFromTheStartKeepsTheScheduleWithoutPlaying) {
  reduced = true;
  auto motion = make("new_user", "");  // first at 700 ms
  advance(milliseconds(700));
  EXPECT_FALSE(motion->hasAnimation());
  EXPECT_TRUE(motion->timerPending());
  // Switched back on: the next turn of the schedule plays.
  reduced = false;
  advance(milliseconds(5000));
  ASSERT_TRUE(frame);
  frame(frameTime);
  advance(milliseconds(300));
  EXPECT_TRUE(motion->moving());
}

TEST_F(OfferEmblemMotionTest, ReducedMotionSwitchedOnDuringAPlayEndsTheChain) {
  auto motion = make("limited", "");
  int changes = 0;
  auto watch = motion->onValue([&] { ++changes; });
  advance(milliseconds(700));
  frame(frameTime);
  advance(milliseconds(300));
  ASSERT_TRUE(motion->moving());
  reduced = true;
  motion->settingsChanged();
  EXPECT_EQ(motion->value(), 0);
  EXPECT_FALSE(frame);
  EXPECT_FALSE(motion->timerPending());
  EXPECT_GT(changes, 0);
  reduced = false;
  // Turning the setting off again does not revive the chain: the cut play set no timer, so a whole
  // minute passes without a frame.
  clock.advance(std::chrono::seconds(60));
  EXPECT_FALSE(frame);
  EXPECT_EQ(motion->value(), 0);
}

TEST_F(OfferEmblemMotionTest, ReducedMotionBetweenPlaysLeavesTheScheduleRunning) {
  auto motion = make("limited", "");
  advance(milliseconds(700));
  frame(frameTime);
  advance(milliseconds(900));
  ASSERT_FALSE(frame);
  reduced = true;
  motion->settingsChanged();
  EXPECT_TRUE(motion->timerPending());
  // A turn that falls due under reduced motion is used up without a play, but it still sets the
  // next timer 5 s on.
  advance(milliseconds(5000));  // skipped, and the next one scheduled
  EXPECT_FALSE(frame);
  EXPECT_TRUE(motion->timerPending());
  reduced = false;
  motion->settingsChanged();
  advance(milliseconds(5000));
  EXPECT_TRUE(frame);
}

TEST_F(OfferEmblemMotionTest, GoingAwayCancelsTheTimerAndThePlay) {
  auto waiting = make("limited", "");
  EXPECT_EQ(clock.pendingTimers(), 1u);
  waiting.reset();
  EXPECT_EQ(clock.pendingTimers(), 0u);

  auto playing = make("new_user", "");
  advance(milliseconds(700));
  ASSERT_TRUE(frame);
  playing.reset();
  // Destroying the motion destroys its ticker, whose destructor empties the slot.
  EXPECT_FALSE(frame);
  clock.advance(std::chrono::seconds(10));
}

}  // namespace
}  // namespace zelvo::store
