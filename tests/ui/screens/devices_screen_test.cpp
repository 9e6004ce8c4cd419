#include "ui/screens/devices/devices_screen.h"

#include <gtest/gtest.h>

#include "core/api/path_segment.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/screens/devices/device_list_stand_ins.h"
#include "ui/screens/devices/incident_banner.h"
#include "ui/screens/devices/phone_list_toolbar.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using ui::DeviceCanvas;
using ui::DevicesScreen;
using Body = devices::ListBody;

// The phone list in a real window over the service double: the demo account's twelve phones.
class DevicesScreenTest : public AppWindowFixture {
 protected:
  DevicesScreenTest() {
    ui::Pages::clear();
    ui::definePages();
    ui::Pages::define(ui::ActionKey::openPhone, [this](const ui::PageArgs& args) { opened.push_back(args.phoneId); });
  }
  ~DevicesScreenTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
  }

  DevicesScreen& open() {
    openPage(ui::Pages::build(ui::PageKey::devices));
    auto* found = dynamic_cast<DevicesScreen*>(&navigator.current()->widget());
    if (!found) throw std::runtime_error("the devices page is not the phone list");
    screen = found;
    settleScreen();
    return *found;
  }
  void settleScreen() {
    drainLoop();
    screen->rebuildNow();
    test::settle(window);
  }
  // Clicks the middle of a phone's picture.
  void clickPhone(const std::string& id) {
    std::optional<Gdk::Rectangle> rect = screen->canvas().rectOf(id);
    ASSERT_TRUE(rect) << id;
    int x = 0, y = 0;
    screen->canvas().area().translate_coordinates(window, rect->get_x() + rect->get_width() / 2,
                                                   rect->get_y() + rect->get_height() / 3, x, y);
    clickAt(window, x, y);
    runLoopUntil([&] { return !opened.empty() || ui::Toast::current(); }, 5s);
  }
  std::size_t listRequests() { return cloud.requestsTo("GET", "/v1/devices").size(); }

  DevicesScreen* screen = nullptr;
  std::vector<std::string> opened;
};

TEST_F(DevicesScreenTest, TheDemoPhonesAsAGridAtThreeWidthsAndAClickOpensOne) {
  signInDemo();
  DevicesScreen& list = open();
  ASSERT_EQ(list.body(), Body::phones);
  EXPECT_EQ(list.visibleIds().size(), 12u);
  EXPECT_EQ(list.canvas().content().mode, DeviceCanvas::Mode::grid);
  EXPECT_TRUE(list.canvas().content().addCell);
  // A stopped phone whose record is settled offers Start; a running one does not.
  EXPECT_TRUE(list.canvas().content().startable.count("ph_test"));
  EXPECT_FALSE(list.canvas().content().startable.count("ph_work"));

  struct Width {
    int window;
    const char* name;
  };
  for (const Width& width : {Width{1360, "devices_grid_wide"}, Width{900, "devices_grid_medium"},
                             Width{520, "devices_grid_narrow"}}) {
    resize(width.window, 900);
    settleScreen();
    SCOPED_TRACE(width.name);
    const devices::GridLayout grid = list.canvas().grid();
    EXPECT_EQ(grid.columns, devices::GridLayout::forWidth(list.canvas().layoutWidth()).columns);
    EXPECT_GE(grid.columns, 2);
    screenshot(width.name);
  }
  resize(1360, 900);
  settleScreen();
  ui::applyPalette(theme::AppPalette::light());
  settleScreen();
  screenshot("devices_grid_light");
  ui::applyPalette(theme::AppPalette::dark());
  settleScreen();

  clickPhone("ph_work");
  EXPECT_EQ(opened, std::vector<std::string>{"ph_work"});
  // Opening made it the most recently used phone: first in the recency order.
  settleScreen();
  EXPECT_EQ(list.visibleIds().front(), "ph_work");
}

