// The phone viewer in a real window over the service double with its real WebRTC phone.

#include "ui/screens/viewer/viewer_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbufloader.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/desktop/window_channel.h"
#include "core/util/debug_log.h"
#include "core/util/method_channel.h"
#include "core/util/virtual_clock.h"
#include "core/viewer/viewer_layout.h"
#include "support/phone_on_loopback.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "ui/app/pages.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;

// Searches depth first: the widget itself, then its children, and null when there is no viewer
// below it. forall also visits a container's internal children, which foreach would leave out. It
// cannot be stopped early, so the check on found keeps the first match and skips the rest.
ViewerScreen* findViewer(Gtk::Widget& root) {
  if (auto* found = dynamic_cast<ViewerScreen*>(&root)) return found;
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  ViewerScreen* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (!found) found = findViewer(child);
  });
  return found;
}

// Adds to the viewer window a record of the debug log, which tests search with logged and print
// with account when a wait runs out, and a helper that sees the loading view off.
class ViewerScreenInWindow : public test::ViewerWindowFixture {
 protected:
  bool logged(std::string_view text) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != line.npos; });
  }
  // The viewer's state and its last log lines, for a failure that shows only under load.
  std::string account(ViewerScreen& viewer) const {
    std::string text = "picture mapped: " + std::to_string(viewer.pictureArea().get_mapped());
    // The session and its picture watch can each be null here, and a failure message must not
    // crash the test, so both are tested first.
    if (viewer.session() && viewer.session()->pictureWatch()) {
      text += ", shape known: " + std::to_string(viewer.session()->pictureWatch()->aspect().has_value());
    }
    text += "\n";
    // With 45 lines kept the loop starts at 15, with 30 or fewer at 0. The size is compared before
    // the subtraction because it is unsigned: 10 - 30 would wrap round to a huge index.
    for (std::size_t at = log.size() > 30 ? log.size() - 30 : 0; at < log.size(); ++at) text += log[at] + "\n";
    return text;
  }
  // The loading view plays its finish over the first picture on the injected clock, 300 ms at most, then goes.
  void letTheLoaderGo(ViewerScreen& viewer) {
    // The clock is moved before the wait, since the loader's finish runs on virtual time. The 10 s
    // below are real time, a limit for the main loop to catch up.
    time.clock.advance(300ms);
    ASSERT_TRUE(test::runLoopUntil([&] { return viewer.loader() == nullptr && !viewer.loaderFinishing(); }, 10s));
  }

  std::vector<std::string> log;
  // Declared after the log it writes to. Members are destroyed in reverse order, so the sink is
  // disconnected before the vector goes.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(ViewerScreenInWindow, ThePhonesLivePictureIsDrawnFittedAndTheEndClosesEverythingOnce) {
  signInDemo();
  resize(1240, 900);  // within the test display's 1280
  ViewerScreen& viewer = openViewer("ph_work");
  // The picture comes over a real WebRTC connection in real time, hence the long limit. Moving the
  // virtual clock would not bring it sooner.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= 5; }, 30s));
  EXPECT_EQ(viewer.videoSize(), (std::optional<std::pair<int, int>>{{360, 640}}));
  // What runs after the picture's own drawing runs too: the last-screen watch learns the shape from drawn frames.
  ASSERT_NE(viewer.session()->pictureWatch(), nullptr);
  // A shape not yet learned reads as 0 here, which fails the comparison with 0.5625 instead of
  // throwing.
  EXPECT_NEAR(viewer.session()->pictureWatch()->aspect().value_or(0), 360.0 / 640.0, 0.001);
  letTheLoaderGo(viewer);
  // 2 s after the shape was learned the drawn picture is kept as the phone's last screen: the phone's own picture
  // at its shape, not a blank one.
  time.clock.advance(2s);
  const models::CloudPhone* kept = nullptr;
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return (kept = state->phones().deviceOrNull("ph_work")) != nullptr && kept->lastScreen != nullptr; }, 10s))
      << account(viewer);
  auto loader = Gdk::PixbufLoader::create();
  loader->write(kept->lastScreen->data(), kept->lastScreen->size());
  loader->close();
  const Glib::RefPtr<Gdk::Pixbuf> lastScreen = loader->get_pixbuf();
  // Only the ratio is compared, as the kept picture need not have the stream's size. Rounding to
  // whole pixels is covered by the 0.01.
  EXPECT_NEAR(static_cast<double>(lastScreen->get_width()) / lastScreen->get_height(), 360.0 / 640.0, 0.01);
  int brightKept = 0;
  const guint8* keptPixels = lastScreen->get_pixels();
  for (int y = 0; y < lastScreen->get_height(); y += 2) {
    for (int x = 0; x < lastScreen->get_width(); x += 2) {
      // Rows are stepped by the rowstride, since a pixbuf may pad its rows beyond width times
      // channels, and pixels by the channel count, which is 4 instead of 3 with alpha.
      const guint8* pixel = keptPixels + y * lastScreen->get_rowstride() + x * lastScreen->get_n_channels();
      // Counts near-white pixels: the sum can reach 765, so 210, 210, 210 gives 630 and counts,
      // while 200, 200, 200 gives 600 and does not. The comparison adds 1 or 0.
      brightKept += pixel[0] + pixel[1] + pixel[2] > 600;
    }
  }
  EXPECT_GT(brightKept, 20) << "the kept picture is the phone's";
  EXPECT_TRUE(logged("viewer[open]: steps {session: "));
  EXPECT_TRUE(logged("viewer[open]: picture after "));
  // The open viewer is entered under its phone and in the count of viewers. Both are read again
  // after leaving, when they must be back at zero.
  EXPECT_EQ(state->viewerSupport().viewerRoutes.count("ph_work"), 1u);
  EXPECT_EQ(state->viewerSupport().openViewers(), 1);

  // Wide: the panel beside the picture; the picture contained in its area at the phone's shape.
  const viewer::Box box = viewer.pictureBox();
  const int areaWidth = viewer.pictureArea().get_allocated_width();
  const int areaHeight = viewer.pictureArea().get_allocated_height();
  EXPECT_NEAR(box.height, areaHeight, 1);
  // In the wide window the height is the limit, so the width follows from it: an area 800 high
  // gives a picture 450 wide, with the rest split evenly left and right.
  EXPECT_NEAR(box.width, areaHeight * 360.0 / 640.0, 1);
  EXPECT_NEAR(box.x, (areaWidth - box.width) / 2, 1);
  EXPECT_EQ(viewer.get_allocated_width() - areaWidth, 320 + 20) << "panel 320 and the two side margins";
  test::settle(window);  // the frame after the loading view left
  auto wide = screenshot("viewer_live_wide");
  // The test picture is black with a white ball and a white stamp row: some of it is bright, and the page beside
  // it keeps its own colour.
  int left = 0, top = 0;
  // The box is in the picture area's coordinates and the screenshot in the window's, so its corner
  // is translated before pixels are read.
  viewer.pictureArea().translate_coordinates(window, static_cast<int>(box.x), static_cast<int>(box.y), left, top);
  int bright = 0;
  // The scan keeps 2 pixels inside the box, so a rounded edge does not bring in the page's colour.
  // A sample at every fourth pixel is enough to meet the white parts.
  for (int y = top + 2; y < top + static_cast<int>(box.height) - 2; y += 4) {
    for (int x = left + 2; x < left + static_cast<int>(box.width) - 2; x += 4) {
      const auto pixel = test::pixelAt(wide, x, y);
      bright += pixel.r + pixel.g + pixel.b > 600;
    }
  }
  EXPECT_GT(bright, 20) << "the phone's picture is drawn in its box";
  // 20 pixels left of the picture's edge, where the page shows. A sum of 0 would be the picture's
  // black, and 90 or more would be too light for the dark page.
  const auto beside = test::pixelAt(wide, left - 20, top + 100);
  EXPECT_LT(beside.r + beside.g + beside.b, 90);
  EXPECT_GT(beside.r + beside.g + beside.b, 0) << "the dark page, not the picture's black";
  // Once the page stands still, new pictures are painted straight into the window.
  const int inPlace = viewer.picture().framesPaintedInPlace();
  EXPECT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesPaintedInPlace() > inPlace + 3; }, 10s));

  // Compact: no panel, the picture takes the width.
  resize(700, 900);
  // With the panel gone, 700 less the two side margins of 10 leaves 680 for the picture area.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.pictureArea().get_allocated_width() == 700 - 20; }, 10s));
  // The count is read after the resize has taken effect, so the next frames are known to be drawn
  // at the compact size.
  const int drawn = viewer.picture().framesDrawn();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() > drawn + 3; }, 10s));
  screenshot("viewer_live_compact");
  // The whole list is compared: a resize that sent keepAwake again would show up as a second
  // entry.
  EXPECT_EQ(windowCalls, (std::vector<std::string>{R"(keepAwake {"on":true})"}));

  // The first Escape opens the controls, the second leaves.
  test::pressKey(window, GDK_KEY_Escape);
  // That something does not happen can be checked only after giving it time, so the loop runs
  // before the viewer is expected to be still there.
  test::runLoopFor(100ms);
  EXPECT_FALSE(viewerGone());
  test::pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return viewerGone(); }, 10s));
  // The page goes after its leaving transition, which a loaded machine draws late.
  ASSERT_TRUE(test::runLoopUntil([&] { return state->viewerSupport().openViewers() == 0; }, 10s));
  // Time for a second closing to show itself. The exact list below allows one keepAwake on and one
  // off, so a repeated call would fail.
  test::runLoopFor(200ms);
  EXPECT_EQ(windowCalls, (std::vector<std::string>{R"(keepAwake {"on":true})", R"(keepAwake {"on":false})"}));
  EXPECT_EQ(state->viewerSupport().openViewers(), 0);
  EXPECT_EQ(state->viewerSupport().viewerRoutes.count("ph_work"), 0u);
  // One session was opened and one is deleted. The delete is a request that may still be under way
  // when the page has gone, so it is waited for.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("DELETE", "/v1/sessions/{session}").size() == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").size(), 1u);
  // The gateway's peer may outlive the page for a while, so the virtual clock goes on 11 s before
  // the peer is expected to be closed.
  time.clock.advance(11s);
  EXPECT_TRUE(test::runLoopUntil([&] { return !phone.gateway.lastPeer()->isOpen(); }, 10s));
}

