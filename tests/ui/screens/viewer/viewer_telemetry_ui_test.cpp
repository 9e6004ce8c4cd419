// What the viewer shows of its stream in a real window: the statistics lines, the tray's latency pill, stream label
// and picture picker over the service double's real phone; the loading view, the problem card and the slow-link
// note on their own.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/state/app_state.h"
#include "core/viewer/picture_picker.h"
#include "support/run_task.h"
#include "support/ui/accessible_find.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/viewer_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/viewer/preview_loading.h"
#include "ui/screens/viewer/stream_picture_picker.h"
#include "ui/screens/viewer/viewer_controls.h"
#include "ui/screens/viewer/viewer_panel.h"
#include "ui/screens/viewer/viewer_screen.h"
#include "ui/screens/viewer/viewer_sides.h"
#include "ui/screens/viewer/viewer_tour.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using namespace std::chrono_literals;

// Opens a live viewer, moves the virtual clock until readings arrive, and clicks widgets at their
// place in the window. Parts of the viewer that need no stream are shown by themselves with
// showAlone, fed with data made up in the test.
class ViewerTelemetryInWindow : public test::ViewerWindowFixture {
 protected:
  // The fold is static and shared by all pickers, so a test that unfolds the sizes would leave
  // them open for the next one.
  ~ViewerTelemetryInWindow() override { viewer::PickerFold::set(false); }

  ViewerScreen& openLive(int width = 1240, bool tourUnseen = false) {
    signInDemo();
    // Reset after signing in and before the viewer opens, so the viewer finds the tour unseen when
    // it decides whether to show it.
    if (tourUnseen) state->viewerSupport().resetViewerTour();
    resize(width, 900);
    ViewerScreen& viewer = openViewer();
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function that
    // returns a reference cannot do.
    EXPECT_TRUE(picturesDrawn(viewer, 3));
    return viewer;
  }
  // Readings on the virtual clock until `done`.
  bool readUntil(const std::function<bool()>& done) {
    return test::runLoopUntil(
        [&] {
          // The condition is tested before the clock moves, so nothing is advanced once it holds.
          // Otherwise each pass adds 2 s of virtual time and gives the real connection 30 ms to
          // answer; three passes make 6 s of readings.
          if (done()) return true;
          time.clock.advance(2s);
          test::runLoopFor(30ms);
          return false;
        },
        30s);
  }
  // If the widget is not laid out in time, the assertion leaves this helper without a click. It
  // does not end the calling test, which goes on with the failure recorded.
  void clickOn(Gtk::Widget& widget) {
    // Not before it is laid out: coordinates read 0,0 until then.
    ASSERT_TRUE(test::runLoopUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, 5s));
    test::clickMiddleOf(window, widget);
  }
  // A page of its own holding `child` on the viewer's dark ground.
  void showAlone(Gtk::Widget& child, int width, int height) {
    // An event box has a window of its own to paint the ground on. The child stays owned by the
    // caller, while the box is handed over to the page.
    auto box = std::make_unique<Gtk::EventBox>();
    box->override_background_color(Gdk::RGBA("rgb(10,11,14)"));
    box->add(child);
    child.set_size_request(width, height);
    // Centred, so the child keeps the size asked for instead of being stretched to fill the
    // window.
    child.set_halign(Gtk::ALIGN_CENTER);
    child.set_valign(Gtk::ALIGN_CENTER);
    openPage(std::move(box));
    child.show();
    test::settle(window);
  }
};

