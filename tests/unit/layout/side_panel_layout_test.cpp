#include "core/layout/side_panel_layout.h"

#include <gtest/gtest.h>

namespace zelvo::layout {
namespace {

TEST(SidePanelLayoutTest, NarrowWindowsAreCoveredWholeElseThePanelStandsAtItsEdge) {
  struct Case {
    double window, inset, width;
    bool left;
    SidePanelSpan expected;
  };
  const Case cases[] = {
      {599, 0, 480, false, {0, 599, true}},       // a right panel fills a window below 600
      {600, 0, 480, false, {120, 480, false}},    // and lies against the right edge from 600
      {1280, 0, 480, false, {800, 480, false}},
      {803, 264, 420, true, {0, 803, true}},      // the notifications panel covers windows below 804
      {804, 264, 420, true, {264, 420, false}},   // and lies from 264 to 684 from there
      {1400, 264, 420, true, {264, 420, false}},
      {700, 264, 420, false, {0, 700, true}},     // the inset counts toward the narrow rule on the right too
      {900, 264, 420, false, {480, 420, false}},  // but never moves a right panel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << " inset " << c.inset << " left " << c.left);
    EXPECT_EQ(sidePanelSpan(c.window, c.inset, c.width, c.left), c.expected);
  }
}

TEST(SidePanelLayoutTest, SlidesInFromItsOwnSide) {
  EXPECT_DOUBLE_EQ(sidePanelSlide(0, false), 0.12);
  EXPECT_DOUBLE_EQ(sidePanelSlide(0, true), -0.06);
  EXPECT_DOUBLE_EQ(sidePanelSlide(0.5, false), 0.06);
  EXPECT_DOUBLE_EQ(sidePanelSlide(1, false), 0);
  EXPECT_DOUBLE_EQ(sidePanelSlide(1, true), 0);
}

}  // namespace
}  // namespace zelvo::layout
