/*
 * Feeds pointer and wheel events to PictureTouch and reads back the touch messages it sends, as
 * fractions of the picture. Events bring their own time stamps, while delayed lifts wait on a
 * virtual clock, so the tests move the two separately. A hand-driven ticker stands in for the
 * screen's frames and shows when the touch echo is being animated. The cases run from clicks, long
 * presses and clamping to slots, wheel swipes, taps and the fading of an echo.
 */
#include "core/input/picture_touch.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo::input {
namespace {

using namespace std::chrono_literals;

// A ticker whose frames come when the test calls frame(). It reports its state through a flag
// owned by the fixture, because PictureTouch owns the ticker itself.
class EchoTestTicker final : public animation::Ticker {
 public:
  explicit EchoTestTicker(bool& running) : running_(running) {}
  void start(FrameCallback onFrame) override {
    running_ = true;
    onFrame_ = std::move(onFrame);
  }
  // The callback is kept after a stop, so the flag is what keeps later frames from reaching it.
  void stop() override { running_ = false; }
  void frame() {
    // Each frame passes a time of zero; the ageing of the marks has to come from the virtual clock
    // instead.
    if (running_ && onFrame_) onFrame_(0us);
  }

 private:
  // Refers to the fixture's tickerRunning, which must outlive the ticker.
  bool& running_;
  FrameCallback onFrame_;
};

class PictureTouchTest : public ::testing::Test {
 protected:
  // Uses at(), so a message that was not sent throws instead of reading past the end.
  std::string sentText(std::size_t index) const { return sent.at(index).toString(); }
  // "type x y t [pointer]" with the fractions to 4 places, for reading the tables.
  std::vector<std::string> sentLines() const {
    std::vector<std::string> lines;
    for (const auto& message : sent) {
      const auto& json = message.json();
      char line[160];
      std::snprintf(line, sizeof line, "%s %.4f %.4f %.1f", json["type"].get<std::string>().c_str(),
                    json["x"].get<double>(), json["y"].get<double>(), json["t"].get<double>());
      std::string text = line;
      if (json.contains("pointer_id")) text += " #" + std::to_string(json["pointer_id"].get<int>());
      lines.push_back(text);
    }
    return lines;
  }