TEST_F(DevicesScreenTest, TapRulesHoldOrRouteBeforeOpening) {
  signInDemo();
  DevicesScreen& list = open();
  // Being set up: a hold toast, not opened, not marked used.
  clickPhone("ph_new");
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(ui::Toast::current());
  // Maintenance goes to the phone's page; an expired phone that cannot renew goes to its page too.
  const std::size_t depth = navigator.depth();
  ui::Pages::run(ui::ActionKey::deviceTap, {.phoneId = "ph_maint", .from = &list});
  runLoopUntil([&] { return navigator.depth() == depth + 1; });
  EXPECT_TRUE(opened.empty());
  // An unknown phone does nothing.
  ui::Pages::run(ui::ActionKey::showPhonePage, {.phoneId = "ph_nobody", .from = &list});
  drainLoop();
  EXPECT_EQ(navigator.depth(), depth + 1);
  EXPECT_TRUE(opened.empty());
}

TEST_F(DevicesScreenTest, ListLayoutIsSavedAndNeedsTheWidth) {
  signInDemo();
  DevicesScreen& list = open();
  list.setListView(true);
  settleScreen();
  EXPECT_EQ(list.canvas().content().mode, DeviceCanvas::Mode::list);
  screenshot("devices_list_dark");
  ui::applyPalette(theme::AppPalette::light());
  settleScreen();
  screenshot("devices_list_light");
  ui::applyPalette(theme::AppPalette::dark());
  runLoopUntil([&] { return store->values.count("devices_layout") > 0; });
  EXPECT_EQ(store->values["devices_layout"], "list");
  const int writes = store->writes["devices_layout"];
  list.setListView(true);  // already in force: nothing written
  drainLoop();
  EXPECT_EQ(store->writes["devices_layout"], writes);

  // Too narrow for the table: the grid, then the table again without a new choice.
  resize(560, 900);
  settleScreen();
  EXPECT_EQ(list.canvas().content().mode, DeviceCanvas::Mode::grid);
  resize(1200, 900);
  settleScreen();
  EXPECT_EQ(list.canvas().content().mode, DeviceCanvas::Mode::list);

  // The more-actions button reports the point 4 below its corner; a click on a row opens the phone.
  clickPhone("ph_social");
  EXPECT_EQ(opened, std::vector<std::string>{"ph_social"});
}

TEST_F(DevicesScreenTest, SortAndSearchNarrowTheList) {
  signInDemo();
  DevicesScreen& list = open();
  list.setSort(DeviceSort::name);
  settleScreen();
  EXPECT_EQ(list.visibleIds().front(), "ph_boot");  // "Booting"
  runLoopUntil([&] { return store->values.count("devices_sort") > 0; });
  EXPECT_EQ(store->values["devices_sort"], "name");

  list.setView(list.view().copyWith({.query = "FARM"}));
  settleScreen();
  EXPECT_EQ(list.visibleIds(), (std::vector<std::string>{"ph_games_1", "ph_games_2"}));
  EXPECT_FALSE(list.canvas().content().addCell);

  list.setView(list.view().copyWith({.query = "no such phone"}));
  settleScreen();
  ASSERT_EQ(list.body(), Body::noResults);
  ASSERT_TRUE(list.standIn());
  EXPECT_EQ(list.standIn()->kind(), ui::DeviceListStandIn::Kind::noMatches);
  screenshot("devices_no_matches");
  list.standIn()->button()->options().onTap();
  settleScreen();
  EXPECT_EQ(list.body(), Body::phones);
  EXPECT_EQ(list.visibleIds().size(), 12u);

  list.setGroup("a-group-that-is-gone");
  settleScreen();
  EXPECT_EQ(list.body(), Body::noResults);
}

