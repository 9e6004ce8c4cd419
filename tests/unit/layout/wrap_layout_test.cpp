#include "core/layout/wrap_layout.h"

#include <gtest/gtest.h>

namespace zelvo::layout {
namespace {

// Facts and dots as the facts line lays them out: 7 apart within a line, 6 between lines.
const std::vector<Size> kFacts = {{40, 16}, {4, 16}, {60, 20}, {4, 16}, {30, 16}};

TEST(WrapLayout, OneLineWhenItFits) {
  const auto placed = wrapLayout(kFacts, 200, 7, 6, WrapAlign::start);
  EXPECT_EQ(placed.width, 40 + 4 + 60 + 4 + 30 + 4 * 7);
  EXPECT_EQ(placed.height, 20);
  EXPECT_EQ(placed.boxes[0], (Rect{0, 2, 40, 16})) << "centred in the line's height";
  EXPECT_EQ(placed.boxes[2], (Rect{58, 0, 60, 20}));
  EXPECT_EQ(placed.boxes[4], (Rect{136, 2, 30, 16}));

  const auto centred = wrapLayout(kFacts, 200, 7, 6, WrapAlign::center);
  EXPECT_EQ(centred.boxes[0].x, (200 - 166) / 2.0);
}

TEST(WrapLayout, WrapsItemByItemSoALineMayEndWithADot) {
  // 40 + 7 + 4 + 7 + 60 = 118 fits in 125; the dot after it would need 129.
  const auto placed = wrapLayout(kFacts, 125, 7, 6, WrapAlign::start);
  EXPECT_EQ(placed.boxes[2], (Rect{58, 0, 60, 20}));
  EXPECT_EQ(placed.boxes[3], (Rect{0, 26, 4, 16})) << "the dot starts the second line";
  EXPECT_EQ(placed.boxes[4], (Rect{11, 26, 30, 16}));
  EXPECT_EQ(placed.height, 20 + 6 + 16);

  const auto endsWithDot = wrapLayout(kFacts, 129, 7, 6, WrapAlign::start);
  EXPECT_EQ(endsWithDot.boxes[3], (Rect{125, 2, 4, 16})) << "the line ends with a dot";
  EXPECT_EQ(endsWithDot.boxes[4], (Rect{0, 26, 30, 16}));

  const auto centred = wrapLayout(kFacts, 125, 7, 6, WrapAlign::center);
  EXPECT_EQ(centred.boxes[3].x, (125 - 41) / 2.0) << "each line centred on its own";
}

// A heading and its readout: both ends of the line while they fit, the readout at the start of a second line after.
TEST(WrapLayout, SpreadPutsTheLastItemAtTheFarEndOfItsLine) {
  const std::vector<Size> heading = {{60, 20}, {50, 16}};
  const auto wide = wrapLayout(heading, 300, 12, 4, WrapAlign::spread);
  EXPECT_EQ(wide.boxes[0], (Rect{0, 0, 60, 20}));
  EXPECT_EQ(wide.boxes[1], (Rect{250, 2, 50, 16})) << "at the far end";
  EXPECT_EQ(wide.width, 300);
  const auto narrow = wrapLayout(heading, 100, 12, 4, WrapAlign::spread);
  EXPECT_EQ(narrow.boxes[1], (Rect{0, 24, 50, 16})) << "alone on its line, at the start";
  EXPECT_EQ(narrow.width, 60);
}

TEST(WrapLayout, AnItemWiderThanTheRoomTakesALineOfItsOwn) {
  const auto placed = wrapLayout({{10, 10}, {300, 10}, {10, 10}}, 100, 7, 6, WrapAlign::center);
  EXPECT_EQ(placed.boxes[0], (Rect{45, 0, 10, 10}));
  EXPECT_EQ(placed.boxes[1], (Rect{0, 16, 300, 10}));
  EXPECT_EQ(placed.boxes[2], (Rect{45, 32, 10, 10}));
  EXPECT_EQ(wrapLayout({}, 100, 7, 6, WrapAlign::start), WrapResult{});
}

}  // namespace
}  // namespace zelvo::layout
