// The loading view's sweep as data: its pace, its grid, its time line and finish, the card's texts, the estimate.

#include "core/viewer/preview_loading.h"

#include <gtest/gtest.h>

namespace zelvo::viewer {
namespace {

using namespace std::chrono_literals;

// The middle rows fit (expected - 380) / (0.9 - progress), where 380 ms is the time one block
// takes to fill: 1620 / 0.9 = 1800 and 920 / 0.45 = 2044.44. The formula gives a negative spread
// for 300 ms and about 37467 for 6000 ms at 0.75, so those rows show the bounds 420 and 4620.
TEST(PreviewLoadingPace, SpreadFollowsTheExpectedWaitWithinItsBounds) {
  struct Case {
    std::optional<std::chrono::milliseconds> expected;
    double progress;
    double spread;
  };
  const Case cases[] = {
      {std::nullopt, 0, 1050}, {2000ms, 0, 1800}, {300ms, 0, 420}, {6000ms, 0.75, 4620}, {1300ms, 0.45, 2044.44},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(LoaderPace::forExpected(c.expected, c.progress).spread, c.spread, 0.01);
  }
  // From the default spread of 1050: the last block is full at 1050 + 380 = 1430, clearing starts
  // 450 ms later at 1880, and the cycle ends 780 ms after that.
  EXPECT_EQ(LoaderPace{}.cycleMs(), 2660);
  EXPECT_EQ(LoaderPace{}.clearAtMs(), 1880);
}

TEST(PreviewLoadingGrid, SixAcrossTheShortSideWithTheBottomLeftFirst) {
  struct Case {
    double width, height;
    int columns, rows;
  };
  // With gaps of 3, six blocks across 360 are (360 - 21) / 6 = 56.5 wide. Along 800 that makes
  // (800 - 3) / 59.5 = 13.4, so 13 rows; along 620 with blocks of 49.83 it is 11.7, so 12. The
  // count is rounded, not cut.
  for (const Case& c : {Case{360, 800, 6, 13}, Case{800, 360, 13, 6}, Case{320, 620, 6, 12}, Case{30, 30, 6, 6}}) {
    const LoaderGrid grid = LoaderGrid::forSize(c.width, c.height);
    EXPECT_EQ(grid.columns, c.columns) << c.width << "x" << c.height;
    EXPECT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(grid.blocks.size(), static_cast<std::size_t>(c.columns * c.rows));
  }
  const LoaderGrid grid = LoaderGrid::forSize(360, 800);
  const LoaderBlock& topLeft = grid.blocks.front();
  // Blocks are stored row by row from the top, so the bottom left one is at 12 x 6 = 72 and the
  // top right one at 5.
  const LoaderBlock& bottomLeft = grid.blocks[static_cast<std::size_t>((grid.rows - 1) * grid.columns)];
  const LoaderBlock& topRight = grid.blocks[static_cast<std::size_t>(grid.columns - 1)];
  EXPECT_EQ(topLeft.x, 3);
  EXPECT_EQ(topLeft.y, 3);
  EXPECT_NEAR(topLeft.width, (360 - 7 * 3) / 6.0, 1e-9);
  // The delay is a share of the spread, 0 for the first block to fill and 1 for the last; the
  // sweep runs from the bottom left to the top right.
  EXPECT_EQ(bottomLeft.delay, 0);
  EXPECT_EQ(topRight.delay, 1);
  // The last block ends at 360 - 3, leaving the same gap at the right edge as at the left.
  EXPECT_NEAR(grid.blocks.back().x + grid.blocks.back().width, 357, 1e-9);
  EXPECT_TRUE(LoaderGrid::forSize(0, 100).blocks.empty());
}

TEST(PreviewLoadingTimeline, ACycleFillsHoldsClearsAndRestsThenLoopsAtTheDefaultPace) {
  LoaderTimeline line(LoaderPace::forExpected(2000ms, 0), 0);  // spread 1800, cycle 3410
  struct Case {
    double t;
    double delay;
    BlockPhase::Kind kind;
    double progress;
  };
  // A block of delay d starts at 1800d and fills in 380 ms, so the last is full at 2180. Clearing
  // starts at 2630, takes 260 ms a block and reaches the last one 300 ms later, which leaves
  // nothing from 3190 to 3410. Later loops last 2660 ms, since the slower pace holds for the first
  // cycle only.
  const Case cases[] = {
      {0, 0, BlockPhase::Kind::nothing, 0},
      {190, 0, BlockPhase::Kind::filling, 0.5},
      {1000, 1, BlockPhase::Kind::nothing, 0},        // the last block starts at 1800
      {2180, 1, BlockPhase::Kind::filling, 1},        // full, holding
      {2630 + 130, 0, BlockPhase::Kind::clearing, 0.5},
      {2630 + 300 + 260, 1, BlockPhase::Kind::nothing, 0},  // cleared, resting
      {3410 + 190, 0, BlockPhase::Kind::filling, 0.5},      // the next loop, default pace
      {3410 + 2660 + 190, 0, BlockPhase::Kind::filling, 0.5},
  };
  for (const Case& c : cases) {
    line.setT(c.t);
    const BlockPhase phase = line.at(c.delay);
    EXPECT_EQ(phase.kind, c.kind) << c.t;
    EXPECT_NEAR(phase.progress, c.progress, 1e-9) << c.t;
  }
  // A floor of 0.5 puts the start at half of the default spread, 0.5 x 1050.
  LoaderTimeline ahead(LoaderPace{}, 0.5);
  EXPECT_EQ(ahead.t(), 525) << "the wait already behind starts filled";
}

TEST(PreviewLoadingTimeline, ArrivalWhileStartingFillsTheRestQuicklyAndLateArrivalFails) {
  LoaderTimeline starting(LoaderPace{}, 0);
  // At half of the spread the blocks up to delay 0.5 have started. finish() squeezes the starts of
  // the others into the next 100 ms and lets each fill in 120, so the end is 525 + 220 = 745.
  starting.setT(525);  // half the blocks started
  ASSERT_TRUE(starting.finish());
  EXPECT_TRUE(starting.finish()) << "a second finish is the same one";
  EXPECT_EQ(starting.finishEnd(), 525 + 120 + 100);
  starting.setT(525 + 120);
  EXPECT_EQ(starting.at(0.5).kind, BlockPhase::Kind::filling);
  EXPECT_EQ(starting.at(0.5).progress, 1) << "the first not yet started fills within 120 ms";
  EXPECT_LT(starting.at(1).progress, 1) << "the last one 100 ms later";
  starting.setT(525 + 220);
  EXPECT_EQ(starting.at(1).progress, 1);
  // Far past the end of a normal cycle, where blocks would otherwise have cleared and looped.
  starting.setT(5000);
  EXPECT_EQ(starting.at(0).kind, BlockPhase::Kind::filling) << "no clearing during a finish";

  LoaderTimeline holding(LoaderPace{}, 0);
  // 1430 ms is when the last block is full. Nothing is left to fill faster, so finish() declines
  // and sets no end.
  holding.setT(1050 + 380);  // every block full
  EXPECT_FALSE(holding.finish());
  EXPECT_EQ(holding.finishEnd(), std::nullopt);
}

TEST(PreviewLoadingCard, TextsAtTheStartAfterTenAndAfterFifteenSeconds) {
  struct Case {
    const char* what;
    LoaderCardInput input;
    LoaderCard card;
  };
  // The card appears once the wait is slow or there is a note. canRetry is true in every row, yet
  // the button comes only with verySlow; the saver needs canSaver as well. Reconnecting drops both
  // hints, while a note drops only the one about distance.
  const Case cases[] = {
      {"start", {.region = "Frankfurt", .canRetry = true, .canSaver = true},
       {false, "Connecting to your phone in Frankfurt", "Phones far away take a few seconds longer to open.", false,
        false}},
      {"10 s", {.slow = true, .canRetry = true},
       {true, "Opening your phone", "Phones far away take a few seconds longer to open.", false, false}},
      {"15 s", {.region = "Frankfurt", .slow = true, .verySlow = true, .canRetry = true, .canSaver = true},
       {true, "Connecting to your phone in Frankfurt", "This is taking longer than usual.", true, true}},
      {"15 s, no saver", {.slow = true, .verySlow = true, .canRetry = true},
       {true, "Opening your phone", "This is taking longer than usual.", true, false}},
      {"reconnecting", {.reconnecting = true, .slow = true, .verySlow = true, .canRetry = true},
       {true, "Reconnecting", std::nullopt, true, false}},
      {"busy note", {.note = "The phone is busy", .canRetry = true},
       {true, "The phone is busy", std::nullopt, false, false}},
      {"busy note at 15 s", {.note = "The phone is busy", .slow = true, .verySlow = true, .canRetry = true},
       {true, "The phone is busy", "This is taking longer than usual.", true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoaderCard card = loaderCard(c.input);
    // The texts are compared for a hidden card too: the first row has its headline and hint ready
    // before it is shown.
    EXPECT_EQ(card.shown, c.card.shown);
    EXPECT_EQ(card.headline, c.card.headline);
    EXPECT_EQ(card.hint, c.card.hint);
    EXPECT_EQ(card.retry, c.card.retry);
    EXPECT_EQ(card.saver, c.card.saver);
  }
  EXPECT_EQ(loaderLabel(std::nullopt, false), "Opening your phone");
  EXPECT_EQ(loaderLabel(std::nullopt, true), "Reconnecting");
  // A given text wins over the reconnecting flag.
  EXPECT_EQ(loaderLabel(std::string("Starting"), true), "Starting");
}

TEST(PreviewLoadingEstimate, AWarmPhoneShortensTheWaitAndStartsPartlyFilled) {
  const OpenEstimate cold = estimateAfterWarmup(2000ms, std::nullopt, false);
  EXPECT_EQ(cold.remaining, 2000ms);
  EXPECT_EQ(cold.floor, 0);
  // A connected phone has 700 ms left whatever was expected. The floor is the share of the wait
  // already behind: 1500 / (1500 + 700).
  const OpenEstimate connected = estimateAfterWarmup(2000ms, 1500ms, true);
  EXPECT_EQ(connected.remaining, 700ms);
  EXPECT_TRUE(connected.shown);
  EXPECT_NEAR(connected.floor, 1500.0 / 2200.0, 1e-9);
  EXPECT_NEAR(estimateAfterWarmup(std::nullopt, 3000ms, true).floor, 0.75, 1e-9) << "3000 / 3700, capped";
  // Still warming, the time spent comes off the expected wait, and 500 of 2000 ms gives the floor
  // of 0.25.
  const OpenEstimate warming = estimateAfterWarmup(2000ms, 500ms, false);
  EXPECT_EQ(warming.remaining, 1500ms);
  EXPECT_NEAR(warming.floor, 0.25, 1e-9);
  // Only 200 ms would be left, which is raised to the 700 ms that a connected phone still needs.
  EXPECT_EQ(estimateAfterWarmup(2000ms, 1800ms, false).remaining, 700ms);
  // Without an expected wait there is nothing to subtract from, so the remaining time stays
  // unknown unless the phone is connected.
  EXPECT_EQ(estimateAfterWarmup(std::nullopt, 500ms, false).remaining, std::nullopt);
}

}  // namespace
}  // namespace zelvo::viewer