TEST_F(DevicesScreenTest, SkeletonsWhileTheFirstLoadRuns) {
  // The skeletons' shimmer steps on the test's frames: on the window's frame clock it would ask for frames for as
  // long as the test runs, and on a loaded machine every wait for the loop to settle would run out its bound.
  SteppedFrames frames;
  // The first page does not answer within the test.
  cloud.script("GET", "/v1/devices", fakecloud::Answer::json({{"devices", nlohmann::json::array()}}).withDelay(60s), 1);
  RunningTask signing(state->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)));
  runLoopUntil([&] { return state->signedIn(); });
  DevicesScreen& list = open();
  EXPECT_EQ(list.body(), Body::skeletons);
  EXPECT_EQ(list.canvas().content().ids.size(), 0u);
  screenshot("devices_skeletons");
}

TEST_F(DevicesScreenTest, AnAccountWithoutPhones) {
  signIn("bo@x.test", "bo-password");
  DevicesScreen& list = open();
  ASSERT_EQ(list.body(), Body::noResults);
  ASSERT_TRUE(list.standIn());
  EXPECT_EQ(list.standIn()->kind(), ui::DeviceListStandIn::Kind::noPhones);
  EXPECT_EQ(list.standIn()->words().action, "Create your first phone");
  screenshot("devices_no_phones");
}

TEST_F(DevicesScreenTest, AFailedFirstLoadOffersTryAgain) {
  cloud.script("GET", "/v1/devices", fakecloud::Answer::error(500, "internal", "Broken.", true), 10);
  EXPECT_FALSE(runTask(state->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword))));
  runLoopUntil([&] { return state->phones().devicesFailed(); });
  DevicesScreen& list = open();
  ASSERT_EQ(list.body(), Body::loadFailed);
  EXPECT_EQ(list.standIn()->words().title, "Couldn't load your phones");
  screenshot("devices_load_failed");
  cloud.clearScripts();
  list.standIn()->button()->options().onTap();
  runLoopUntil([&] { return state->phones().devicesLoaded() && !state->phones().devicesFailed(); });
  settleScreen();
  EXPECT_EQ(list.body(), Body::phones);
}

TEST_F(DevicesScreenTest, RefreshRunsWhileShownAndOnTop) {
  signInDemo();
  DevicesScreen& list = open();
  // Demo phones are starting and being set up: the busy rhythm.
  EXPECT_EQ(list.poll().pending(), devices::ListPoll::kBusy);
  const std::size_t before = listRequests();
  time.clock.advance(4s);
  runLoopUntil([&] { return listRequests() > before; });
  runLoopUntil([&] { return list.poll().pending().has_value(); });

  // Covered by another page: ticks reschedule without loading.
  navigator.push(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Label>("over")));
  runLoopUntil([&] { return !ui::Navigator::routeOf(list)->isCurrent(); });
  const std::size_t covered = listRequests();
  time.clock.advance(4s);
  drainLoop();
  runLoopFor(50ms);
  EXPECT_EQ(listRequests(), covered);
  EXPECT_TRUE(list.poll().pending());

  // Minimised: the timer stops; shown again: a reload at once.
  list.poll().setVisible(false);
  EXPECT_FALSE(list.poll().pending());
  navigator.pop();
  runLoopUntil([&] { return ui::Navigator::routeOf(list)->isCurrent(); });
  const std::size_t hidden = listRequests();
  list.poll().setVisible(true);
  runLoopUntil([&] { return listRequests() > hidden; });
}

TEST_F(DevicesScreenTest, IncidentsShowAboveThePhonesAndAPullRefreshesThem) {
  signInDemo();
  runLoopUntil([&] { return !state->learn().incidents().empty(); });
  DevicesScreen& list = open();
  // The double's live incidents: one being investigated (major), one monitored; the resolved one is left out.
  ASSERT_FALSE(list.bannerTitles().empty());
  EXPECT_EQ(list.bannerTitles().front(), "Slow starts in Europe");
  screenshot("devices_incident_banner");

  // Pulled past the top and let go: the phones and the incidents load again, the indicator stops with them.
  cloud.script("GET", "/v1/news/live", fakecloud::Answer::json({{"items", nlohmann::json::array()}}));
  const std::size_t lists = listRequests();
  list.canvas().overscroll(DeviceCanvas::kPullToRefresh + 1);
  list.canvas().overscrollEnded();
  EXPECT_TRUE(list.canvas().refreshing());
  runLoopUntil([&] { return !list.canvas().refreshing(); });
  EXPECT_GT(listRequests(), lists);
  runLoopUntil([&] { return state->learn().incidents().empty(); });
  settleScreen();
  // Only the renewals of the demo account's expired phone are left.
  EXPECT_EQ(list.bannerTitles(), std::vector<std::string>{"renewals"});
}

