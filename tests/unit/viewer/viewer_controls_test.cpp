// The viewer controls' rules: where the orb settles, how the edge tab is pulled, flipped and stretched, the
// screenshot's folder and refusals, what back and Escape take off, and the viewer window's resizes.

#include <gtest/gtest.h>

#include "core/viewer/viewer_controls.h"

namespace zelvo::viewer {
namespace {

using models::ControlSide;

// Checks the viewer's on-screen controls as plain functions: each test passes positions, flags or
// text and compares the returned value, with no window or phone involved. Spots run from x -1 at
// the left edge to 1 at the right, with y 0 in the middle and positive downwards. Drags are
// measured on a 1000 by 800 screen. The orb's tests start from stored preferences, which this
// helper builds, and follow a drag to its release, where the new place may be stored. Most tests
// are tables whose row is named in the failure trace.
models::Preferences controlsPrefsAt(ControlSide side, double offset) {
  models::Preferences preferences;
  preferences.controlSide = side;
  preferences.setControlOffset(offset);
  return preferences;
}

TEST(ViewerOrb, StartsFromThePreferencesAndSettlesAtTheNearerEdge) {
  models::Preferences fresh;
  EXPECT_EQ(orbAt(std::nullopt, fresh), (Spot{1, -0.1})) << "right, 0.1 above the middle when nothing is stored";
  EXPECT_EQ(orbAt(std::nullopt, controlsPrefsAt(ControlSide::left, 0.4)), (Spot{-1, 0.4}));
  EXPECT_EQ(orbAt(Spot{0.3, 0.2}, fresh), (Spot{0.3, 0.2})) << "this viewer's own spot wins";

  struct Case {
    const char* what;
    Spot released;
    models::Preferences stored;
    Spot settled;
    ControlSide side;
    bool store;
  };
  // The sign of x picks the edge, and 0 counts as right. The height is kept as released. Storing
  // is asked for when the side or the rounded height differs from the preferences: the middle case
  // stays on the default right side but moves from -0.1 to 0.3, so it is stored. A height of
  // 0.25004 rounds to the stored 0.25, so nothing is written, yet the returned spot keeps 0.25004.
  const Case cases[] = {
      {"left of the middle", {-0.2, 0.3}, {}, {-1, 0.3}, ControlSide::left, true},
      {"exactly the middle goes right", {0, 0.3}, {}, {1, 0.3}, ControlSide::right, true},
      {"unmoved: nothing stored", {0.7, 0.25}, controlsPrefsAt(ControlSide::right, 0.25), {1, 0.25},
       ControlSide::right, false},
      {"same side, new height", {0.7, 0.5}, controlsPrefsAt(ControlSide::right, 0.25), {1, 0.5}, ControlSide::right,
       true},
      {"same height a hair off after rounding", {0.9, 0.25004}, controlsPrefsAt(ControlSide::right, 0.25), {1, 0.25004},
       ControlSide::right, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Settled settled = settleOrb(c.released, c.stored);
    EXPECT_EQ(settled.spot, c.settled);
    EXPECT_EQ(settled.side, c.side);
    EXPECT_EQ(settled.store, c.store);
  }
}

TEST(ViewerOrb, DragMovesByHalfTheScreenAndStopsAtItsLimits) {
  struct Case {
    const char* what;
    Spot from;
    double dx, dy;
    Spot to;
  };
  // A drag is divided by half the screen, 500 across and 400 down. So -250 moves x by -0.5, from 1
  // to 0.5, while 400 down adds 1 to 0.5 and the sum 1.5 is cut to 0.85. Height stops short of the
  // edges at 0.85 either way; x may reach -1.
  const Case cases[] = {
      {"a quarter of the width moves half the way", {1, 0}, -250, 0, {0.5, 0}},
      {"past the bottom stops at 0.85", {1, 0.5}, 0, 400, {1, 0.85}},
      {"past the top stops at -0.85", {1, 0}, 0, -900, {1, -0.85}},
      {"past the left edge stops at -1", {-0.5, 0}, -1000, 0, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Spot to = dragOrb(c.from, c.dx, c.dy, 1000, 800);
    EXPECT_DOUBLE_EQ(to.x, c.to.x);
    EXPECT_DOUBLE_EQ(to.y, c.to.y);
  }
}

TEST(ViewerEdgeTab, PullFlipsAtSixtyPercentAndStartsAgain) {
  struct Case {
    const char* what;
    Spot at;
    double pull, dx, dy;
    double pullAfter;
    bool flipped;
    Spot spot;
  };
  // Unlike the orb, the pull is a share of the whole width and counts only inwards: negative dx
  // for a right tab, positive for a left one. An earlier pull of 0.5 plus 150/1000 makes 0.65,
  // past 0.6, so the tab flips and the pull restarts at 0. Below that x stays on its edge and the
  // pull is carried into the next call. Height follows the orb's scale and limit.
  const Case cases[] = {
      {"right tab pulled 61% inward flips left", {1, 0}, 0, -610, 0, 0, true, {-1, 0}},
      {"right tab pulled 30%", {1, 0}, 0, -300, 0, 0.3, false, {1, 0}},
      {"left tab pulled inward to the right", {-1, 0.2}, 0.1, 200, 0, 0.3, false, {-1, 0.2}},
      {"pushed outward stays at 0", {1, 0}, 0, 200, 0, 0, false, {1, 0}},
      {"a pull added up past 0.6", {-1, 0}, 0.5, 150, 0, 0, true, {1, 0}},
      {"moved along the edge", {1, 0.5}, 0, 0, 400, 0, false, {1, 0.85}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TabDrag drag = dragTab(c.at, c.pull, c.dx, c.dy, 1000, 800);
    EXPECT_NEAR(drag.pull, c.pullAfter, 1e-9);
    EXPECT_EQ(drag.flipped, c.flipped);
    EXPECT_DOUBLE_EQ(drag.spot.x, c.spot.x);
    EXPECT_DOUBLE_EQ(drag.spot.y, c.spot.y);
    // The reported side must agree with the returned spot, also right after a flip.
    EXPECT_EQ(drag.side, tabSideOf(drag.spot));
  }
}

TEST(ViewerEdgeTab, StretchScalesAcrossAndAlongWithinLimits) {
  struct Case {
    double stretch;
    TabScale scale;
  };
  // Across fits 1 + 1.8 × stretch, held between 0.7 and 3.0: stretch 2 would give 4.6 and -0.5
  // would give 0.1. Along shrinks by 0.22 × stretch but not below 0.8, which is why stretch 1
  // gives 0.8 and not 0.78.
  const Case cases[] = {{0, {1, 1}}, {1, {2.8, 0.8}}, {0.5, {1.9, 0.89}}, {2, {3.0, 0.8}}, {-0.5, {0.7, 1.11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stretch);
    const TabScale scale = tabScale(c.stretch);
    EXPECT_NEAR(scale.across, c.scale.across, 1e-9);
    EXPECT_NEAR(scale.along, c.scale.along, 1e-9);
  }
}

TEST(ViewerControlsLabel, SaysConnectingOrTheGradeAndLatency) {
  // While connecting, the grade and latency passed in are left out of the label.
  EXPECT_EQ(controlsLabel(true, models::ConnectionQuality::good, 40), "Phone controls. Connecting");
  EXPECT_EQ(controlsLabel(false, models::ConnectionQuality::good, 40),
            "Phone controls. Connection good, 40 milliseconds");
  EXPECT_EQ(controlsLabel(false, models::ConnectionQuality::bad, 400),
            "Phone controls. Connection very poor, 400 milliseconds");
}

TEST(ViewerScreenshotFolder, TheParentOnThePhoneElsePictures) {
  struct Case {
    const char* path;
    const char* parent;
    const char* folder;
  };
  // A slash at the very start does not count as a parent, so "/shot.png" gives an empty parent
  // just as a bare name does, and an empty parent falls back to the Pictures folder.
  const Case cases[] = {
      {"/sdcard/Pictures/Screenshots/shot.png", "/sdcard/Pictures/Screenshots", "/sdcard/Pictures/Screenshots"},
      {"shot.png", "", "/sdcard/Pictures"},
      {"/shot.png", "", "/sdcard/Pictures"},
      {"", "", "/sdcard/Pictures"},
      {"a/b", "a", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(parentOf(c.path), c.parent);
    EXPECT_EQ(screenshotFolder(c.path), c.folder);
  }
  // A known code has its own sentence and drops the message; "internal" shows the message it came
  // with.
  EXPECT_EQ(screenshotFailure("device_not_running", "anything"), "The phone is not running");
  EXPECT_EQ(screenshotFailure("internal", "It broke"), "Screenshot failed: It broke");
}

TEST(ViewerDismiss, OneLayerAtATimeThenLeave) {
  struct Case {
    const char* what;
    LayersUp layers;
    DismissStep step;
    bool backLetsGoWithControlsFirst;
    bool backLetsGoWithExit;
  };
  // The tour goes before the keyboard, and the keyboard before automatic full screen; with none of
  // these up, the tray opens unless it is open already. Back is held while the tour or keyboard is
  // up. With controls first it is also held until the tray is open, but automatic full screen does
  // not hold it.
  const Case cases[] = {
      {"nothing up: the tray opens", {}, DismissStep::openTray, false, true},
      {"tray open: nothing to take off", {.trayOpen = true}, DismissStep::nothing, true, true},
      {"tour first", {.touring = true, .keyboardFocus = true, .trayOpen = true}, DismissStep::finishTour, false,
       false},
      {"keyboard before full screen", {.keyboardFocus = true, .autoFullscreen = true}, DismissStep::putKeyboardAway,
       false, false},
      {"automatic full screen", {.autoFullscreen = true, .trayOpen = true}, DismissStep::leaveAutoFullscreen, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dismissStep(c.layers), c.step);
    EXPECT_EQ(backLetsGo(c.layers, models::BackAction::controlsThenExit), c.backLetsGoWithControlsFirst);
    EXPECT_EQ(backLetsGo(c.layers, models::BackAction::exit), c.backLetsGoWithExit);
  }
}

TEST(ViewerDismiss, EscapeHintFollowsWhatWasUpBefore) {
  // The layers are those from before the step, and the last argument says whether the tray is open
  // after it. An open tray alone is not enough: if it was already open and there was nothing to
  // take off, Escape left the viewer and no hint is due.
  EXPECT_TRUE(escapeHintAfter({}, DismissStep::openTray, true));
  EXPECT_FALSE(escapeHintAfter({.trayOpen = true}, DismissStep::nothing, true)) << "it left";
  EXPECT_FALSE(escapeHintAfter({.touring = true}, DismissStep::finishTour, false));
  EXPECT_FALSE(escapeHintAfter({.autoFullscreen = true}, DismissStep::leaveAutoFullscreen, false));
  EXPECT_FALSE(escapeHintAfter({.keyboardFocus = true}, DismissStep::putKeyboardAway, false))
      << "the keyboard went away and the tray stays closed";
  EXPECT_TRUE(escapeHintAfter({.keyboardFocus = true}, DismissStep::putKeyboardAway, true));
}

TEST(ViewerWindowResizes, SidePagesAndThePanelWidenAndNarrowTheWindow) {
  // A window 868 high has a rail of 44.
  EXPECT_EQ(panelResize(true, 44), 276);
  EXPECT_EQ(panelResize(false, 44), -276);
  // The side page adds 480 while the collapsing panel gives back 276, leaving 204.
  EXPECT_EQ(sideOpenWidening(true, 44), 204) << "the expanded panel collapses as the page opens";
  EXPECT_EQ(sideOpenWidening(false, 44), 480);
  EXPECT_EQ(kSideCloseNarrowing, -480);
  // 320 - 41.5 = 278.5, rounded up to a whole 279.
  EXPECT_EQ(panelResize(true, 41.5), 279) << "rounded";
  EXPECT_FALSE(switchPhoneOffered(1));
  EXPECT_TRUE(switchPhoneOffered(2));
}

}  // namespace
}  // namespace zelvo::viewer
