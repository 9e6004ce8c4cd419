// The viewer's own controls in a real window: the orb and the edge tab, the control tray, back and Escape one
// layer at a time, the screenshot on the phone, and the side pages with the viewer window's resizes.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/desktop/window_channel.h"
#include "core/state/app_state.h"
#include "core/util/method_channel.h"
#include "core/viewer/viewer_screenshot.h"
#include "support/phone_on_loopback.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/viewer/viewer_controls.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;

// Drives the viewer's controls with synthetic input and direct calls, and checks what comes out at
// each end: the widgets on screen, the saved preferences, the requests that reached the cloud
// double and the calls made to the window. The width set before opening picks the layout under
// test: 700 gives the orb or edge tab with the tray, 1240 the panel with side pages. Most
// movements are animated, so tests wait for a resting value before the next step. A viewer inside
// the app leaves through the navigator, whereas one in a window of its own leaves through its
// close callback.
class ViewerControlsInWindow : public test::ViewerWindowFixture {
 protected:
  ViewerScreen& openViewer(const std::string& id, ViewerChrome chrome = ViewerChrome::inApp) {
    return ViewerWindowFixture::openViewer(id, onLoopback(chrome));
  }
  // A compact main window (the orb's and the tray's place) with the phone's picture on screen.
  ViewerScreen& openCompact() {
    // Size comes before opening, so the viewer is laid out compact from its first frame and no
    // change of layout mixes into the test.
    signInDemo();
    resize(700, 900);
    ViewerScreen& viewer = openViewer("ph_work");
    EXPECT_TRUE(picturesDrawn(viewer, 2));
    return viewer;
  }
  Gdk::Rectangle boxOf(Gtk::Widget& widget) { return test::boxIn(window, widget); }
  void clickOn(Gtk::Widget& widget) { test::clickMiddleOf(window, widget); }
  // Compares with the exact end values, 1 for open and 0 for closed, so it holds only when the
  // tray has stopped there and not on the way. Gives false after 10 s.
  bool trayAtRest(ViewerScreen& viewer, bool open) {
    return test::runLoopUntil([&] { return viewer.controls()->trayValue() == (open ? 1.0 : 0.0); }, 10s);
  }
  // Keeps the calls in the order they were made, so a test can compare the whole sequence. rfind
  // with position 0 looks only at the start of the string, which makes it a prefix test.
  std::vector<std::string> resizes() const {
    std::vector<std::string> found;
    for (const auto& call : windowCalls) {
      if (call.rfind("resizeBy", 0) == 0) found.push_back(call);
    }
    return found;
  }
};

TEST_F(ViewerControlsInWindow, TheOrbOpensTheTrayAndEscapeLeavesOnTheSecondPress) {
  ViewerScreen& viewer = openCompact();
  ViewerControls& controls = *viewer.controls();
  ASSERT_TRUE(controls.orb().get_visible());
  EXPECT_FALSE(controls.tab().get_visible());
  const Gdk::Rectangle orb = boxOf(controls.orb());
  EXPECT_EQ(orb.get_x() + orb.get_width(), boxOf(viewer).get_x() + viewer.get_allocated_width())
      << "at the right edge by default";
  EXPECT_TRUE(controls.orb().get_accessible()->get_name().rfind("Phone controls. Connect", 0) == 0);
  for (const char* key : {"Back", "Home", "Recents"}) {
    EXPECT_NE(test::findAccessible(controls.navKeys(), key), nullptr) << key;
  }
  screenshot("viewer_orb_right");

  clickOn(controls.orb());
  ASSERT_TRUE(trayAtRest(viewer, true));
  test::settle(window);
  // The orb's place and the tray exclude each other, so this is checked only after the tray has
  // come to rest.
  EXPECT_FALSE(controls.orb().get_visible()) << "the orb steps aside while the tray is open";
  EXPECT_NEAR(viewer.pictureArea().get_opacity(), 0.55, 0.01);
  ControlTray& tray = controls.tray();
  EXPECT_EQ(tray.facts().name, state->phones().deviceOrNull("ph_work")->name);
  for (const char* name :
       {"Screenshot", "Files", "Sound on", "Disconnect. The phone keeps running",
        "Phone keeps running after you disconnect. Opens the help centre", "Report a problem", "Phone details"}) {
    EXPECT_NE(test::findAccessible(tray, name), nullptr) << name;
  }
  // Switching makes sense only with a second phone: the control must be there with two devices and
  // missing with one.
  EXPECT_EQ(test::findAccessible(tray, "Switch phone") != nullptr, state->phones().devices().size() > 1);
  screenshot("viewer_tray");

  // A press on the picture behind closes it; then Escape opens it with the hint, and a second Escape leaves.
  const Gdk::Rectangle picture = boxOf(viewer.pictureArea());
  test::clickAt(window, picture.get_x() + picture.get_width() / 2, picture.get_y() + 60);
  ASSERT_TRUE(trayAtRest(viewer, false));
  EXPECT_FALSE(viewerGone());
  // With the tray closed, Escape opens it instead of leaving. The tray is awaited before the
  // second press, so the two presses are met in two different states.
  test::pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(trayAtRest(viewer, true));
  EXPECT_EQ(test::shownToastText(), "Press Esc again to leave");
  EXPECT_FALSE(viewerGone());
  test::pressKey(window, GDK_KEY_Escape);
  EXPECT_TRUE(test::runLoopUntil([&] { return viewerGone(); }, 10s));
}

