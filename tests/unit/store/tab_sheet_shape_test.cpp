#include "core/store/tab_sheet_shape.h"

#include <gtest/gtest.h>

namespace zelvo::store {
namespace {

TEST(TabSheetShape, OneTabIsSelectedWithoutChipsAndNineAndAHalfFreeOnEachSide) {
  const TabSheetShape shape = tabSheetShape(1, 0, 300, 10);
  EXPECT_TRUE(shape.chips.empty());
  EXPECT_EQ(shape.left, 0);
  EXPECT_EQ(shape.right, 300);
  EXPECT_EQ(shape.corner, 12);
  EXPECT_EQ(shape.leftFree, 9.5);
  EXPECT_EQ(shape.rightFree, 9.5);
  for (double radius : {shape.leftFlare, shape.rightFlare, shape.leftOuter, shape.rightOuter}) EXPECT_EQ(radius, 4.75);
  EXPECT_EQ(shape.sheetLeft, -9.5);
  EXPECT_EQ(shape.sheetRight, 309.5);
}

TEST(TabSheetShape, FlaresAndOuterCornersStopAtEightAndSixteen) {
  const TabSheetShape shape = tabSheetShape(4, 1, 400, 10);
  EXPECT_EQ(shape.tabWidth, 100);
  EXPECT_EQ(shape.left, 100);
  EXPECT_EQ(shape.leftFree, 109.5);
  EXPECT_EQ(shape.rightFree, 209.5);
  EXPECT_EQ(shape.leftFlare, 8);
  EXPECT_EQ(shape.rightOuter, 16);
  // Narrow tabs round their tops by half their width.
  EXPECT_EQ(tabSheetShape(4, 0, 80, 10).corner, 10);
  // The last tab: its right side meets the sheet's with nothing free.
  const TabSheetShape last = tabSheetShape(3, 2, 300, 10);
  EXPECT_EQ(last.right, 300);
  EXPECT_EQ(last.rightFree, 9.5);
  EXPECT_EQ(last.rightFlare, 4.75);
}

TEST(TabSheetShape, ChipsAreInsetBetweenTabsAndFadeWithTheirDistanceFromTheSelection) {
  const TabSheetShape rest = tabSheetShape(3, 0, 300, 10);
  ASSERT_EQ(rest.chips.size(), 2u);
  EXPECT_EQ(rest.chips[0].index, 1);
  EXPECT_EQ(rest.chips[0].left, 103);
  EXPECT_EQ(rest.chips[0].right, 197);
  EXPECT_EQ(rest.chips[1].left, 203);
  EXPECT_EQ(rest.chips[1].right, 300);  // the last tab's outer side is not inset
  EXPECT_EQ(tabSheetShape(3, 2, 300, 10).chips[0].left, 0);

  // The selection moving from tab 0 to tab 2: tab 1's chip fades out and back in.
  struct Step {
    double position;
    double weight;  // of tab 1, 0 for no chip
  } steps[] = {{0, 1}, {0.25, 0.75}, {0.5, 0.5}, {1, 0}, {1.5, 0.5}, {2, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.position);
    const TabSheetShape shape = tabSheetShape(3, step.position, 300, 10);
    double weight = 0;
    for (const TabChip& chip : shape.chips) {
      if (chip.index == 1) weight = chip.weight;
    }
    EXPECT_DOUBLE_EQ(weight, step.weight);
  }
}

TEST(TabSheetShape, NoTabsNoShape) {
  const TabSheetShape shape = tabSheetShape(0, 0, 300, 10);
  EXPECT_EQ(shape.tabWidth, 0);
  EXPECT_TRUE(shape.chips.empty());
}

TEST(PlanTabs, HeightFollowsTheTextScaleWithinItsBoundsAndSwapsStopUnderReducedMotion) {
  EXPECT_EQ(planTabHeight(1), 42);
  EXPECT_DOUBLE_EQ(planTabHeight(1.5), 13.5 * 1.5 * 1.3 + 20);
  EXPECT_EQ(planTabHeight(3), 64);
  EXPECT_EQ(swapOf(false), std::chrono::milliseconds(240));
  EXPECT_EQ(swapOf(true), std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace zelvo::store