TEST_F(ViewerTelemetryInWindow, StatsLinesPillStreamLabelAndTheTraysPicker) {
  // Narrower than the panel needs: the controls live in the tray.
  ViewerScreen& viewer = openLive(860);
  // Saving runs while the loop turns, so the task is held in a variable and the test waits until
  // no save is pending.
  test::RunningTask saved(state->preferences().updatePreferences([](models::Preferences& p) { p.showStats = true; }));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->preferences().pendingPreferenceSaves() == 0; }, 10s));
  // The round trip shows from the first reading, so it is awaited before the rates.
  ASSERT_TRUE(readUntil([&] { return viewer.statsOverlay().text().find("rtt") != std::string::npos; }));
  // Rates need two readings: the frame rate joins from the second one on.
  ASSERT_TRUE(readUntil([&] { return viewer.statsOverlay().text().find("fps") != std::string::npos; }))
      << viewer.statsOverlay().text();
  const std::string stats = viewer.statsOverlay().text();
  EXPECT_NE(stats.find("fps"), std::string::npos) << stats;
  EXPECT_TRUE(viewer.statsOverlay().get_visible());
  screenshot("viewer_stats_overlay");

  // The tray: pill, stream label and the compact picker; the statistics step aside meanwhile.
  viewer.controls()->openTray();
  // 1.0 is the fully open tray. Clicks made while it still slides could miss their targets.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.controls()->trayValue() == 1.0; }, 10s));
  EXPECT_FALSE(viewer.statsOverlay().get_visible());
  ASSERT_NE(viewer.pingLine(), nullptr);
  // rfind with position 0 tests whether the text starts with these words. The milliseconds after
  // them differ from run to run.
  EXPECT_EQ(viewer.pingLine()->look().label.rfind("Connection excellent, ", 0), 0u) << viewer.pingLine()->look().label;
  EXPECT_EQ(viewer.controls()->tray().streamLabel().rfind("360\u00d7640", 0), 0u)
      << viewer.controls()->tray().streamLabel();
  ASSERT_NE(test::findAccessible(window, "Picture: Auto"), nullptr);
  const auto presets = viewer::quickStreamSizes();
  const std::vector<viewer::StreamSizePreset> sizes(presets.begin(), presets.end());
  // The label is built from the phone's present stream width with the viewer's own functions, so
  // the test does not depend on which size the double starts with.
  const std::string folded =
      viewer::foldLabel(true, viewer::sizeLabel(sizes, state->phones().deviceOrNull("ph_work")->stream.width), false);
  ASSERT_NE(test::findAccessible(window, folded), nullptr) << folded;
  test::settle(window);
  screenshot("viewer_tray_picker_compact");

  // Unfolding the sizes shows them; picking a quality and a size reaches the service.
  clickOn(*test::findAccessible(window, folded));
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer::PickerFold::open(); }, 5s));
  test::settle(window);
  ASSERT_NE(test::findAccessible(window, "Picture size: 720p"), nullptr);
  screenshot("viewer_tray_picker_sizes");
  clickOn(*test::findAccessible(window, "Picture: Data saver"));
  // Each choice is awaited before the next click, so a failure tells which of the two did not get
  // through.
  ASSERT_TRUE(
      test::runLoopUntil([&] { return state->viewerSupport().streamQualityMode("ph_work") == StreamQualityChoice::dataSaver; }, 10s));
  clickOn(*test::findAccessible(window, "Picture size: 720p"));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().deviceOrNull("ph_work")->stream.width == 720; }, 10s));
  test::settle(window);
  // Choosing a size leaves the list unfolded and renames the fold to the new size.
  EXPECT_NE(test::findAccessible(window, "Picture size 720p. Hide sizes"), nullptr);
}