  VirtualClock clock;
  std::vector<api::StreamInput> sent;
  bool tickerRunning = false;
  // Declared before touch because building touch assigns it. Placed after, its own initialiser
  // would set it back to null.
  EchoTestTicker* ticker = nullptr;
  int echoRepaints = 0;
  PictureTouch touch{[this](const api::StreamInput& message) { sent.push_back(message); }, clock,
                     [this] {
                       // Ownership passes to touch, and the raw pointer stays behind so that the
                       // tests can call frame(). It is valid as long as touch keeps its ticker.
                       auto made = std::make_unique<EchoTestTicker>(tickerRunning);
                       ticker = made.get();
                       return made;
                     }(),
                     [this] { ++echoRepaints; }};
  // Fractions in the expected messages come from these sizes: x 30 is 30 / 300 = 0.1 and y 60 is
  // 60 / 600 = 0.1.
  const SurfaceSize surface{300, 600};
};

// The messages have no pointer_id, as multi-touch is off by default.
TEST_F(PictureTouchTest, AClickIsATouchAtFractionsOfThePicture) {
  touch.pointerDown(0, {150, 300}, surface, 1000ms, false);
  EXPECT_TRUE(touch.pointerUp(0, {150, 300}, surface, 1080ms)) << "a tap";
  EXPECT_EQ(sentText(0), R"({"type":"touch_down","x":0.5,"y":0.5,"t":1000.0})");
  EXPECT_EQ(sentText(1), R"({"type":"touch_up","x":0.5,"y":0.5,"t":1080.0})");
}

TEST_F(PictureTouchTest, ALongPressIsHeldUntil650MsAfterItsPress) {
  touch.pointerDown(0, {30, 60}, surface, 1000ms, true);
  EXPECT_FALSE(touch.pointerUp(0, {30, 60}, surface, 1100ms)) << "a long press is no tap";
  EXPECT_EQ(sent.size(), 1u);
  // The press had lasted 100 ms at its up, so 650 - 100 = 550 ms remain, counted on the clock.
  // After 549 nothing has gone out; one more sends the up, stamped 1000 + 650 = 1650.
  clock.advance(549ms);
  EXPECT_EQ(sent.size(), 1u);
  clock.advance(1ms);
  EXPECT_EQ(sentLines(),
            (std::vector<std::string>{"touch_down 0.1000 0.1000 1000.0", "touch_up 0.1000 0.1000 1650.0"}));
  EXPECT_EQ(touch.pendingReleases(), 0u);

  // Held past the hold: the up goes at once.
  sent.clear();
  // Here the press lasted 800 ms, more than the hold, so the up keeps its own stamp and needs no
  // clock advance.
  touch.pointerDown(0, {30, 60}, surface, 5000ms, true);
  touch.pointerUp(0, {30, 60}, surface, 5800ms);
  EXPECT_EQ(sentLines(),
            (std::vector<std::string>{"touch_down 0.1000 0.1000 5000.0", "touch_up 0.1000 0.1000 5800.0"}));
}

TEST_F(PictureTouchTest, ClosingDuringAHoldSendsNoUp) {
  touch.pointerDown(0, {30, 60}, surface, 1000ms, true);
  touch.pointerUp(0, {30, 60}, surface, 1100ms);
  touch.close();
  // A full second passes the end of the hold, so a release that survived close() would have been
  // sent by now.
  clock.advance(1s);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(touch.pendingReleases(), 0u);
}

TEST_F(PictureTouchTest, ACancelledLongPressLiftsAtOnceWithTheLastTime) {
  touch.pointerDown(0, {30, 60}, surface, 1000ms, true);
  clock.advance(40ms);
  // A cancel carries no stamp, so the time is worked out as 1000 + 40 = 1040. The 650 ms hold does
  // not apply to it.
  touch.pointerCancel(0, {30, 60}, surface);
  EXPECT_EQ(sentLines().back(), "touch_up 0.1000 0.1000 1040.0") << "untimed: the last stamp and the time since";
}

// Moves are compared after clamping, so two different points outside the picture can count as the
// same place. The moves stamped 2 and 4 are missing below for that reason.
TEST_F(PictureTouchTest, PositionsAreClampedAndRepeatedMovesNotSent) {
  touch.pointerDown(0, {300, 0}, surface, 1ms, false);
  touch.pointerMove(0, {320, -5}, surface, 2ms);   // outside: clamped to the same corner as the down
  touch.pointerMove(0, {400, 100}, surface, 3ms);  // along the right edge, outside
  touch.pointerMove(0, {500, 100}, surface, 4ms);  // same fractions again
  touch.pointerMove(0, {150, 100}, surface, 5ms);
  touch.pointerUp(0, {-10, 700}, surface, 6ms);
  EXPECT_EQ(sentLines(), (std::vector<std::string>{
                             "touch_down 1.0000 0.0000 1.0",
                             "touch_move 1.0000 0.1667 3.0",
                             "touch_move 0.5000 0.1667 5.0",
                             "touch_up 0.0000 1.0000 6.0",
                         }));
}

// The slot is not the pointer's number: pointers 5 and 6 become slots 0 and 1 in order of arrival.
TEST_F(PictureTouchTest, MultiTouchFingersCarryTheirSlots) {
  touch.setMultiTouch(true);
  touch.pointerDown(5, {0, 0}, surface, 1ms, false);
  touch.pointerDown(6, {300, 600}, surface, 2ms, false);
  touch.pointerMove(6, {300, 600}, surface, 3ms);  // the same place as its down: not sent
  touch.pointerUp(5, {0, 0}, surface, 4ms);
  EXPECT_EQ(sentLines(), (std::vector<std::string>{"touch_down 0.0000 0.0000 1.0 #0", "touch_down 1.0000 1.0000 2.0 #1",
                                                   "touch_up 0.0000 0.0000 4.0 #0"}));
}

TEST_F(PictureTouchTest, AZeroSizedSurfaceSendsNothing) {
  for (const SurfaceSize size : {SurfaceSize{0, 600}, SurfaceSize{300, 0}}) {
    touch.pointerDown(0, {1, 1}, size, 1ms, false);
    touch.pointerUp(0, {1, 1}, size, 2ms);
    touch.wheel(40, {1, 1}, size, 3ms);
    // Longer than the 90 ms after which a wheel swipe lifts, so a delayed up would show here as
    // well.
    clock.advance(100ms);
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(PictureTouchTest, AWheelNotchSwipesAVirtualFinger) {
  touch.wheel(40, {150, 300}, surface, 1000ms);
  // The notch moves the finger from y 300 to 300 - 40 = 260, and the lift is due 90 ms later. At
  // 89 ms there are still just the down and the move.
  clock.advance(89ms);
  EXPECT_EQ(sent.size(), 2u);
  clock.advance(1ms);
  EXPECT_EQ(sentLines(), (std::vector<std::string>{"touch_down 0.5000 0.5000 1000.0", "touch_move 0.5000 0.4333 1000.0",
                                                   "touch_up 0.5000 0.4333 1090.0"}));
  // The lines above round to four places; this compares the full value.
  EXPECT_DOUBLE_EQ(sent[1].json()["y"].get<double>(), 260.0 / 600.0);
  EXPECT_EQ(touch.echoes()->marks().size(), 0u) << "the wheel's finger draws no echo";
}

// From y 100 the notches lead to 60, 20 and then -20, which the margin holds at 8, or 8 / 600 =
// 0.0133. Reaching a margin lifts the finger at once instead of waiting 90 ms.
TEST_F(PictureTouchTest, WheelNotchesContinueOneSwipeUntilAMarginEndsIt) {
  touch.wheel(40, {150, 100}, surface, 1000ms);
  clock.advance(50ms);
  touch.wheel(40, {150, 100}, surface, 1050ms);  // the same swipe: no second down
  touch.wheel(40, {150, 100}, surface, 1060ms);  // would pass y 8: stops there and lifts at once
  EXPECT_EQ(sentLines(), (std::vector<std::string>{
                             "touch_down 0.5000 0.1667 1000.0",
                             "touch_move 0.5000 0.1000 1000.0",
                             "touch_move 0.5000 0.0333 1050.0",
                             "touch_move 0.5000 0.0133 1060.0",
                             "touch_up 0.5000 0.0133 1060.0",
                         }));
  // The lift timer of the ended swipe must not send a second up.
  clock.advance(1s);
  EXPECT_EQ(sent.size(), 5u);

  // Upwards, a new swipe stops at height − 8; a surface no taller than 16 takes no wheel.
  sent.clear();
  // 550 + 100 = 650 lies beyond 600 - 8 = 592, so down, move and up all go out in this one call.
  touch.wheel(-100, {150, 550}, surface, 2000ms);
  EXPECT_EQ(sentLines().back(), "touch_up 0.5000 0.9867 2000.0");
  // Two margins of 8 leave no room in a height of 16, and a delta of 0 starts no swipe, so the
  // count stays at 3.
  touch.wheel(40, {1, 1}, SurfaceSize{300, 16}, 3000ms);
  touch.wheel(0, {1, 1}, surface, 3000ms);
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(PictureTouchTest, TheTapCandidate) {
  struct Case {
    const char* name;
    bool longPress;
    SurfacePoint moveTo;
    SurfacePoint upAt;
    int upMs;
    bool tap;
  };
  // The limits are under 500 ms and at most 18 in a straight line: 13 across and 13 down is about
  // 18.4, too far. Moving 30 away spoils the tap even if the finger returns.
  const Case cases[] = {
      {"quick and still", false, {100, 100}, {100, 100}, 499, true},
      {"too slow", false, {100, 100}, {100, 100}, 500, false},
      {"up 18 away", false, {100, 100}, {118, 100}, 100, true},
      {"up farther than 18", false, {100, 100}, {113, 113}, 100, false},
      {"moved away and back", false, {130, 100}, {100, 100}, 100, false},
      {"a long press", true, {100, 100}, {100, 100}, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row keeps one row's candidate from reaching the next.
    PictureTouch fresh([](const api::StreamInput&) {}, clock);
    fresh.pointerDown(1, {100, 100}, surface, 1000ms, c.longPress);
    fresh.pointerMove(1, c.moveTo, surface, 1001ms);
    EXPECT_EQ(fresh.pointerUp(1, c.upAt, surface, 1000ms + std::chrono::milliseconds(c.upMs)), c.tap);
  }

  // A second finger soon after the first does not take the candidate over.
  PictureTouch two([](const api::StreamInput&) {}, clock);
  two.pointerDown(1, {100, 100}, surface, 1000ms, false);
  two.pointerDown(2, {200, 200}, surface, 1200ms, false);
  // The second finger was quick and still, 50 ms in one place, and yet is no tap; the first keeps
  // the candidate.
  EXPECT_FALSE(two.pointerUp(2, {200, 200}, surface, 1250ms));
  EXPECT_TRUE(two.pointerUp(1, {100, 100}, surface, 1300ms));
}

TEST_F(PictureTouchTest, TheEchoTicksWhileMarksLiveAndStopsWhenIdle) {
  touch.pointerDown(0, {30, 60}, surface, 1ms, false);
  EXPECT_TRUE(tickerRunning);
  ASSERT_EQ(touch.echoes()->marks().size(), 1u);
  EXPECT_TRUE(touch.echoes()->predictor().active());
  EXPECT_EQ(echoShapes(touch.echoes()->marks(), touch.echoes()->echoTime()),
            (std::vector<EchoShape>{{{30, 60}, 9, 0.5, 0.22}}));

  // One second is more than a released mark lives, so the frame proves that age does not remove a
  // held one.
  clock.advance(1s);
  ticker->frame();
  EXPECT_TRUE(tickerRunning) << "a held finger's mark stays";
  touch.pointerMove(0, {40, 70}, surface, 2ms);
  touch.pointerUp(0, {40, 70}, surface, 3ms);
  EXPECT_FALSE(touch.echoes()->predictor().active());
  const auto released = touch.echoes()->marks();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_FALSE(released[0].down);
  EXPECT_EQ(released[0].position, (SurfacePoint{40, 70}));

  clock.advance(210ms);
  // No frame has run since the release, so echoTime() still stands at that moment and 210 ms are
  // added by hand. Half of the 420 ms life eases to 1 - 0.5³ = 0.875, which gives a radius of 9 +
  // 22 × 0.875 = 28.25.
  const auto half = echoShapes(released, touch.echoes()->echoTime() + 210ms);
  EXPECT_NEAR(half[0].ringRadius, 9 + 22 * 0.875, 1e-9) << "eased out";
  EXPECT_NEAR(half[0].dotOpacity, 0.22 * 0.125, 1e-9);
  ticker->frame();
  EXPECT_TRUE(tickerRunning);
  clock.advance(210ms);
  // Counted just before the final frame, so that the check below sees that frame's repaint alone.
  const int repaints = echoRepaints;
  ticker->frame();
  EXPECT_TRUE(touch.echoes()->marks().empty());
  EXPECT_FALSE(tickerRunning);
  EXPECT_EQ(echoRepaints, repaints + 1) << "one last repaint clears the ring";
}

}  // namespace
}  // namespace zelvo::input
