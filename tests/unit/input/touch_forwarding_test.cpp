/*
 * Runs sequences of finger events through TouchForwarding and checks the step each call returns,
 * if it returns one. Most sequences are written as rows of short operations, which runForwarding
 * plays in order on one object and compares as text. They follow how single-touch and multi-touch
 * gestures begin, end and change mode. The remaining tests cover the limit of ten slots and the
 * time a long press must still be held.
 */
#include "core/input/touch_forwarding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::input {
namespace {

using namespace std::chrono_literals;

// One call on TouchForwarding and what it must give, written short: "down 1,2 #0 @5" or "-" for nothing.
struct ForwardingOp {
  // longDown is a down with the long-press flag set; the two multi kinds switch the mode and use
  // none of the other fields.
  enum Kind { down, longDown, move, up, multiOn, multiOff } kind;
  int pointer = 0;
  double x = 0;
  double y = 0;
  int ms = 0;
  // Rows that must give nothing leave this out, so a missing text in a table is itself an
  // expectation.
  const char* expected = "-";
};

std::string forwardingText(const std::optional<TouchStep>& step) {
  if (!step) return "-";
  const char* type = step->type == TouchType::down ? "down" : step->type == TouchType::move ? "move" : "up";
  // Coordinates are cut to whole numbers, so rows should use whole values; a fraction would be
  // lost in the comparison.
  std::string text = std::string(type) + " " + std::to_string(static_cast<int>(step->position.x)) + "," +
                     std::to_string(static_cast<int>(step->position.y));
  // Slot and stamp are printed when present, so a slot that appears in single-touch mode fails the
  // row.
  if (step->slot) text += " #" + std::to_string(*step->slot);
  if (step->stamp)
    text += " @" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*step->stamp).count());
  return text;
}

void runForwarding(TouchForwarding& touch, const std::vector<ForwardingOp>& ops) {
  int index = 0;
  for (const auto& op : ops) {
    // Mode switches count as steps too, so the number matches the row's place in its table,
    // starting from 0.
    SCOPED_TRACE("step " + std::to_string(index++));
    const SurfacePoint at{op.x, op.y};
    const EventStamp stamp = std::chrono::milliseconds(op.ms);
    std::optional<TouchStep> step;
    switch (op.kind) {
      case ForwardingOp::down:
        step = touch.down(op.pointer, at, stamp);
        break;
      case ForwardingOp::longDown:
        step = touch.down(op.pointer, at, stamp, true);
        break;
      case ForwardingOp::move:
        step = touch.move(op.pointer, at, stamp);
        break;
      case ForwardingOp::up:
        step = touch.up(op.pointer, at, stamp);
        break;
      case ForwardingOp::multiOn:
      case ForwardingOp::multiOff:
        touch.setMultiTouch(op.kind == ForwardingOp::multiOn);
        // Setting the mode returns no step, so the comparison below is skipped for these rows.
        continue;
    }
    EXPECT_EQ(forwardingText(step), op.expected);
  }
}