TEST_F(ViewerTelemetryInWindow, TheFullPickerExplainsTheModeAndSharesTheFold) {
  signInDemo();
  StreamPicturePicker full({.compact = false});
  // Two pickers with the same facts, built apart from each other. What they share is the static
  // fold, which the click below puts to the test.
  StreamPicturePicker compact({.compact = true});
  PickerFacts facts;
  facts.mode = StreamQualityChoice::automatic;
  // The mode is what was chosen and current is what automatic has settled on, so the two may
  // differ.
  facts.current = StreamQualityChoice::balanced;
  for (const auto& preset : viewer::quickStreamSizes()) facts.sizes.push_back(preset);
  // 600 is the width of none of the quick sizes, so both pickers call the size Custom.
  facts.width = 600;
  full.set(facts);
  compact.set(facts);
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 30);
  column->pack_start(full, Gtk::PACK_SHRINK);
  column->pack_start(compact, Gtk::PACK_SHRINK);
  // showAlone shows the column itself but not what is in it, so the pickers are shown here.
  column->show_all();
  showAlone(*column, 300, 420);
  EXPECT_NE(test::findAccessible(window, "Advanced, picture size Custom. Show sizes"), nullptr);
  // Unfolded in one, unfolded in both.
  clickOn(*test::findAccessible(window, "Advanced, picture size Custom. Show sizes"));
  test::settle(window);
  // The click went to the full picker, yet the compact one must read Hide sizes as well.
  EXPECT_NE(test::findAccessible(window, "Advanced, picture size Custom. Hide sizes"), nullptr);
  EXPECT_NE(test::findAccessible(window, "Picture size Custom. Hide sizes"), nullptr);
  screenshot("viewer_picker_full");
}

TEST_F(ViewerTelemetryInWindow, TheLoadingViewSweepsThenOffersItsActionsAfterFifteenSeconds) {
  int retries = 0;
  int savers = 0;
  // The region goes into the headline, and the two callbacks count clicks. The loader is given the
  // fixture's clock, so its fifteen seconds pass without waiting.
  PreviewLoading loader(
      {.region = "Frankfurt", .onRetry = [&] { ++retries; }, .onSaver = [&] { ++savers; }, .expected = 2000ms},
      time.clock);
  showAlone(loader, 360, 640);
  EXPECT_TRUE(loader.sweeping());
  EXPECT_FALSE(loader.card().shown);
  // The loader runs on the virtual clock: moving it on is all it waits for.
  time.clock.advance(600ms);
  test::settle(window);
  screenshot("viewer_loader_start");

  // Now 10.6 s in with the 600 ms above: slow enough for the card, too early for its buttons.
  time.clock.advance(10s);
  test::settle(window);
  EXPECT_TRUE(loader.slow());
  EXPECT_EQ(loader.card().headline, "Connecting to your phone in Frankfurt");
  EXPECT_EQ(loader.card().hint, "Phones far away take a few seconds longer to open.");
  EXPECT_FALSE(loader.card().retry);
  // At 15.6 s the fifteen seconds are over, so the hint changes and both actions appear.
  time.clock.advance(5s);
  test::settle(window);
  EXPECT_EQ(loader.card().hint, "This is taking longer than usual.");
  ASSERT_NE(test::findAccessible(window, "Try again"), nullptr);
  ASSERT_NE(test::findAccessible(window, "Start in Data saver"), nullptr);
  screenshot("viewer_loader_15s");
  clickOn(*test::findAccessible(window, "Start in Data saver"));
  clickOn(*test::findAccessible(window, "Try again"));
  // One click on each button, and each callback ran once, so the two are not mixed up.
  EXPECT_EQ(savers, 1);
  EXPECT_EQ(retries, 1);

  // The picture arrives: the view finishes once and calls back.
  int done = 0;
  PreviewParams arrived{.region = "Frankfurt", .expected = 2000ms, .arrived = true, .onDone = [&] { ++done; }};
  loader.set(arrived);
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        // Small steps let the sweep pass through its frames, with the loop drawing between them,
        // until the finish is reached.
        time.clock.advance(20ms);  // the sweep's time, frame by frame
        return loader.finished();
      },
      10s));
  time.clock.advance(1s);  // once: later time brings no second call
  test::drainLoop();
  EXPECT_EQ(done, 1);
}