TEST_F(ViewerScreenInWindow, APhoneThatSendsOnlyStillsIsShownByThem) {
  // Set before the viewer opens, so the phone holds its video back from the start and sends a
  // still every 100 ms instead.
  phone.gateway.script().phone.mediaHeld = true;
  phone.gateway.script().phone.stillsEvery = 100ms;
  signInDemo();
  resize(1240, 900);
  ViewerScreen& viewer = openViewer("ph_work");
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().hasPicture(); }, 30s));
  // The size is that of the stills, 90 by 160, as no video frame has arrived to give 360 by 640.
  EXPECT_EQ(viewer.videoSize(), (std::optional<std::pair<int, int>>{{90, 160}}));
  ASSERT_NE(viewer.session(), nullptr);
  EXPECT_TRUE(viewer.session()->stillPicture().has_value());
  EXPECT_FALSE(viewer.session()->videoShown());
  // A still is enough to end the opening, although videoShown stays false.
  EXPECT_FALSE(viewer.session()->opening());
  letTheLoaderGo(viewer);
  test::settle(window);
  auto shot = screenshot("viewer_stills");
  const viewer::Box box = viewer.pictureBox();
  int x = 0, y = 0;
  // Samples the middle of the box, far from its edges, translated from the picture area to the
  // window that the screenshot shows.
  viewer.pictureArea().translate_coordinates(window, static_cast<int>(box.x + box.width / 2),
                                             static_cast<int>(box.y + box.height / 2), x, y);
  EXPECT_EQ(test::pixelAt(shot, x, y).g, 120) << "the still's colour fills its box";
  EXPECT_NEAR(box.width / box.height, 90.0 / 160.0, 0.01);
}