TEST(TouchForwarding, GesturesBecomeFingers) {
  using O = ForwardingOp;
  struct Case {
    const char* name;
    std::vector<O> ops;
  };
  // In the second case the down of pointer 2 at time 3 returns an up at 15,15, the last place of
  // pointer 1, with the new event's stamp. After that the gesture is dead: even pointer 3, which
  // arrives later, must lift before the down at time 9 counts. Turning multi-touch off midway also
  // ends a gesture, but without ups, while turning it on leaves the running finger without a slot
  // until the next gesture.
  const std::vector<Case> cases = {
      {"one finger: down, move, up without slots",
       {{O::down, 4, 10, 20, 1, "down 10,20 @1"},
        {O::move, 4, 11, 22, 2, "move 11,22 @2"},
        {O::up, 4, 12, 23, 3, "up 12,23 @3"}}},
      {"a second finger lifts the first at its last position; nothing more until all are up",
       {{O::down, 1, 10, 10, 1, "down 10,10 @1"},
        {O::move, 1, 15, 15, 2, "move 15,15 @2"},
        {O::down, 2, 50, 50, 3, "up 15,15 @3"},
        {O::move, 1, 20, 20, 4},
        {O::move, 2, 60, 60, 4},
        {O::up, 1, 20, 20, 5},
        {O::down, 3, 0, 0, 6},
        {O::up, 2, 60, 60, 7},
        {O::up, 3, 0, 0, 8},
        {O::down, 1, 5, 5, 9, "down 5,5 @9"}}},
      {"multi-touch: smallest free slot, reused after its finger lifts",
       {{O::multiOn},
        {O::down, 7, 1, 1, 1, "down 1,1 #0 @1"},
        {O::down, 8, 2, 2, 2, "down 2,2 #1 @2"},
        {O::down, 9, 3, 3, 3, "down 3,3 #2 @3"},
        {O::move, 8, 4, 4, 4, "move 4,4 #1 @4"},
        {O::up, 7, 1, 1, 5, "up 1,1 #0 @5"},
        {O::down, 10, 6, 6, 6, "down 6,6 #0 @6"},
        {O::move, 42, 0, 0, 7}}},
      {"multi-touch turned off mid-gesture: that gesture sends nothing more, no ups either",
       {{O::multiOn},
        {O::down, 1, 1, 1, 1, "down 1,1 #0 @1"},
        {O::down, 2, 2, 2, 2, "down 2,2 #1 @2"},
        {O::multiOff},
        {O::move, 1, 3, 3, 3},
        {O::down, 3, 4, 4, 4},
        {O::up, 1, 3, 3, 5},
        {O::up, 2, 2, 2, 6},
        {O::up, 3, 4, 4, 7},
        {O::down, 1, 9, 9, 8, "down 9,9 @8"}}},
      {"multi-touch turned on mid-gesture waits for the next gesture",
       {{O::down, 1, 1, 1, 1, "down 1,1 @1"},
        {O::multiOn},
        {O::move, 1, 2, 2, 2, "move 2,2 @2"},
        {O::up, 1, 2, 2, 3, "up 2,2 @3"},
        {O::down, 1, 3, 3, 4, "down 3,3 #0 @4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no fingers down and multi-touch off, which the cases without a switch
    // rely on.
    TouchForwarding touch;
    runForwarding(touch, c.ops);
  }
}

// Ten fingers take slots 0 to 9. A finger beyond that gets no slot, and its moves and its up give
// nothing either.
TEST(TouchForwarding, TheEleventhFingerIsIgnoredUntilItLifts) {
  TouchForwarding touch;
  touch.setMultiTouch(true);
  for (int pointer = 0; pointer < 10; ++pointer) {
    auto step = touch.down(pointer, {}, 1ms);
    ASSERT_TRUE(step);
    // Slots are handed out from the smallest, so here they happen to equal the pointer numbers.
    EXPECT_EQ(step->slot, pointer);
  }
  EXPECT_FALSE(touch.down(10, {}, 2ms));
  EXPECT_FALSE(touch.move(10, {1, 1}, 3ms));
  EXPECT_FALSE(touch.up(10, {1, 1}, 4ms));
  // Lifting pointer 3 frees slot 3, and pointer 11 then receives it; the slot follows what is
  // free, not the pointer's number.
  EXPECT_EQ(touch.up(3, {}, 5ms)->slot, 3);
  EXPECT_EQ(touch.down(11, {}, 6ms)->slot, 3) << "a free slot again";
}

// The wait is what remains of 650 ms after the press: from 1000 to 1100 that is 650 - 100 = 550.
// It is 0 once the hold has passed, and for an ordinary press.
TEST(TouchForwarding, HoldForKeepsALongPressDownUntil650MsAfterItsPress) {
  struct Case {
    bool longPress;
    int downMs;
    int upMs;
    std::chrono::milliseconds wait;
  };
  const Case cases[] = {
      {true, 1000, 1100, 550ms},  // a quick right click
      {true, 1000, 1650, 0ms},    // exactly at the hold
      {true, 1000, 1800, 0ms},    // held longer than the hold
      {false, 1000, 1100, 0ms},   // an ordinary press
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.upMs - c.downMs) + " ms, long " + std::to_string(c.longPress));
    TouchForwarding touch;
    touch.down(0, {}, std::chrono::milliseconds(c.downMs), c.longPress);
    EXPECT_EQ(touch.holdFor(0, std::chrono::milliseconds(c.upMs)), c.wait);
    // The first question uses up the hold, so the same question with the same time now gets 0.
    EXPECT_EQ(touch.holdFor(0, std::chrono::milliseconds(c.upMs)), 0ms) << "asked once";
  }
}

}  // namespace
}  // namespace zelvo::input