TEST_F(ViewerTelemetryInWindow, WithoutAnimationTheBlocksStandStillAndArrivalFinishesAtTheNextFrame) {
  Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  // The setting belongs to the whole process, so its value is kept here and put back at the end.
  const bool before = settings->property_gtk_enable_animations();
  // Switched off before the loader is built, so that it starts without the sweep.
  settings->property_gtk_enable_animations() = false;
  int done = 0;
  PreviewLoading loader({.expected = 2000ms, .onDone = [&] { ++done; }}, time.clock);
  showAlone(loader, 320, 620);
  EXPECT_FALSE(loader.sweeping());
  PreviewParams arrived{.expected = 2000ms, .arrived = true, .onDone = [&] { ++done; }};
  loader.set(arrived);
  // Checked before the loop turns: set returns first, and the finish with its callback comes at a
  // later frame.
  EXPECT_FALSE(loader.finished()) << "not inside the call";
  ASSERT_TRUE(test::runLoopUntil([&] { return loader.finished(); }, 5s));
  // The old and the new parameters both carry a callback that adds to the same count, so 1 also
  // rules out that both ran.
  EXPECT_EQ(done, 1);
  settings->property_gtk_enable_animations() = before;
}

TEST_F(ViewerTelemetryInWindow, TheProblemCardAndTheSlowLinkNote) {
  int retries = 0;
  auto column = std::make_unique<Gtk::Overlay>();
  // The last argument is the Data saver action. Left empty, the card offers Try again alone.
  StreamProblemCard card("The stream connected but sent no picture", [&] { ++retries; }, {});
  column->add(card);
  SlowLinkNote note([] {});
  note.set_margin_top(30);
  // The note lies over the card in an overlay, so showing or hiding it does not move the card.
  column->add_overlay(note);
  column->show_all();
  showAlone(*column, 420, 520);
  EXPECT_EQ(test::findAccessible(window, "Try in Data saver"), nullptr) << "only with its action";
  ASSERT_NE(test::findAccessible(window, "Try again"), nullptr);
  clickOn(*test::findAccessible(window, "Try again"));
  EXPECT_EQ(retries, 1);
  note.set(true, 1);
  // The note fades in, so its opacity has to reach 1.0 before the screenshot.
  ASSERT_TRUE(test::runLoopUntil([&] { return note.opacityNow() == 1.0; }, 5s));
  test::settle(window);
  screenshot("viewer_problem_card_and_slow_note");
  note.set(false, 2);
  // Read with no turn of the loop since the call, so the note must be hidden inside set and not
  // after a fade.
  EXPECT_FALSE(note.get_visible()) << "swiped away: gone at once";
}

