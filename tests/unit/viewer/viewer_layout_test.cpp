// The viewer's layout arithmetic: the right column, fitting, zoom and a viewer window's shape.

#include <gtest/gtest.h>

#include "core/viewer/viewer_layout.h"

namespace zelvo::viewer {
namespace {

// Checks the viewer's size arithmetic on plain numbers. The column tests decide how much width the
// panel and side page take from the picture, the fit and zoom tests place the picture in the room
// it has, and the window test turns the same rail, panel and page widths into an aspect ratio plus
// fixed extras. The shared widths are 320 for the panel and 480 for the side page, so a change to
// either shows up in several tables.
TEST(ViewerRightColumn, PanelAndSidePageBesideOrOverThePicture) {
  struct Case {
    const char* what;
    ColumnInput in;
    double panelBeside;
    double sideBeside;
  };
  // Something stands beside the picture only if enough width is left, otherwise it lies over it
  // and takes 0. The panel leaves 260 of 580 and fits, but 240 of 560 is too little. The side page
  // leaves 320 of 800 and fits, but 220 of 700 does not.
  const Case cases[] = {
      {"main window 1000, panel expanded", {.width = 1000, .panelShown = true}, 320, 0},
      {"side page open, controls compact", {.width = 1000, .panelShown = true, .compactControls = true,
                                            .sideOpen = true}, 56, 480},
      {"compact 800, side page beside", {.width = 800, .panelShown = false, .sideOpen = true}, 0, 480},
      {"compact 700, side page over", {.width = 700, .panelShown = false, .sideOpen = true}, 0, 0},
      {"too narrow for the panel", {.width = 560, .panelShown = true}, 0, 0},
      {"panel just fits", {.width = 580, .panelShown = true}, 320, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RightColumn column = rightColumn(c.in);
    EXPECT_EQ(column.panelBeside, c.panelBeside);
    EXPECT_EQ(column.sideBeside, c.sideBeside);
    EXPECT_EQ(column.inset(), c.panelBeside + c.sideBeside);
  }
  // In a viewer window the compact rail follows the picture height, 800 × 0.055 = 44, instead of
  // the main window's 56.
  EXPECT_EQ(rightColumn({.width = 1000, .panelShown = true, .compactControls = true, .inWindow = true,
                         .windowPictureHeight = 800}).panelWidth, 44);
  EXPECT_TRUE(panelShown(true, true));
  EXPECT_FALSE(panelShown(false, true));
  EXPECT_EQ(pictureTop(0), 10);
  EXPECT_EQ(pictureTop(24), 14);
}

TEST(ViewerFit, ContainAndCoverCentreThePicture) {
  // The aspect is width over height. Contain at 0.5 gives 800 × 0.5 = 400 wide with 100 spare on
  // both sides; cover fills 600 and needs 1200 high, so 200 hangs over at top and bottom, hence
  // the negative y.
  EXPECT_EQ(fitPicture(600, 800, 0.5, models::StreamFit::contain), (Box{100, 0, 400, 800}));
  EXPECT_EQ(fitPicture(600, 800, 0.5, models::StreamFit::cover), (Box{0, -200, 600, 1200}));
  EXPECT_EQ(fitPicture(800, 400, 2.5, models::StreamFit::contain), (Box{0, 40, 800, 320}));
  EXPECT_EQ(fitPicture(800, 400, 2.5, models::StreamFit::cover), (Box{-100, 0, 1000, 400}));
  EXPECT_EQ(fitPicture(300, 200, 0, models::StreamFit::contain), (Box{0, 0, 300, 200})) << "unknown aspect fills";
  // Zoom scales the fitted size and centres it again: 800 wide in 600 starts at -100.
  EXPECT_EQ(zoomed(Box{100, 0, 400, 800}, 600, 800, 2.0), (Box{-100, -400, 800, 1600}));
}

TEST(ViewerZoom, ClampedAndLabelledAbove102Percent) {
  EXPECT_EQ(clampZoom(3), 2.5);
  EXPECT_EQ(clampZoom(0.4), 1.0);
  EXPECT_EQ(zoomLabel(clampZoom(3)), "250%");
  EXPECT_EQ(zoomLabel(1.02), std::nullopt);
  EXPECT_EQ(zoomLabel(1.5), "150%");
}

TEST(ViewerWindowShape, FollowsTheRailAndTheSidePage) {
  struct Case {
    double pictureHeight;
    bool compact;
    bool side;
    double ratioExtra;
    double extraWidth;
  };
  // A rail that scales with the height belongs in the ratio; one held at a limit is a constant, so
  // it goes into the extra width. At 800: 0.555 × 800 + 20 = 464, which is picture 400, rail 44
  // and gaps 20. At 700 the rail would be 38.5, is held at 40, and 40 + 20 = 60.
  const Case cases[] = {
      {800, true, false, 0.055, 20},   // rail 44, its fraction in the ratio
      {700, true, false, 0, 60},       // rail clamped to 40
      {1000, true, false, 0, 72},      // rail clamped to 52
      {800, false, false, 0, 340},     // the panel expanded
      {700, true, true, 0, 540},       // rail, gaps and the side page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pictureHeight);
    const WindowShape shape = windowShape(0.5, c.compact, c.pictureHeight, c.side);
    EXPECT_DOUBLE_EQ(shape.ratio, 0.5 + c.ratioExtra);
    EXPECT_NEAR(shape.extraWidth, c.extraWidth, 1e-9);
    EXPECT_EQ(shape.extraHeight, 68);
  }
}

}  // namespace
}  // namespace zelvo::viewer
