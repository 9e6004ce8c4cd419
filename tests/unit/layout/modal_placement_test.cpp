/*
 * Checks the boxes of sheets, desktop modals and toasts, and the motion and gestures that go with
 * them. For sheets and modals a limits function first decides whether the window is filled, and a
 * box function then centres the result using the content height. The cases sit on both sides of
 * each threshold, so moving a constant by one shows up here.
 */
#include "core/layout/modal_placement.h"

#include <gtest/gtest.h>

namespace zelvo::layout {
namespace {

TEST(ModalPlacementTest, SheetFillsSmallWindowsElseSitsInACappedCentredCard) {
  struct Case {
    Size window;
    double content;
    bool fills;
    Rect box;
  };
  // In a window that is filled, the sheet still keeps its content's height and is centred, (359 -
  // 200) / 2 = 79.5; only content taller than the window is cut to it.
  const Case cases[] = {
      // Narrower than 568: across the whole width, no margin.
      {{567, 800}, 300, true, {0, 250, 567, 300}},
      // 568 wide: at most 520 wide with 24 on each side (568 - 48 = 520).
      {{568, 800}, 300, false, {24, 250, 520, 300}},
      {{1200, 800}, 300, false, {340, 250, 520, 300}},
      // Any window lower than 360 fills, whatever its width.
      {{1400, 359}, 200, true, {0, 79.5, 1400, 200}},
      {{1400, 359}, 900, true, {0, 0, 1400, 359}},
      // Tall content stops at 84 % of the window height.
      {{1000, 800}, 2000, false, {240, 64, 520, 672}},
      {{600, 360}, 2000, false, {40, 28.8, 520, 302.4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height << " content " << c.content);
    EXPECT_EQ(sheetLimits(c.window).fills, c.fills);
    const Rect box = sheetBox(c.window, c.content);
    EXPECT_DOUBLE_EQ(box.x, c.box.x);
    EXPECT_DOUBLE_EQ(box.y, c.box.y);
    EXPECT_DOUBLE_EQ(box.width, c.box.width);
    EXPECT_DOUBLE_EQ(box.height, c.box.height);
  }
}

TEST(ModalPlacementTest, DesktopModalFrame) {
  struct Case {
    Size window;
    bool fitHeight;
    double maxWidth;
    double content;
    bool fills;
    double width;
    double height;
  };
  // The fill threshold is the maximum width plus 56: 936 for 880, and 596 for 540. Above it the
  // width is 72 % of the window up to the maximum, and the height 86 % up to 660, so 1000 x 700
  // gives 720 x 602.
  const Case cases[] = {
      {{935, 800}, false, 880, 0, true, 935, 800},
      {{936, 800}, false, 880, 0, false, 673.92, 660},
      {{1400, 615}, false, 880, 0, true, 1400, 615},
      {{1400, 900}, false, 880, 0, false, 880, 660},
      {{1000, 700}, false, 880, 0, false, 720, 602},
      // A smaller maximum width moves the fill threshold with it.
      {{600, 700}, false, 540, 0, false, 432, 602},
      {{595, 700}, false, 540, 0, true, 595, 700},
      // Fitting its content: short content gives a short modal, long content stops at the limit.
      {{1400, 900}, true, 880, 240, false, 880, 240},
      {{1400, 900}, true, 880, 5000, false, 880, 660},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height << " fit " << c.fitHeight);
    EXPECT_EQ(modalFrame(c.window, c.fitHeight, c.maxWidth).fills, c.fills);
    // Content counts only when fitHeight is set; the other cases pass 0 and still get the full
    // height.
    const Rect box = modalBox(c.window, c.fitHeight, c.maxWidth, c.content);
    EXPECT_DOUBLE_EQ(box.width, c.width);
    EXPECT_DOUBLE_EQ(box.height, c.height);
    EXPECT_DOUBLE_EQ(box.x, (c.window.width - c.width) / 2);
    EXPECT_DOUBLE_EQ(box.y, (c.window.height - c.height) / 2);
  }
}

TEST(ModalPlacementTest, TransitionsAndGestures) {
  EXPECT_DOUBLE_EQ(modalScale(0), 0.97);
  EXPECT_DOUBLE_EQ(modalScale(1), 1.0);
  // A linear change from 0.97 to 1 would give exactly 0.985 here.
  EXPECT_GT(modalScale(0.5), 0.985) << "eased out: most of the way at half time";

  EXPECT_DOUBLE_EQ(toastSlide(0, 80), 20) << "a quarter of its height below its place";
  EXPECT_DOUBLE_EQ(toastSlide(1, 80), 0);
  EXPECT_DOUBLE_EQ(toastOpacity(0.5), 0.5) << "linear";

  const Rect toast = toastRect({800, 600}, 48);
  // The toast keeps 16 at each side and 24 below: 800 - 32 = 768 and 600 - 24 - 48 = 528. A
  // keyboard of 300 lifts it by its whole height, to 228.
  EXPECT_EQ(toast, (Rect{16, 528, 768, 48}));
  EXPECT_EQ(toastRect({800, 600}, 48, 300).y, 228) << "24 above an on-screen keyboard";

  // At rest the distance decides: 160 of 400 is 40 % and dismisses, 150 is 37.5 % and does not. A
  // fling must have the same sign as the offset to dismiss a short drag.
  EXPECT_TRUE(toastSwipeDismisses(160, 400, 0));
  EXPECT_FALSE(toastSwipeDismisses(150, 400, 0));
  EXPECT_TRUE(toastSwipeDismisses(-30, 400, -900)) << "a fast fling";
  EXPECT_FALSE(toastSwipeDismisses(-30, 400, 900)) << "flung back the other way";

  // The speed must be above 300, not equal to it, and positive; a fast upward fling does not
  // count.
  EXPECT_TRUE(sheetFrameFlungDown(301));
  EXPECT_FALSE(sheetFrameFlungDown(300));
  EXPECT_FALSE(sheetFrameFlungDown(-900));
}

}  // namespace
}  // namespace zelvo::layout