TEST_F(ViewerTelemetryInWindow, ThePanelAndTheRailRunTheViewersActions) {
  signInDemo();
  std::vector<viewer::PanelAction> ran;
  // The panel hands all its actions to one callback. Recording them in order lets the tests below
  // compare exactly what ran.
  ViewerPanel panel({.run = [&](viewer::PanelAction action) { ran.push_back(action); }});
  ViewerPanelData data;
  data.name = "Work phone";
  data.factsLine = "Pixel 7 \u00b7 ZP-1234 \u00b7 Android 14";
  data.latencyMs = 48;
  // These facts decide which buttons are there: a viewer in its own window offers no switching of
  // phones, and a loaded, enabled proxy reads Proxy: On.
  data.facts = {.inWindow = true,
                .hasSound = true,
                .hideOffered = true,
                .proxy = viewer::ProxySwitchLook{.loaded = true, .enabled = true}};
  data.picker.sizes = {};
  panel.set(data);
  panel.show();
  showAlone(panel, 320, 860);
  for (const char* name :
       {"Hide controls", "Volume up", "Sound on", "Rotate", "Full screen", "Paste text", "Screenshot", "Files",
        "Install an APK", "Proxy: On", "Phone settings", "Report a problem", "Disconnect", "Picture: Auto"}) {
    EXPECT_NE(test::findAccessible(window, name), nullptr) << name;
  }
  EXPECT_EQ(test::findAccessible(window, "Switch phone"), nullptr) << "never in a viewer window";
  screenshot("viewer_panel_full");
  clickOn(*test::findAccessible(window, "Files"));
  clickOn(*test::findAccessible(window, "Install an APK"));
  EXPECT_EQ(ran, (std::vector<viewer::PanelAction>{viewer::PanelAction::files, viewer::PanelAction::installApk}));
  ASSERT_NE(panel.fade(), nullptr);

  // The rail of a viewer window 860 high: icon tiles with tooltips, the ping line; a switch under way takes no taps.
  ran.clear();
  data.compact = true;
  // Of the 860 pixels of height 68 are taken off, so the rail's width is worked out for 792. Cut
  // to whole pixels it comes to 43.
  data.width = ViewerPanel::railWidthInWindow(860 - 68);
  // The proxy is still on while it switches, so its name stays and just the taps are refused.
  data.facts.proxy->switching = true;
  panel.set(data);
  panel.set_size_request(static_cast<int>(data.width), 860);
  test::settle(window);
  EXPECT_EQ(panel.get_allocated_width(), 43);
  Gtk::Widget* expand = test::findAccessible(window, "Show controls");
  ASSERT_NE(expand, nullptr);
  EXPECT_EQ(expand->get_tooltip_text(), "Show controls (Ctrl+K)");
  // The rail puts the 48 ms set above into words for a screen reader.
  ASSERT_NE(test::findAccessible(window, "Good, 48 milliseconds"), nullptr);
  screenshot("viewer_panel_rail");
  clickOn(*expand);
  // Still named while it takes no taps: a disabled button.
  Gtk::Widget* proxy = test::findAccessible(window, "Proxy: On");
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
  clickOn(*proxy);
  // The click on the proxy tile added nothing, so expand stands alone.
  EXPECT_EQ(ran, (std::vector<viewer::PanelAction>{viewer::PanelAction::expand}));
}

TEST_F(ViewerTelemetryInWindow, TheLiveViewersPanelOpensTheFilesSide) {
  // At the default width of 1240 there is room for the panel, 320 wide, beside the picture.
  ViewerScreen& viewer = openLive();
  ASSERT_NE(viewer.panel(), nullptr);
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.panel()->get_mapped(); }, 10s));
  EXPECT_EQ(viewer.panel()->get_allocated_width(), 320);
  EXPECT_FALSE(viewer.panel()->data().compact);
  // Searched in the panel and not in the whole window, so a Files control elsewhere cannot be
  // taken for it.
  Gtk::Widget* files = test::findAccessible(*viewer.panel(), "Files");
  ASSERT_NE(files, nullptr);
  test::settle(window);
  screenshot("viewer_live_panel");
  clickOn(*files);
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.sides()->shown() == ViewerSide::files; }, 10s));
  // Beside the side page the controls turn into the rail.
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.panel()->data().compact; }, 10s));
  EXPECT_TRUE(viewer.panel()->data().facts.filesOpen);
}