TEST_F(ViewerScreenInWindow, ANewAttemptLearnsTheShapeAgainAndKeepsTheLastScreen) {
  signInDemo();
  resize(1240, 900);
  ViewerScreen& viewer = openViewer("ph_work");
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= 5; }, 30s));
  letTheLoaderGo(viewer);
  // The reference is held across the retry: the session keeps the same watch and clears what it
  // knows, so the checks below read the second attempt.
  viewer::PictureWatch& watch = *viewer.session()->pictureWatch();
  ASSERT_TRUE(watch.aspect().has_value());

  viewer.session()->retry("test", true);
  // Read with no turn of the main loop in between, so the shape must be forgotten inside retry
  // itself.
  EXPECT_FALSE(watch.aspect().has_value()) << "a new attempt learns the shape afresh";
  ASSERT_TRUE(
      test::runLoopUntil([&] { return cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").size() == 2; }, 30s));
  const int drawn = viewer.picture().framesDrawn();
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() > drawn + 3; }, 30s));
  EXPECT_NEAR(watch.aspect().value_or(0), 360.0 / 640.0, 0.001) << "the same size is told again";
  // With the shape known again, the phone's picture is kept 2 s later.
  time.clock.advance(2s);
  EXPECT_TRUE(test::runLoopUntil(
      [&] {
        const models::CloudPhone* phone = state->phones().deviceOrNull("ph_work");
        return phone && phone->lastScreen;
      },
      10s));
}