TEST_F(ViewerControlsInWindow, TheOrbDraggedLeftSettlesThereAndTheSideIsKept) {
  ViewerScreen& viewer = openCompact();
  ViewerControls& controls = *viewer.controls();
  const Gdk::Rectangle orb = boxOf(controls.orb());
  const int x = orb.get_x() + orb.get_width() / 2;
  const int y = orb.get_y() + orb.get_height() / 2;
  test::buttonDownAt(window, x, y, 1);
  // Moves in eight steps of 60 left and 10 down, with the loop running in between so that each
  // motion is handled as part of a drag. The last step lands at x - 480, y + 80, the point of
  // release; starting near the right edge of a 700 wide window, that is well left of the middle.
  for (int step = 1; step <= 8; ++step) {
    test::movePointerTo(window, x - step * 60, y + step * 10);
    test::runLoopFor(20ms);
  }
  test::buttonUpAt(window, x - 480, y + 80, 1);
  // An x of -1 is the left edge. The spot is tested first, since it may be unset.
  ASSERT_TRUE(test::runLoopUntil([&] { return controls.spot() && controls.spot()->x == -1; }, 10s));
  EXPECT_FALSE(controls.trayOpen()) << "a drag is no tap";
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return state->preferences().preferences().controlSide == models::ControlSide::left; }, 10s));
  EXPECT_NEAR(state->preferences().preferences().controlOffset(), controls.spot()->y, 0.001);
  // The side is sent to the account as well as kept in memory, so it must show up as a request.
  EXPECT_TRUE(test::runLoopUntil([&] { return !cloud.requestsTo("PATCH", "/v1/account/preferences").empty(); }));
  test::settle(window);
  EXPECT_EQ(boxOf(controls.orb()).get_x(), boxOf(viewer).get_x());
  screenshot("viewer_orb_left");
}

TEST_F(ViewerControlsInWindow, TheEdgeTabFlipsWhenPulledAcrossAndSpringsBack) {
  ViewerScreen& viewer = openCompact();
  // Held in a local so that the save keeps running while the test turns the loop.
  test::RunningTask saved(state->preferences().updatePreferences(
      [](models::Preferences& p) { p.controlStyle = models::ControlStyle::edgeTab; }));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->preferences().pendingPreferenceSaves() == 0; }, 10s));
  ViewerControls& controls = *viewer.controls();
  ASSERT_TRUE(test::runLoopUntil([&] { return controls.tab().get_visible(); }, 10s));
  EXPECT_FALSE(controls.orb().get_visible());
  test::settle(window);
  const Gdk::Rectangle tab = boxOf(controls.tab());
  EXPECT_EQ(tab.get_x() + tab.get_width(), boxOf(viewer).get_x() + viewer.get_allocated_width());
  screenshot("viewer_edge_tab");

  const double width = viewer.get_allocated_width();
  // Leftward drags are negative, while the pull is the distance as a share of the viewer's width:
  // at 700 wide, -210 gives 0.3.
  controls.dragTab(-0.3 * width, 0);
  EXPECT_NEAR(controls.tabPull(), 0.3, 1e-9);
  EXPECT_NEAR(controls.tabStretch(), 0.3, 1e-9);
  controls.releaseTab();
  // Releasing clears the pull at once, but the stretch seen on screen runs back over time and has
  // to be awaited.
  EXPECT_EQ(controls.tabPull(), 0);
  EXPECT_EQ(controls.tab().side(), models::ControlSide::right) << "30% springs back on its side";
  ASSERT_TRUE(test::runLoopUntil([&] { return controls.tabStretch() == 0; }, 10s));

  // The flip happens during the drag, before any release. The earlier pull of 0.3 was cleared, so
  // this one counts 0.61 from zero; the turning point lies somewhere between the two.
  controls.dragTab(-0.61 * width, 0);
  EXPECT_EQ(controls.tab().side(), models::ControlSide::left);
  EXPECT_EQ(controls.tabPull(), 0) << "the pull starts again";
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return state->preferences().preferences().controlSide == models::ControlSide::left; }, 10s));
  controls.releaseTab();
  test::settle(window);
  EXPECT_TRUE(controls.tab().get_visible());
  EXPECT_EQ(controls.tab().get_halign(), Gtk::ALIGN_START);
  EXPECT_EQ(state->preferences().preferences().controlStyle, models::ControlStyle::edgeTab);
  EXPECT_TRUE(test::runLoopUntil([&] { return boxOf(controls.tab()).get_x() == boxOf(viewer).get_x(); }, 5s))
      << boxOf(controls.tab()).get_x();
  screenshot("viewer_edge_tab_left");
}