TEST_F(ViewerTelemetryInWindow, TheTourSpotlightsTheOrbGoesOnAndIsRecordedAsSeen) {
  // Narrower than the panel needs: the orb stands over the picture.
  ViewerScreen& viewer = openLive(860, true);
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.tour() != nullptr && viewer.tour()->get_mapped(); }, 10s));
  // Valid while the tour is open. After Escape the viewer drops it, so from there on the test asks
  // viewer.tour() again.
  ViewerTour& tour = *viewer.tour();
  ASSERT_EQ(tour.steps().size(), 4u);
  EXPECT_EQ(tour.get_accessible()->get_name(), "Getting started, step 1 of 4");
  // The spot is empty until the orb has been laid out and measured, so it cannot be read right
  // after mapping.
  ASSERT_TRUE(test::runLoopUntil([&] { return tour.spot().has_value(); }, 10s)) << "the orb is measured";
  test::settle(window);
  test::runLoopFor(100ms);
  // The spot stands on the orb where it is now, not where it stood before the viewer placed it.
  ControlOrb& orb = viewer.controls()->orb();
  int x = 0, y = 0;
  // The spot is given in the tour's coordinates, so the orb's corner is translated into them
  // before the two are compared.
  ASSERT_TRUE(orb.translate_coordinates(tour, 0, 0, x, y));
  ASSERT_TRUE(tour.spot());
  EXPECT_EQ(*tour.spot(), (layout::Rect{static_cast<double>(x), static_cast<double>(y),
                                        static_cast<double>(orb.get_allocated_width()),
                                        static_cast<double>(orb.get_allocated_height())}));
  // 0,0 is what an orb not yet placed would report, and the comparison above would accept it if
  // both were wrong together.
  EXPECT_GT(x, 0);
  EXPECT_GT(y, 0);
  // The card keeps out of the spot's way. In a tour 900 high, a spot at 700 and 56 high has its
  // middle at 728, below 450, so the card goes to the top.
  EXPECT_EQ(tour.cardAtTop(), tour.spot()->y + tour.spot()->height / 2 > tour.get_allocated_height() / 2.0);
  screenshot("viewer_tour_spotlight");

  clickOn(*test::findAccessible(tour, "Next"));
  ASSERT_TRUE(test::runLoopUntil([&] { return tour.index() == 1; }, 5s));
  test::clickAt(window, 20, 400);  // the scrim goes on too
  ASSERT_TRUE(test::runLoopUntil([&] { return tour.index() == 2; }, 5s));
  EXPECT_FALSE(tour.spot()) << "the Back step points at nothing";
  EXPECT_TRUE(tour.cardAtTop());
  test::settle(window);
  screenshot("viewer_tour_back_step");
  // Going through the steps is not enough: the tour counts as seen when it ends.
  EXPECT_FALSE(state->viewerSupport().viewerTourSeen());

  // Escape ends the tour instead of leaving, and records it.
  const std::size_t depth = navigator.depth();
  test::pressKey(window, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return viewer.tour() == nullptr; }, 5s));
  EXPECT_TRUE(state->viewerSupport().viewerTourSeen());
  // Leaving would take a moment, so the loop runs on before the depth is compared.
  test::runLoopFor(100ms);
  EXPECT_EQ(navigator.depth(), depth) << "the viewer stays";
}

TEST_F(ViewerTelemetryInWindow, TheHiddenStyleTourHasThreeStepsWithoutASpotAndGotItEndsIt) {
  signInDemo();
  bool done = false;
  // The function that measures the orb finds none, as the hidden style has no orb to point at.
  ViewerTour tour(
      models::ControlStyle::hidden, models::BackAction::exit,
      []() -> std::optional<layout::Rect> { return std::nullopt; }, [&] { done = true; });
  showAlone(tour, 600, 700);
  ASSERT_EQ(tour.steps().size(), 3u);
  EXPECT_FALSE(tour.spot());
  EXPECT_TRUE(tour.cardAtTop());
  screenshot("viewer_tour_hidden_style");
  tour.next();
  // From index 0 two steps lead to index 2, the last of three, where the button reads Got it
  // instead of Next.
  tour.next();
  ASSERT_NE(test::findAccessible(tour, "Got it"), nullptr);
  clickOn(*test::findAccessible(tour, "Got it"));
  ASSERT_TRUE(test::runLoopUntil([&] { return done; }, 5s));
  // Fewer steps after a change of style keep the index within them.
  tour.setPreferences(models::ControlStyle::floating, models::BackAction::exit);
  EXPECT_EQ(tour.steps().size(), 4u);
  EXPECT_EQ(tour.index(), 2u);
}

}  // namespace
}  // namespace zelvo::ui
