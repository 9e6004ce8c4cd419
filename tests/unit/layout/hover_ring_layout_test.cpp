/*
 * Pins the geometry and timing of a raised picture with round buttons fanned out in a column
 * beside it. Spots, centres and slide starts are measured from the anchor's centre, while the hit
 * area is in layer coordinates, so a button centred at x 141 has a rectangle that starts at 519.
 * One fan value from 0 to 1 drives the staggered buttons, and a separate spring lifts the picture.
 */
#include "core/layout/hover_ring_layout.h"

#include <gtest/gtest.h>

#include "core/animation/curves.h"

namespace zelvo::layout {
namespace {

using std::chrono::milliseconds;

TEST(HoverRingLayoutTest, SpotsStandInAColumnRightOfTheRaisedPicture) {
  // A 200-wide anchor raised to 230: the column's centres stand 115 + 8 + 18 = 141 to the right.
  const auto spots = hoverRingSpots({230, 115}, 3);
  EXPECT_EQ(spots, (std::vector<RingPoint>{{141, -46}, {141, 0}, {141, 46}}));
  // Neighbouring centres stand 46 apart around y 0: button i of n is at (i - (n - 1) / 2) * 46,
  // which puts two buttons at -23 and 23.
  EXPECT_EQ(hoverRingSpots({230, 115}, 2), (std::vector<RingPoint>{{141, -23}, {141, 23}}));
  // Half the width of 100 plus the same 8 + 18 gives 76.
  EXPECT_EQ(hoverRingSpots({100, 100}, 1), (std::vector<RingPoint>{{76, 0}}));
  EXPECT_TRUE(hoverRingSpots({100, 100}, 0).empty());
}

TEST(HoverRingLayoutTest, ColumnFitsTheLayer) {
  struct Case {
    const char* name;
    RingPoint centre;
    RingSize layer;
    int count;
    // The column changes sides only when centre.x + 141 + 22 exceeds the layer's width, so an
    // exact fit at 563 stays on the right.
    bool onLeft;
    double firstY;  // first centre, relative to the anchor's centre
  };
  // Anchor 200 x 100: raised 230 x 115; the column's x is ±141.
  const Case cases[] = {
      {"room everywhere", {400, 300}, {1000, 800}, 3, false, -46},
      {"right edge: 400 + 141 + 22 > 560", {400, 300}, {560, 800}, 3, true, -46},
      {"right edge just met", {400, 300}, {563, 800}, 3, false, -46},
      {"near the top: moved down to 22 inside", {400, 40}, {1000, 800}, 3, false, -18},
      {"near the bottom: moved up to 22 inside", {400, 770}, {1000, 800}, 3, false, -84},
      {"too short for both: the top margin wins", {400, 70}, {1000, 120}, 3, false, -48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout = hoverRingLayout({200, 100}, c.centre, c.layer, c.count);
    EXPECT_EQ(layout.onLeft, c.onLeft);
    ASSERT_EQ(layout.centres.size(), static_cast<std::size_t>(c.count));
    EXPECT_DOUBLE_EQ(layout.centres.front().x, c.onLeft ? -141 : 141);
    // The column shifts as a whole and keeps its spacing. With the anchor at y 40 the first centre
    // would stand at -6, so everything moves down 28, from -46 to -18, and the first centre lands
    // at 22.
    EXPECT_DOUBLE_EQ(layout.centres.front().y, c.firstY);
    EXPECT_DOUBLE_EQ(layout.centres.back().y - layout.centres.front().y, 46.0 * (c.count - 1));
    // Slides start just inside the picture's edge, on the column's side, at each button's own height.
    EXPECT_DOUBLE_EQ(layout.starts.front().x, c.onLeft ? -97 : 97);
    EXPECT_DOUBLE_EQ(layout.starts.front().y, c.firstY);
  }
}

TEST(HoverRingLayoutTest, AreaCoversThePictureAndEachButtonAndPressesFindTheirButton) {
  const auto layout = hoverRingLayout({200, 100}, {400, 300}, {1000, 800}, 2);
  ASSERT_EQ(layout.area.size(), 3u);
  // 1.15 is not exact in binary: the raised picture's measures are compared within a hair.
  const RingRect lifted{285, 242.5, 230, 115};
  EXPECT_NEAR(layout.area[0].x, lifted.x, 1e-9);
  EXPECT_NEAR(layout.area[0].y, lifted.y, 1e-9);
  EXPECT_NEAR(layout.area[0].width, lifted.width, 1e-9);
  EXPECT_NEAR(layout.area[0].height, lifted.height, 1e-9);
  // Button rectangles follow the picture in the area: 400 + 141 - 22 = 519 and 300 - 23 - 22 =
  // 255, with sides of twice the radius of 22.
  EXPECT_EQ(layout.area[1], (RingRect{519, 255, 44, 44}));
  EXPECT_EQ(ringButtonAt(layout.centres, {141, -23}), 0);
  // A press exactly 22 from the centre still counts; 16 across and 16 down is about 22.6 away and
  // misses.
  EXPECT_EQ(ringButtonAt(layout.centres, {141 + 22, 23}), 1);
  EXPECT_EQ(ringButtonAt(layout.centres, {141 + 16, 23 + 16}), -1) << "a corner of the square is no press";
  EXPECT_EQ(ringButtonAt(layout.centres, {0, 0}), -1);
}

TEST(HoverRingLayoutTest, FanTimesAndStagger) {
  // The way out lasts 420 ms plus 40 ms for each button after the first, so seven take 420 + 6 *
  // 40 = 660; the way back takes no count.
  EXPECT_EQ(ringFanForward(1), milliseconds(420));
  EXPECT_EQ(ringFanForward(3), milliseconds(500));
  EXPECT_EQ(ringFanForward(7), milliseconds(660));
  EXPECT_EQ(ringFanReverse(), milliseconds(280));

  struct Case {
    double fan;
    int index, count;
    // Expected is (fan * total - 40 * index) / 420, held within 0 to 1: at 450 of 660 ms button 6
    // has waited 240 and moved for 210, which is half way.
    double expected;
  };
  const Case cases[] = {
      {0, 0, 1, 0},           {0.5, 0, 1, 0.5},     {1, 0, 1, 1},
      {0, 3, 7, 0},           {120.0 / 660, 3, 7, 0},  // button 3 of 7 waits 120 ms
      {330.0 / 660, 3, 7, 210.0 / 420},               // then moves over 420 ms
      {1, 6, 7, 1},           {240.0 / 660, 6, 7, 0},   // the last one ends with the fan
      {450.0 / 660, 6, 7, 210.0 / 420},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fan " << c.fan << " button " << c.index << " of " << c.count);
    EXPECT_NEAR(ringButtonProgress(c.fan, c.index, c.count), c.expected, 1e-9);
  }
}

TEST(HoverRingLayoutTest, PictureRisesOnAnOvershootingSpringAndTheCaptionFollows) {
  const auto spring = ringPopSpring();
  EXPECT_DOUBLE_EQ(spring.stiffness, 420);
  // This is 0.84 * sqrt(420), which for a mass of 1 means a damping ratio of 0.42; below 1 a
  // spring overshoots.
  EXPECT_NEAR(spring.damping, 17.214877286812126, 1e-9);
  animation::SpringSimulation rise(spring, 0, 1, 0);
  double peak = 0;
  for (double t = 0; t < 1; t += 0.005) peak = std::max(peak, rise.x(t));
  EXPECT_GT(peak, 1.1) << "the picture overshoots";
  EXPECT_TRUE(rise.isDone(1.5));

  EXPECT_DOUBLE_EQ(ringCaptionTop(300, 100, 0), 358);
  // The caption keeps 8 below the picture as it grows: 300 + 50 + 8 = 358 at rest, 300 + 57.5 + 8
  // = 365.5 when raised to 1.15.
  EXPECT_DOUBLE_EQ(ringCaptionTop(300, 100, 1), 365.5);
}

}  // namespace
}  // namespace zelvo::layout
