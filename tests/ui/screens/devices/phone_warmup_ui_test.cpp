// Warming a phone ahead from the screens that lead to it, with real pointer input over the service double and its
// real phone: a press on the phone's tile in the list, and the phone's page shown, whose "Open phone" then takes
// over the background session the page asked for.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/util/debug_log.h"
#include "core/viewer/stream_sizes.h"
#include "support/phone_on_loopback.h"
#include "support/ui/accessible_find.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/device_detail/device_detail_screen.h"
#include "ui/screens/device_stage/device_stage.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/viewer/viewer_screen.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

class PhoneWarmupUiTest : public AppWindowFixture {
 protected:
  PhoneWarmupUiTest() {
    ui::Pages::clear();
    ui::definePages();
    state->warmups().mediaOptions = PhoneOnLoopback::media();
    signInDemo();
  }
  ~PhoneWarmupUiTest() override {
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    runLoopFor(400ms);
    time.clock.advance(11s);
    runLoopFor(200ms);
    ui::Pages::clear();
  }

  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool loggedStarting(const std::string& start) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(start); });
  }
  std::string warmId() const { return state->warmups().current() ? state->warmups().current()->deviceId : ""; }
  std::size_t sessionsAsked() const { return cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").size(); }

  // The middle of a phone's picture in the list, in window coordinates, once the list has taken its last changes
  // (an open moves the phone first).
  std::pair<int, int> tileMiddle(ui::DevicesScreen& list, const std::string& id) {
    drainLoop();
    list.rebuildNow();
    test::settle(window);
    const std::optional<Gdk::Rectangle> rect = list.canvas().rectOf(id);
    EXPECT_TRUE(rect) << id;
    if (!rect) return {0, 0};
    int x = 0, y = 0;
    list.canvas().area().translate_coordinates(window, rect->get_x() + rect->get_width() / 2,
                                               rect->get_y() + rect->get_height() / 3, x, y);
    return {x, y};
  }

  PhoneOnLoopback phone{cloud, client->streaming()};
  std::vector<std::string> log;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(PhoneWarmupUiTest, APressWarmsThePhoneItMayOpenAndLetsGoWhenThePressEndsWithoutOpening) {
  // Opening tells the warm-ups, as the shell's open does.
  std::vector<std::string> opened;
  ui::Pages::define(ui::ActionKey::openPhone, [&](const ui::PageArgs& args) {
    opened.push_back(args.phoneId);
    state->warmups().opening(args.phoneId);
  });
  openPage(ui::Pages::build(ui::PageKey::devices));
  auto* list = dynamic_cast<ui::DevicesScreen*>(&navigator.current()->widget());
  ASSERT_NE(list, nullptr);

  // A phone that cannot stream yet warms nothing (its click still opens it, to start it).
  auto [offX, offY] = tileMiddle(*list, "ph_test");
  buttonDownAt(window, offX, offY, 1);
  EXPECT_TRUE(logged("warm[ph_test]: not loading ahead, not online"));
  EXPECT_EQ(warmId(), "");
  buttonUpAt(window, offX, offY, 1);
  EXPECT_EQ(opened, std::vector<std::string>{"ph_test"});

  // The press warms the phone; the tap's open raises it past the press, so the release keeps it warm.
  auto [workX, workY] = tileMiddle(*list, "ph_work");
  buttonDownAt(window, workX, workY, 1);
  ASSERT_EQ(warmId(), "ph_work");
  EXPECT_EQ(state->warmups().current()->stage, WarmStage::press);
  EXPECT_TRUE(state->warmups().current()->connection->isParked());
  buttonUpAt(window, workX, workY, 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"ph_test", "ph_work"}));
  ASSERT_EQ(warmId(), "ph_work") << "the open came before the press ended";
  EXPECT_EQ(state->warmups().current()->stage, WarmStage::opening);

  // Another phone's press takes over; held into its menu, that press ends without an open and the warm phone goes.
  auto [gamesX, gamesY] = tileMiddle(*list, "ph_games_1");
  buttonDownAt(window, gamesX, gamesY, 1);
  ASSERT_EQ(warmId(), "ph_games_1");
  EXPECT_TRUE(loggedStarting("warm[ph_work]: closed after ")) << "another phone";
  EXPECT_FALSE(state->warmups().current()->backgroundSession) << "a press alone asks no session";
  time.clock.advance(ui::DeviceCanvas::kHoldTime);
  drainLoop();
  EXPECT_EQ(warmId(), "");
  EXPECT_TRUE(logged("warm[ph_games_1]: closed after 500 ms (press ended)"));
  buttonUpAt(window, gamesX, gamesY, 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"ph_test", "ph_work"})) << "a held press opens the menu only";
  EXPECT_EQ(sessionsAsked(), 0u);
}

