/*
 * Shows the notification list in each place it can appear (a full page, the column beside the
 * shell, a side panel) and follows what a tap does from there. Rows are seeded in the service
 * double, loaded through the notifications store, and drawn by the screen, and the tests compare
 * all three: the row's dot, the store's unread flag and the read requests that arrive. A recording
 * tray counts how often the system notifications are cleared. Seeding comes before the sign-in,
 * and clicks wait until the window has settled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cloud/notification_seed.h"
#include "cloud/seed.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/state/notifications_store.h"
#include "core/theme/app_palette.h"
#include "ui/screens/shell/shell_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/notifications/notification_row.h"
#include "ui/screens/notifications/notifications_screen.h"
#include "ui/screens/shell/swap_column.h"
#include "ui/screens/sidebar/app_sidebar.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/side_panel.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using ui::NotificationRow;
using ui::NotificationsScreen;

// The system tray as the store clears it; made before the window and the state, gone after them.
struct TrayCalls : NotificationTray {
  int whole = 0;
  int some = 0;
  // A clear of everything counts as whole, the same as clearAll(); a clear by ids counts as some.
  void clear(const std::vector<std::string>&, bool everything) override { everything ? ++whole : ++some; }
  void clearAll() override { ++whole; }
};
struct HoldsTray {
  TrayCalls tray;
};

// HoldsTray must stay the first base. Bases are built in the order listed and destroyed in
// reverse, so the tray outlives the state it is handed to; as an ordinary member it would be
// destroyed before the fixture's state.
class NotificationsScreenTest : private HoldsTray, public ShellFixture {
 protected:
  NotificationsScreenTest() {
    state->notifications().setTray(tray);
    // The double dates its rows by the wall clock: the state's time starts there too, so ages fall under their
    // day headings.
    const auto wall = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // The clock is moved by a step, so the step is the difference between the wall time and the
    // time it stands on.
    time.clock.advance(wall - time.clock.now());
  }

  TrayCalls& trayCalls() { return tray; }
  const std::string demo{fakecloud::kDemoAccountId};

  // Signed in with rows of every kind and place besides the account's own.
  void signInWithEveryTarget() {
    // The rows must be in the double before the sign-in, which already reads the notifications.
    fakecloud::seedEveryNotificationTarget(cloud, demo);
    signInDemo();
  }
  void loadList() {
    runTask(state->notifications().ensureNotificationList());
    // A failed ASSERT ends this helper alone; the calling test goes on.
    ASSERT_TRUE(state->notifications().notificationsLoaded());
  }
  // Gives the first row of that kind, on whichever phone when no id is passed. A miss is recorded
  // as a failure but does not stop the test, so callers check for null before they use the row.
  static NotificationRow* rowOf(NotificationsScreen& screen, const std::string& kind,
                                std::optional<std::string> deviceId = std::nullopt) {
    for (NotificationRow* row : screen.rows()) {
      if (row->notification().kind == kind && (!deviceId || row->notification().deviceId == deviceId)) return row;
    }
    ADD_FAILURE() << "no row of " << kind;
    return nullptr;
  }
  // The pointer leads into the store's own list, so it is read at once and not kept across a
  // reload.
  const models::AppNotification* inStore(const std::string& kind) const {
    for (const auto& row : state->notifications().notifications()) {
      if (row.kind == kind) return &row;
    }
    return nullptr;
  }
  std::vector<nlohmann::json> readRequests() const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : cloud.requestsTo("POST", "/v1/notifications/read")) bodies.push_back(request.json());
    return bodies;
  }
  // What the window shows in both palettes: `show` builds it again in the palette applied (pages take their
  // colours when built).
  void screenshots(const std::string& name, const std::function<void()>& show) {
    // Ends in the dark palette with the view built a second time. A screen pointer taken before
    // the call may be stale afterwards, so callers fetch it again or let `show` renew it.
    test::settle(window);
    screenshot(name + "_dark");
    ui::applyPalette(theme::AppPalette::light());
    show();
    test::settle(window);
    screenshot(name + "_light");
    ui::applyPalette(theme::AppPalette::dark());
    show();
    test::settle(window);
  }
  NotificationsScreen* screenIn(Gtk::Widget& root) { return findWidget<NotificationsScreen>(root); }
  // The press surface below `root` announced as `name`.
  static Gtk::Widget* buttonNamed(Gtk::Widget& root, const std::string& name) {
    // A walk with its own stack that visits later children first, so of two buttons with the same
    // name it need not give the one that stands first on screen.
    std::vector<Gtk::Widget*> todo{&root};
    while (!todo.empty()) {
      Gtk::Widget* widget = todo.back();
      todo.pop_back();
      if (dynamic_cast<ui::PressScale*>(widget) && widget->get_accessible()->get_name() == name) return widget;
      if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
        for (Gtk::Widget* child : container->get_children()) todo.push_back(child);
      }
    }
    return nullptr;
  }
};

TEST_F(NotificationsScreenTest, RowsGroupByDayAndATapInPlaceMarksReadAndOpens) {
  signInWithEveryTarget();
  loadList();
  resize(1000, 900);
  auto owned = std::make_unique<NotificationsScreen>(false);
  NotificationsScreen& screen = *owned;
  openPage(std::move(owned));
  test::settle(window);

  ASSERT_EQ(screen.bodyShown(), NotificationsScreen::Body::list);
  EXPECT_EQ(screen.daysShown(), (std::vector<std::string>{"Today", "This week", "Earlier"}));
  // Grouping under day headings must neither drop nor double a row.
  ASSERT_EQ(screen.rows().size(), state->notifications().notifications().size());
  for (NotificationRow* row : screen.rows()) {
    EXPECT_EQ(row->dotShown(), row->notification().unread) << row->notification().title;
  }

  // A real click on an unread row: it turns read in place, the service hears of it by id, the files open.
  NotificationRow* storage = rowOf(screen, "storage.low");
  ASSERT_NE(storage, nullptr);
  ASSERT_TRUE(storage->dotShown());
  // Copied before the click, so the check on the request does not depend on the row afterwards.
  const std::string id = *storage->notification().id;
  // Compared by pointer after the tap: equal lists mean the very same row widgets are still in
  // place.
  const std::vector<NotificationRow*> before = screen.rows();
  clickMiddleOf(window, storage->row());
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2; })) << "the phone's files open over the list";
  EXPECT_FALSE(storage->unreadShown());
  EXPECT_FALSE(storage->dotShown());
  EXPECT_EQ(screen.rows(), before) << "the row was restyled, not rebuilt";
  EXPECT_FALSE(inStore("storage.low")->unread);
  ASSERT_TRUE(runLoopUntil([&] { return !readRequests().empty(); }));
  EXPECT_EQ(readRequests().back()["ids"], nlohmann::json::array({id}));
  // Back to the list first, so the depths checked below count from 1 again.
  navigator.maybePop();
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));

  // A phone no longer listed: read, and nothing more.
  NotificationRow* gone = rowOf(screen, "share.expired", "ph_gone");
  ASSERT_NE(gone, nullptr);
  // Calls the screen's handler directly, which is the step after the click tested above.
  screen.open(gone->notification());
  drainLoop();
  EXPECT_EQ(navigator.depth(), 1u);

  // An unread subscription row pushes the subscription page (the table's, whatever it holds yet).
  NotificationRow* expired = rowOf(screen, "device.expired");
  ASSERT_NE(expired, nullptr);
  screen.open(expired->notification());
  // Read before the loop runs again, so the row turns read within open() and does not wait for the
  // service.
  EXPECT_FALSE(expired->unreadShown());
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2; }));
}

TEST_F(NotificationsScreenTest, TheColumnSwapsInAt900AndASidePanelOpensAt899) {
  signInWithEveryTarget();
  ui::AppShell& shell = openShell();
  resize(900, 760);
  ASSERT_TRUE(runLoopUntil([&] { return shell.canSwapSidebar(); }));
  ui::SwapColumn* column = shell.swapColumn();
  ASSERT_NE(column, nullptr);

  // Taken as a baseline, since opening the shell may have touched the tray already.
  const int trayBefore = trayCalls().whole;
  // `from` names the widget that asked. From within a shell wide enough to swap, the list takes
  // the sidebar's place and no route is pushed.
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
  EXPECT_EQ(column->shown(), shell::kSwapNotifications);
  EXPECT_EQ(trayCalls().whole, trayBefore + 1) << "the tray is cleared when the list is shown";
  ASSERT_TRUE(runLoopUntil([&] { return state->notifications().notificationsLoaded(); })) << "the list loads";
  ASSERT_TRUE(runLoopUntil([&] { return column->get_child_revealed(); }));
  NotificationsScreen* inColumn = screenIn(*column);
  ASSERT_NE(inColumn, nullptr);
  EXPECT_TRUE(inColumn->panel());
  EXPECT_EQ(inColumn->bodyShown(), NotificationsScreen::Body::list);
  screenshots("notifications_column_900", [&] {
    // The first call closes the open column and the second opens it afresh, which builds the list
    // in the new palette.
    ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
    ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
    ASSERT_TRUE(runLoopUntil([&] { return column->get_child_revealed(); }));
  });

  // Asked again, the column closes.
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
  EXPECT_FALSE(column->shown());
  // The column is not a route, so neither opening nor closing it has changed the depth.
  EXPECT_EQ(navigator.depth(), 1u);

  // One pixel below the limit the same action pushes a route over the window, and the list arrives
  // in a side panel.
  resize(899, 760);
  ASSERT_TRUE(runLoopUntil([&] { return !shell.canSwapSidebar(); }));
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = &shell});
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); }));
  NotificationsScreen* inPanel = screenIn(navigator.current()->widget());
  ASSERT_NE(inPanel, nullptr);
  EXPECT_TRUE(inPanel->panel());
  EXPECT_TRUE(ui::SidePanel::of(*inPanel));
  screenshots("notifications_side_panel_899", [&] {
    // The panel is a route, so it is popped and opened anew to take on the other palette.
    navigator.maybePop();
    ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; }));
    ui::Pages::run(ui::ActionKey::openNotifications, {.from = &shell});
    ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); }));
  });
}

// Opening something from the column has two parts: the column closes, then the target opens in the
// shell's pane or, for settings, over the window. The two depths tell which navigator was used.
TEST_F(NotificationsScreenTest, ATapInTheColumnClosesItFirstAndActsInThePane) {
  signInWithEveryTarget();
  ui::AppShell& shell = openShell();
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
  ASSERT_TRUE(runLoopUntil([&] { return state->notifications().notificationsLoaded(); }));
  ui::SwapColumn* column = shell.swapColumn();
  ASSERT_TRUE(runLoopUntil([&] { return column->get_child_revealed(); }));
  test::settle(window);
  NotificationsScreen* screen = screenIn(*column);
  ASSERT_NE(screen, nullptr);

  // A billing row: the column goes and the wallet's activity stands in the pane.
  NotificationRow* paid = rowOf(*screen, "wallet.topup_failed");
  ASSERT_NE(paid, nullptr);
  clickMiddleOf(window, paid->row());
  EXPECT_FALSE(shell.navigation().swap.value()) << "the column is closed before anything opens";
  ASSERT_TRUE(runLoopUntil([&] { return shell.paneNavigator()->depth() == 2; }));
  EXPECT_EQ(navigator.depth(), 1u) << "nothing over the window";

  // A support row without a conversation goes to the Support tab, which the settings dialog shows.
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = shell.sidebar()});
  ASSERT_TRUE(runLoopUntil([&] { return column->get_child_revealed(); }));
  // Looked up again because closing the column may have taken the earlier screen with it.
  screen = screenIn(*column);
  ASSERT_NE(screen, nullptr);
  NotificationRow* solved = rowOf(*screen, "ticket.solved");
  ASSERT_NE(solved, nullptr);
  screen->open(solved->notification());
  EXPECT_FALSE(shell.navigation().swap.value());
  // The settings dialog is a route on the window's navigator, not on the pane's, hence the other
  // depth.
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2; }));
  EXPECT_FALSE(inStore("ticket.solved")->unread);
}

TEST_F(NotificationsScreenTest, FromAPanelWithoutAShellATapOnlyMarksItRead) {
  signInWithEveryTarget();
  loadList();
  // A bare box stands as the page, so the action finds no shell to swap a column in and falls back
  // to the panel.
  openPage(std::make_unique<Gtk::Box>());
  ui::Pages::run(ui::ActionKey::openNotifications, {.from = &navigator.current()->widget()});
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 2 && navigator.current()->isShown(); }));
  NotificationsScreen* screen = screenIn(navigator.current()->widget());
  ASSERT_NE(screen, nullptr);
  NotificationRow* ready = rowOf(*screen, "device.ready", "ph_work");
  ASSERT_NE(ready, nullptr);
  test::settle(window);
  clickMiddleOf(window, ready->row());
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == 1; })) << "the panel closes, nothing opens";
  drainLoop();
  EXPECT_EQ(navigator.depth(), 1u);
  // Looks at each row of this kind and phone. Searching by kind alone could stop at another
  // phone's "device.ready" row.
  for (const auto& row : state->notifications().notifications()) {
    if (row.kind == "device.ready" && row.deviceId == "ph_work") {
      EXPECT_FALSE(row.unread);
    }
  }
}

// Covers the bodies other than the list in the order a user could meet them, and ends with the
// retry that brings the list.
TEST_F(NotificationsScreenTest, PendingFailedAndEmptyStates) {
  // Signed out nothing is pending: the empty state.
  {
    auto signedOut = std::make_unique<NotificationsScreen>(true);
    NotificationsScreen& screen = *signedOut;
    openPage(std::move(signedOut));
    EXPECT_EQ(screen.bodyShown(), NotificationsScreen::Body::empty);
    screenshots("notifications_empty", [&] { openPage(std::make_unique<NotificationsScreen>(true)); });
  }

  // The list route fails until the test lets it answer; the sign-in's own read of the count fails with it.
  cloud.script("GET", "/v1/notifications", Answer::error(503, "unavailable", "Down.", true));
  signInDemo();
  NotificationsScreen* screen = nullptr;
  // Renews `screen` each time it runs, because screenshots() uses it to rebuild the page and the
  // old pointer would be left behind.
  auto openScreen = [&] {
    auto owned = std::make_unique<NotificationsScreen>(true);
    screen = owned.get();
    openPage(std::move(owned));
  };
  openScreen();
  // Signed in but with neither a list nor a failure yet, so the page waits.
  EXPECT_EQ(screen->bodyShown(), NotificationsScreen::Body::spinner);

  runTask(state->notifications().ensureNotificationList());
  ASSERT_EQ(screen->bodyShown(), NotificationsScreen::Body::failed);
  screenshots("notifications_failed", openScreen);
  // The page built anew shows the stored failure at once; it does not go back to the spinner by
  // itself.
  ASSERT_EQ(screen->bodyShown(), NotificationsScreen::Body::failed);

  // "Try again" clears the failure (the spinner while it runs) and shows the list.
  cloud.clearScripts();
  Gtk::Widget* again = buttonNamed(*screen, "Try again");
  ASSERT_NE(again, nullptr);
  // The spinner is up just for a moment, so it is sampled at each change the store announces, and
  // once seen the flag stays true. The subscription is kept in `seen` for the rest of the test.
  bool spun = false;
  auto seen = state->notifications().changes().listen([&](const NotificationsChanged&) {
    spun = spun || screen->bodyShown() == NotificationsScreen::Body::spinner;
  });
  clickMiddleOf(window, *again);
  ASSERT_TRUE(runLoopUntil([&] { return screen->bodyShown() == NotificationsScreen::Body::list; }));
  EXPECT_TRUE(spun) << "the spinner came back while the new attempt ran";
}

TEST_F(NotificationsScreenTest, MarkAllReadOnAReadListStillTellsTheServiceAndClearsTheTray) {
  signInDemo();
  loadList();
  auto owned = std::make_unique<NotificationsScreen>(true);
  NotificationsScreen& screen = *owned;
  openPage(std::move(owned));
  // The first round leaves nothing unread, so the second one is certain to press the button on a
  // list that is already read.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const int tray = trayCalls().whole;
    Gtk::Widget* markAll = buttonNamed(screen, "Mark all read");
    ASSERT_NE(markAll, nullptr);
    clickMiddleOf(window, *markAll);
    EXPECT_EQ(trayCalls().whole, tray + 1);
    // One request a round, so the total equals the round number: 1, then 2.
    ASSERT_TRUE(runLoopUntil([&] { return readRequests().size() == static_cast<std::size_t>(round); }));
    // The request asks for everything at once and does not list ids as a tap on a single row does.
    EXPECT_EQ(readRequests().back()["all"], true);
    for (NotificationRow* row : screen.rows()) EXPECT_FALSE(row->dotShown());
  }
  // Asked of the double itself, so the service agrees with what the rows show.
  EXPECT_EQ(cloud.notifications().unreadCount(demo), 0);
  screenshots("notifications_all_read", [&] { openPage(std::make_unique<NotificationsScreen>(true)); });
}

}  // namespace
}  // namespace zelvo::test
