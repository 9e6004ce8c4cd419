/*
 * Checks how large an info card may be, where it lands beside its anchor, and how far its mark is
 * pushed down to meet a line of text. Size limits and placement share a margin of 12 on each side,
 * with the top and bottom insets added to it.
 */
#include "core/layout/info_card_layout.h"

#include <gtest/gtest.h>

namespace zelvo::layout {
namespace {

TEST(InfoCardLayoutTest, CardIsNeverWiderThan320NorLargerThanTheLayer) {
  EXPECT_EQ(infoCardLimits(1000, 800, 0, 0), (CardLimits{320, 776}));
  EXPECT_EQ(infoCardLimits(300, 800, 0, 0), (CardLimits{276, 776}));
  // The height loses both insets and both margins: 800 - 30 - 20 - 24 = 726.
  EXPECT_EQ(infoCardLimits(1000, 800, 30, 20), (CardLimits{320, 726}));
  // 10 - 24 and 20 - 24 are negative, so both limits stop at 0.
  EXPECT_EQ(infoCardLimits(10, 20, 0, 0), (CardLimits{0, 0}));
}

TEST(InfoCardLayoutTest, Placement) {
  struct Case {
    const char* name;
    double layerWidth, layerHeight, padTop, padBottom;
    CardRect anchor;
    double width, height;
    CardRect expected;
  };
  // The card prefers to start 6 below the anchor, then to end 6 above it (700 - 6 - 80 = 614).
  // When neither fits, its bottom rests on the lower limit, 300 - 12 - 200 = 88, unless that would
  // lift its top past the upper limit, which wins.
  const Case cases[] = {
      {"below, 22 left of the centre", 1000, 800, 0, 0, {100, 100, 20, 20}, 300, 80, {88, 126, 300, 80}},
      {"kept 12 inside the left edge", 1000, 800, 0, 0, {0, 100, 20, 20}, 300, 80, {12, 126, 300, 80}},
      {"kept 12 inside the right edge", 1000, 800, 0, 0, {960, 100, 20, 20}, 300, 80, {688, 126, 300, 80}},
      {"layer narrower than card + 24", 250, 800, 0, 0, {200, 100, 20, 20}, 226, 80, {12, 126, 226, 80}},
      {"above when no room below", 1000, 800, 0, 0, {100, 700, 20, 20}, 300, 80, {88, 614, 300, 80}},
      {"just fits below", 1000, 800, 0, 0, {100, 682, 20, 20}, 300, 80, {88, 708, 300, 80}},
      {"fits neither: rests on the lower limit", 1000, 300, 0, 0, {100, 100, 20, 20}, 300, 200, {88, 88, 300, 200}},
      {"fits neither: never above the upper limit", 1000, 200, 0, 0, {100, 80, 20, 20}, 300, 190, {88, 12, 300, 190}},
      {"insets move both limits", 1000, 300, 10, 20, {100, 100, 20, 20}, 300, 200, {88, 68, 300, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(infoCardPlacement(c.layerWidth, c.layerHeight, c.padTop, c.padBottom, c.anchor, c.width, c.height),
              c.expected);
  }
}

TEST(InfoCardLayoutTest, MarkSitsOnTheLabelsFirstLine) {
  // The padding is half of what the line height has beyond 16: (20 * 1.2 - 16) / 2 = 4, while 12 *
  // 1.2 = 14.4 would give -0.8 and is held at 0.
  EXPECT_DOUBLE_EQ(infoMarkTopPadding(15.5, 17 / 15.5), 0.5);
  EXPECT_DOUBLE_EQ(infoMarkTopPadding(20, 1.2), 4);
  EXPECT_DOUBLE_EQ(infoMarkTopPadding(12, 1.2), 0) << "never negative";
}

}  // namespace
}  // namespace zelvo::layout
