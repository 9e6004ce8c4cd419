/*
 * Checks the rules behind a strip of plan specifications: the texts of its cells, when it has room
 * for an icon, which way values slide when the plan changes, and which filled icon goes with a
 * plan's outline. A change of index gives a direction of 1 or -1, and that sign is passed to the
 * slide functions, where it turns the offset around for the arriving and the leaving value.
 */
#include "core/store/spec_strip_rules.h"

#include <gtest/gtest.h>

#include "core/models/plan.h"
#include "core/theme/icons/duo_icons.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo::store {
namespace {

TEST(SpecStripRules, CellsAreProcessorMemoryAndStorage) {
  models::Plan plan;
  plan.vcpu = 4;
  plan.ramGb = 8;
  plan.storageGb = 128;
  const auto cells = specCells(plan);
  EXPECT_EQ(cells[0], (SpecCell{"4 vCPU", "Processor"}));
  EXPECT_EQ(cells[1], (SpecCell{"8 GB", "Memory"}));
  EXPECT_EQ(cells[2], (SpecCell{"128 GB", "Storage"}));
}

TEST(SpecStripRules, IconFromThreeHundredWide) {
  EXPECT_FALSE(specStripShowsIcon(299.5));
  EXPECT_TRUE(specStripShowsIcon(300));
}

// A higher index gives 1 and a lower one -1. An equal index says nothing about travel, so the
// direction passed in is returned, as the last two cases show for both signs.
TEST(SpecStripRules, DirectionFollowsTheIndexAndKeepsItForTheSameOne) {
  struct Case {
    int direction, previous, next, expected;
  } cases[] = {{1, 1, 2, 1}, {1, 2, 0, -1}, {-1, 0, 3, 1}, {-1, 2, 2, -1}, {1, 2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.previous << " to " << c.next);
    EXPECT_EQ(specStripDirection(c.direction, c.previous, c.next), c.expected);
  }
}

TEST(SpecStripRules, NewValuesRiseFromTheTravelDirectionAndOldOnesLeaveTheOtherWay) {
  const SlideFrame start = slideIn(0, 1, kSpecValueSlide);
  // The offset starts at the direction times the slide distance, which is 0.45 for values, and
  // runs to 0.
  EXPECT_DOUBLE_EQ(start.offset, 0.45);
  EXPECT_EQ(start.opacity, 0);
  EXPECT_DOUBLE_EQ(slideIn(0, -1, kSpecValueSlide).offset, -0.45);
  const SlideFrame landed = slideIn(1, 1, kSpecValueSlide);
  EXPECT_EQ(landed.offset, 0);
  EXPECT_EQ(landed.opacity, 1);
  EXPECT_EQ(slideOut(0, 1, kSpecValueSlide).offset, 0);
  // The leaving value goes from 0 to minus the direction times the distance, so old and new move
  // the same way. The icon distance is a full 1.
  EXPECT_DOUBLE_EQ(slideOut(1, 1, kSpecIconSlide).offset, -1);
  EXPECT_DOUBLE_EQ(slideOut(1, -1, kSpecValueSlide).offset, 0.45);
  EXPECT_EQ(slideOut(1, 1, kSpecValueSlide).opacity, 0);
  // Ease-out in, ease-in out: half way the new value is nearly there and the old one has barely left.
  EXPECT_LT(slideIn(0.5, 1, 1).offset, 0.25);
  EXPECT_GT(slideOut(0.5, 1, 1).offset, -0.25);
}

TEST(SpecStripRules, PlanIconsHaveAFilledFormUnderTheirOutline) {
  for (const IconSpec* icon : {&icons::planCloud, &icons::planBolt, &icons::planGamepad}) {
    const IconSpec* filled = DuoIcons::forPlan(*icon);
    ASSERT_NE(filled, nullptr);
    // The filled form is the outline with one more shape, and the size must be right before shape
    // 1 is read below.
    ASSERT_EQ(filled->shapes.size(), icon->shapes.size() + 1);
    EXPECT_EQ(paintOf(filled->shapes.front()), IconPaint::shade);
    // The shade comes first so that it lies under the outline, and it shares the path data with
    // the outline's first shape.
    EXPECT_EQ(std::get<IconPathShape>(filled->shapes.front()).data(),
              std::get<IconPathShape>(filled->shapes[1]).data());
  }
  const IconSpec* sparkles = DuoIcons::forPlan(icons::planSparkles);
  ASSERT_NE(sparkles, nullptr);
  EXPECT_EQ(paintOf(sparkles->shapes[0]), IconPaint::shade);
  EXPECT_EQ(paintOf(sparkles->shapes[1]), IconPaint::tint);
  // An icon without a filled form gives null, so a caller has to check before using the result.
  EXPECT_EQ(DuoIcons::forPlan(icons::checkMark), nullptr);
}

}  // namespace
}  // namespace zelvo::store