// The banners stand above the first phones and scroll away with them; the toolbar stays. A wheel over a banner
// scrolls the list too.
TEST_F(DevicesScreenTest, TheBannersScrollWithThePhonesUnderTheToolbar) {
  signInDemo();
  runLoopUntil([&] { return !state->learn().incidents().empty(); });
  DevicesScreen& list = open();
  resize(900, 560);
  settleScreen();
  ASSERT_FALSE(list.bannerTitles().empty());
  Gtk::Widget* banners = list.canvas().lead();
  ASSERT_NE(banners, nullptr);
  const std::string first = list.canvas().content().ids.front();
  auto topOf = [&](Gtk::Widget& widget, int y = 0) {
    int wx = 0, wy = 0;
    widget.translate_coordinates(window, 0, y, wx, wy);
    return wy;
  };
  auto phoneTop = [&] { return topOf(list.canvas().area(), list.canvas().rectOf(first)->get_y()); };
  const int toolbarTop = topOf(list.toolbar());
  const int bannersTop = topOf(*banners);
  const int bannersBottom = bannersTop + banners->get_allocated_height();
  EXPECT_GT(banners->get_allocated_height(), 40);
  EXPECT_GE(bannersTop, topOf(list.toolbar()) + list.toolbar().get_allocated_height());
  EXPECT_GE(phoneTop(), bannersBottom);
  const int gap = phoneTop() - bannersTop;

  int x = 0, y = 0;
  banners->translate_coordinates(window, banners->get_allocated_width() / 2, banners->get_allocated_height() - 6, x,
                                 y);
  wheelNotchAt(window, x, y, true);
  runLoopUntil([&] { return list.canvas().adjustment()->get_value() > 0; });
  test::settle(window);
  const double scrolled = list.canvas().adjustment()->get_value();
  ASSERT_LT(scrolled, banners->get_allocated_height());
  EXPECT_EQ(topOf(list.toolbar()), toolbarTop);
  EXPECT_NEAR(topOf(*banners), bannersTop - scrolled, 1);
  EXPECT_EQ(phoneTop() - topOf(*banners), gap);
  screenshot("devices_banners_scrolled");

  // Further down they are out of sight above the phones.
  for (int notch = 0; notch < 4; ++notch) wheelNotchAt(window, x, y + 200, true);
  runLoopUntil([&] { return list.canvas().adjustment()->get_value() > 2.0 * banners->get_allocated_height(); });
  test::settle(window);
  EXPECT_LE(topOf(*banners) + banners->get_allocated_height(), topOf(list.canvas().area()));
  EXPECT_EQ(topOf(list.toolbar()), toolbarTop);
}

TEST_F(DevicesScreenTest, IncidentBannerSaysWhatIsWrongAndWhereToRead) {
  models::NewsPost post{.slug = "eu/outage", .title = "Slow starts in Europe", .severity = "major",
                        .state = "investigating"};
  ui::IncidentBanner one({post}, SystemClock().now());
  ASSERT_TRUE(one.words());
  EXPECT_EQ(one.words()->address, "https://zelvo.cloud/news/" + api::pathSegment("eu/outage"));
  EXPECT_EQ(one.words()->message, "Looking into it");
  ui::IncidentBanner none({}, SystemClock().now());
  EXPECT_FALSE(none.banner());
}

}  // namespace
}  // namespace zelvo::test