// In the shell a press also makes the phone's stage page, out of sight and starting nothing: a press that ends
// without an open lets it go, and the release's open shows that very page.
TEST_F(PhoneWarmupUiTest, AShellPressMakesTheStagePageThatItsOpenShows) {
  resize(1360, 900);
  openPage(ui::Pages::build(ui::PageKey::shell, {.tab = "phones"}));
  ui::AppShell* shell = ui::AppShell::current();
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return shell->canSwapSidebar() && shell->get_mapped(); }));
  auto* list = findWidget<ui::DevicesScreen>(*shell);
  ASSERT_NE(list, nullptr);
  ui::Navigator& pane = *shell->paneNavigator();
  auto stagePage = [&] { return findWidget<ui::DeviceStage>(pane); };

  // Held into its menu: the page made for the press goes with it.
  auto [gamesX, gamesY] = tileMiddle(*list, "ph_games_1");
  buttonDownAt(window, gamesX, gamesY, 1);
  ASSERT_EQ(warmId(), "ph_games_1");
  ui::DeviceStage* made = stagePage();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->phoneId(), "ph_games_1");
  EXPECT_EQ(ui::Navigator::routeOf(*made), nullptr);
  time.clock.advance(ui::DeviceCanvas::kHoldTime);
  drainLoop();
  EXPECT_EQ(stagePage(), nullptr) << "the press ended without an open";
  buttonUpAt(window, gamesX, gamesY, 1);
  test::pressKey(window, GDK_KEY_Escape);
  drainLoop();

  // Pressed: made, laid out and drawn out of sight, its viewer not started, the list still under the pointer.
  auto [workX, workY] = tileMiddle(*list, "ph_work");
  buttonDownAt(window, workX, workY, 1);
  ASSERT_EQ(warmId(), "ph_work");
  made = stagePage();
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return made->viewer() && made->get_allocated_width() > 1; }));
  drainLoop();
  EXPECT_FALSE(made->get_mapped());
  EXPECT_EQ(made->viewer()->session(), nullptr);
  EXPECT_EQ(sessionsAsked(), 0u);
  EXPECT_EQ(state->warmups().current()->stage, WarmStage::press);

  // Released: the open shows the page made for it, which then starts and shows the phone.
  buttonUpAt(window, workX, workY, 1);
  ASSERT_NE(pane.current(), nullptr);
  EXPECT_EQ(findWidget<ui::DeviceStage>(pane.current()->widget()), made);
  ASSERT_TRUE(runLoopUntil([&] { return made->viewer()->picture().framesReceived() > 0; }, 20s)) << "no picture";
  EXPECT_EQ(sessionsAsked(), 1u);
}

TEST_F(PhoneWarmupUiTest, ThePageAsksABackgroundSessionThatItsOpenTakesOver) {
  // The phone streams at the size its first open set, as a returning user's does.
  runTask(viewer::applyDefaultResolution(*state, "ph_work"));
  ASSERT_TRUE(viewer::streamSizeAllowed(*state->phones().deviceOrNull("ph_work")));

  auto page = std::make_unique<ui::DeviceDetailScreen>("ph_work");
  ui::DeviceDetailScreen& screen = *page;
  openPage(std::move(page));
  drainLoop();
  screen.rebuildNow();
  test::settle(window);
  ASSERT_EQ(warmId(), "ph_work");
  const std::shared_ptr<WarmPhone> warm = state->warmups().current();
  EXPECT_EQ(warm->stage, WarmStage::details);
  EXPECT_TRUE(warm->backgroundSession);
  ASSERT_TRUE(runLoopUntil([&] { return warm->ready || state->warmups().current() != warm; }, 20s));
  ASSERT_EQ(state->warmups().current(), warm) << "the warm phone closed before the open";
  EXPECT_EQ(sessionsAsked(), 1u);

  Gtk::Widget* open = findAccessible(screen, "Open phone");
  ASSERT_NE(open, nullptr);
  clickMiddleOf(window, *open);
  ui::ViewerScreen* viewer = nullptr;
  ASSERT_TRUE(runLoopUntil(
      [&] {
        viewer = findWidget<ui::ViewerScreen>(navigator.current()->widget());
        return viewer && viewer->picture().framesReceived() > 0;
      },
      20s))
      << "no picture";
  EXPECT_EQ(sessionsAsked(), 1u) << "the page's background session is the one in use";
  EXPECT_EQ(state->warmups().current(), nullptr) << "handed over to the viewer";
  EXPECT_FALSE(loggedStarting("warm[ph_work]: closed after ")) << "promoted, never closed";
}

}  // namespace
}  // namespace zelvo::test