TEST_F(ViewerControlsInWindow, BackPeelsTheTrayOffFirstUnlessBackLeaves) {
  ViewerScreen& viewer = openCompact();
  // True means that the press was dealt with, not that a route was removed: the viewer stays and
  // its tray opens.
  EXPECT_TRUE(navigator.maybePop());
  EXPECT_FALSE(viewerGone());
  ASSERT_TRUE(trayAtRest(viewer, true));
  navigator.maybePop();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewerGone(); }, 10s));

  // Set before the second viewer is opened, for which a single back must be enough. Sign-in and
  // window size still stand from openCompact().
  state->preferences().changeLocally([](models::Preferences& p) { p.backAction = models::BackAction::exit; });
  openViewer("ph_work");
  navigator.maybePop();
  EXPECT_TRUE(test::runLoopUntil([&] { return viewerGone(); }, 10s));
}

TEST_F(ViewerControlsInWindow, AScreenshotIsOneCallAndViewOpensItsFolder) {
  ViewerScreen& viewer = openCompact();
  viewer._screenshot();
  EXPECT_TRUE(viewer.screenshotBusy());
  // Falls while the first call is still busy and must be dropped; the request count of 1 below
  // proves it.
  viewer._screenshot();
  ASSERT_TRUE(test::runLoopUntil([&] { return test::shownToastText() == "Screenshot saved to Pictures"; }, 10s));
  EXPECT_FALSE(viewer.screenshotBusy());
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/screenshot").size(), 1u);

  Gtk::Widget* view = test::findAccessible(*Toast::current(), "View");
  ASSERT_NE(view, nullptr);
  // The click aims at where the button stands at that moment, so it would miss a toast still
  // moving.
  test::runLoopFor(600ms);  // the toast has come in
  test::settle(window);
  clickOn(*view);
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.sides()->shown() == ViewerSide::files; }, 10s));
  EXPECT_EQ(viewer.sides()->filesFolder(), std::optional<std::string>("/sdcard/Pictures"));
  EXPECT_EQ(viewer.sides()->filesIdentity(), "files-1");

  cloud.script("POST", "/v1/devices/{phone}/screenshot",
               fakecloud::Answer::error(409, "device_not_running", "Not running"), 1);
  viewer._screenshot();
  EXPECT_TRUE(test::runLoopUntil([&] { return test::shownToastText() == "The phone is not running"; }, 10s));
  cloud.script("POST", "/v1/devices/{phone}/screenshot", fakecloud::Answer::error(500, "internal", "It broke"), 1);
  // A phone that is not running has words of its own, while other failures share a general text.
  // Only its beginning is compared, as the rest depends on the error.
  viewer._screenshot();
  EXPECT_TRUE(test::runLoopUntil([&] { return test::shownToastText().rfind("Screenshot failed: ", 0) == 0; }, 10s));
  EXPECT_FALSE(viewer.screenshotBusy());
}