TEST_F(ViewerScreenInWindow, AMissingPhoneKeepsEscapeAndACloseControl) {
  signInDemo();
  ViewerScreen& viewer = openViewer("ph_nowhere");
  test::runLoopFor(200ms);
  EXPECT_FALSE(viewer.pictureArea().get_visible());
  // has_focus also needs the window to be the active one, which a test display may not grant.
  // is_focus asks just for the focus within the window, so either will do.
  EXPECT_TRUE(viewer.has_focus() || viewer.is_focus()) << "the page keeps the keys";
  screenshot("viewer_missing_phone");
  EXPECT_TRUE(windowCalls.empty()) << "no keep-awake for a phone that is not there";
  test::pressKey(window, GDK_KEY_Escape);
  EXPECT_TRUE(test::runLoopUntil([&] { return viewerGone(); }, 10s));
  // The phone is unknown, so no session may have been asked for, not even one closed again on
  // leaving.
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").empty());
}

TEST_F(ViewerScreenInWindow, CoveringTheViewerTellsTheGatewayThePictureIsHidden) {
  // Both capabilities are added before the viewer opens, so the gateway has them when the session
  // starts.
  phone.gateway.script().capabilities.push_back("pauses_hidden");
  phone.gateway.script().capabilities.push_back("fresh_keyframe");
  signInDemo();
  resize(1240, 900);
  ViewerScreen& viewer = openViewer("ph_work");
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= 1; }, 30s));
  // Collects the visibility messages in the order the gateway received them. Comparing whole lists
  // means a repeated message fails as well as a missing one: covering gives false, uncovering
  // gives false, true.
  auto told = [&] {
    std::vector<bool> visible;
    for (const auto& message : phone.gateway.lastPeer()->received()) {
      // Without a visible field the message counts as true, so an incomplete message cannot pass
      // for the hidden one awaited below.
      if (message.value("type", "") == "visibility") visible.push_back(message["payload"].value("visible", true));
    }
    return visible;
  };
  navigator.push(std::make_unique<PageRoute>(std::make_unique<Gtk::Label>("over the viewer")));
  EXPECT_TRUE(test::runLoopUntil([&] { return told() == std::vector<bool>{false}; }, 10s));
  navigator.pop();
  EXPECT_TRUE(test::runLoopUntil([&] { return told() == std::vector<bool>{false, true}; }, 10s));
}

TEST_F(ViewerScreenInWindow, LowestLatencyAsksTheGatewayForNoPlayoutBuffer) {
  signInDemo();
  // Stored before the viewer opens, so the session starts with the preference already in force.
  test::runTask(state->preferences().updatePreferences([](models::Preferences& p) { p.setLowestLatency(true); }));
  ViewerScreen& viewer = openViewer("ph_work");
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.picture().framesDrawn() >= 1; }, 30s));
  std::vector<nlohmann::json> asked;
  EXPECT_TRUE(test::runLoopUntil(
      [&] {
        // received() holds all messages so far, so the list is rebuilt on each pass. Without the
        // clear, one request would be counted again on the next pass.
        asked.clear();
        for (const auto& message : phone.gateway.lastPeer()->received()) {
          if (message.value("type", "") == "playout_delay") asked.push_back(message["payload"]);
        }
        return !asked.empty();
      },
      10s));
  // Exactly one request, with both ends of the range at 0.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (nlohmann::json{{"min_ms", 0}, {"max_ms", 0}}));
}