TEST_F(ViewerControlsInWindow, SidePagesStandBesideThePictureAndOneOfThemStaysAlive) {
  signInDemo();
  resize(1240, 900);
  ViewerScreen& viewer = openViewer("ph_work");
  const int before = viewer.pictureArea().get_allocated_width();
  viewer._openFiles();
  test::settle(window);
  ASSERT_TRUE(viewer.sides()->get_visible());
  EXPECT_EQ(viewer.sides()->get_allocated_width(), 480);
  // The page takes 480 and the panel shrinks from 320 to 56, giving back 264, so the picture loses
  // 480 - 264 = 216.
  EXPECT_EQ(before - viewer.pictureArea().get_allocated_width(), 480 + 56 - 320)
      << "the page beside the picture and the panel down to its rail";
  screenshot("viewer_side_files");
  viewer._toggleSide(ViewerSide::settings);
  EXPECT_EQ(viewer.sides()->shown(), ViewerSide::settings);
  EXPECT_TRUE(viewer.sides()->opened(ViewerSide::files)) << "kept alive behind";
  // Toggling the page that is showing closes the whole side area, and the files page kept behind
  // goes with it.
  viewer._toggleSide(ViewerSide::settings);
  EXPECT_FALSE(viewer.sides()->shown());
  EXPECT_FALSE(viewer.sides()->opened(ViewerSide::files));
  test::settle(window);
  EXPECT_EQ(viewer.pictureArea().get_allocated_width(), before);
  EXPECT_TRUE(resizes().empty()) << "the main window never resizes";
}

TEST_F(ViewerControlsInWindow, AViewerWindowAsksToWidenForItsPanelAndSidePages) {
  signInDemo();
  resize(900, 900);
  bool closed = false;
  openPage(std::make_unique<Gtk::Label>("home"));
  // Replaces the home page too, leaving the viewer with no route beneath it, as in a window of its
  // own.
  navigator.replaceAll(std::make_unique<PageRoute>(
      std::make_unique<ViewerScreen>("ph_work", time.clock,
                                     ViewerScreen::Options{.chrome = ViewerChrome::window,
                                                           .onClose = [&] { closed = true; },
                                                           .media = test::PhoneOnLoopback::media()})));
  test::settle(window);
  ViewerScreen* viewer = nullptr;
  // The route holds the viewer somewhere within its widget, so the tree is walked to reach it. The
  // lambda is a std::function because it calls itself by name.
  std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
    if (auto* found = dynamic_cast<ViewerScreen*>(&w)) viewer = found;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) c->forall([&](Gtk::Widget& child) { find(child); });
  };
  find(navigator.current()->widget());
  ASSERT_NE(viewer, nullptr);
  // The width gained by opening the panel out: 320 less the compact controls, so 264 if those take
  // 56.
  const int rail = static_cast<int>(std::lround(320 - viewer->_compactControlsWidth()));

  viewer->_togglePanel();
  EXPECT_TRUE(viewer->panelExpanded());
  viewer->_openFiles();
  EXPECT_FALSE(viewer->panelExpanded()) << "the page collapses the panel";
  viewer->_openSide(ViewerSide::settings);
  viewer->_closeSide();
  viewer->_expandControls();
  ASSERT_TRUE(test::runLoopUntil([&] { return resizes().size() == 4; }, 10s));
  // Five actions make four requests. With a rail value of 264: the panel opens for +264; the files
  // page adds 480 while the panel folds, +216 in a single call; changing to settings keeps the
  // width and asks for nothing; closing gives -480; the panel again +264. The sum is 264, just the
  // open panel.
  EXPECT_EQ(resizes(), (std::vector<std::string>{
                           "resizeBy {\"height\":0,\"width\":" + std::to_string(rail) + "}",
                           "resizeBy {\"height\":0,\"width\":" + std::to_string(480 - rail) + "}",
                           "resizeBy {\"height\":0,\"width\":-480}",
                           "resizeBy {\"height\":0,\"width\":" + std::to_string(rail) + "}",
                       }));
  // In a viewer window the viewer is its navigator's only route: Escape's leave step is the window's close.
  test::pressKey(window, GDK_KEY_Escape);
  test::runLoopFor(100ms);
  EXPECT_TRUE(viewer->trayOpen());
  EXPECT_FALSE(closed);
  // The first Escape only opened the tray; this one has no route to go back to, so it must reach
  // onClose.
  test::pressKey(window, GDK_KEY_Escape);
  EXPECT_TRUE(test::runLoopUntil([&] { return closed; }, 10s));
}

}  // namespace
}  // namespace zelvo::ui