TEST_F(ViewerScreenInWindow, FullScreenFollowsWhatTheRunnerAnswered) {
  signInDemo();
  // Full screen belongs to the window and needs no stream, so a phone that does not exist will do.
  ViewerScreen& viewer = openViewer("ph_nowhere");
  viewer.toggleFullscreen();
  // The viewer reports full screen after the runner has answered, which takes a turn of the loop.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.fullscreen(); }, 10s));
  EXPECT_TRUE(WindowChannel::fullscreen.value());
  EXPECT_EQ(windowCalls.back(), R"(fullscreen {"on":true})");

  // The fixture's own handlers are dropped before one that throws takes the place of the
  // fullscreen handler.
  served.clear();
  served.push_back(methodChannels().serveSync(
      WindowChannel::kChannel, "fullscreen",
      [](const nlohmann::json&) -> nlohmann::json { throw std::runtime_error("no full screen here"); }));
  viewer.toggleFullscreen();
  test::runLoopFor(100ms);
  EXPECT_TRUE(viewer.fullscreen()) << "a failed call changes nothing";
  EXPECT_TRUE(WindowChannel::fullscreen.value());
  // The value is static and would stay true for the tests that follow, so it is put back by hand.
  WindowChannel::fullscreen.set(false);
}

TEST_F(ViewerScreenInWindow, TheOpenPhoneActionPushesTheViewerAboveItsCaller) {
  Pages::clear();
  definePages();
  signInDemo();
  openPage(std::make_unique<Gtk::Label>("home"));
  // The caller's widget tells the action where it was started from, so it must belong to the page
  // now on top.
  Gtk::Widget* from = navigator.current() ? &navigator.current()->widget() : nullptr;
  ASSERT_NE(from, nullptr);
  Pages::run(ActionKey::openPhone, PageArgs{.phoneId = "ph_nowhere", .from = from});
  // Two pages: the viewer was pushed above home and did not replace it.
  ASSERT_EQ(navigator.depth(), 2u);
  EXPECT_EQ(navigator.current()->enterDuration(), 400ms);
  EXPECT_EQ(navigator.current()->exitDuration(), 300ms);
  // The viewer may sit inside other widgets of the route, so the whole tree is searched.
  EXPECT_NE(findViewer(navigator.current()->widget()), nullptr);
  Pages::clear();
}

}  // namespace
}  // namespace zelvo::ui

namespace zelvo::ui {
namespace {

// Without a service client there is no phone to show: the drawn home screen stands in its place, at a phone's
// shape, over the page.
TEST(ViewerWithoutService, ShowsTheDrawnHomeScreen) {
  // Declared before the screen that is handed it, so it is still there when the screen is
  // destroyed.
  VirtualClock clock;
  Gtk::Window window;
  window.set_default_size(900, 700);
  ViewerScreen screen("ph_demo", clock);
  window.add(screen);
  test::showAndWaitForDraw(window);
  test::runLoopFor(std::chrono::milliseconds(200));
  auto shot = test::saveScreenshot(window, "viewer_without_service");
  Gtk::DrawingArea& area = screen.pictureArea();
  ASSERT_TRUE(area.get_visible());
  // Works out the home screen's box with the layout's own function at a shape of 0.45: an area of
  // 900 by 700 would give 315 by 700, centred.
  const viewer::Box home =
      viewer::fitPicture(area.get_allocated_width(), area.get_allocated_height(), 0.45, models::StreamFit::contain);
  // Makes sure that a point 8 pixels in from the left edge lies well inside the box.
  ASSERT_GT(home.width, 40);
  int x = 0, y = 0;
  area.translate_coordinates(window, static_cast<int>(home.x + 8), static_cast<int>(home.y + home.height / 2), x, y);
  // The wallpaper's dark green glass, left of the app grid.
  const test::Rgb wallpaper = test::pixelAt(shot, x, y);
  // Each channel may be 14 off, as the wallpaper is not one flat colour at this point: red 0x1A is
  // 26, so 12 to 40 passes.
  EXPECT_NEAR(wallpaper.r, 0x1A, 14);
  EXPECT_NEAR(wallpaper.g, 0x24, 14);
  EXPECT_NEAR(wallpaper.b, 0x22, 14);
  // No session at all and a session without a stream both give null here, and either is right.
  EXPECT_EQ(screen.session() ? screen.session()->stream() : nullptr, nullptr) << "nothing connects";
}

}  // namespace
}  // namespace zelvo::ui
