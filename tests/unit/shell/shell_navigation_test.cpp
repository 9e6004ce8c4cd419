/*
 * Drives the shell's navigation rules without a window: which tab is selected, what column stands
 * beside the sidebar, which address shows and where back leads. ShellNavigation calls into
 * NavFakeHost, which records settings, bar updates and leaving. It shares the group and list view
 * notifiers with the test, so setting those from outside moves the address too. History is written
 * from a queued microtask, so a test must call flush before it looks there.
 */
#include "core/shell/shell_navigation.h"

#include <gtest/gtest.h>

#include "core/platform/web_address.h"
#include "core/shell/shell_tab.h"

namespace zelvo::shell {
namespace {

// The window around the rules: a pane of `paneDepth` routes, a width, and a queue of microtasks.
struct NavFakeHost : ShellHost {
  bool wide = true;
  int paneDepth = 1;
  // Section of each settings request, with an empty string when none was named.
  std::vector<std::string> settings;
  std::vector<std::function<void()>> microtasks;
  int bars = 0;
  int leaves = 0;
  std::map<std::string, std::string> names{{"ph_1", "Work phone"}};

  bool canSwapSidebar() const override { return wide; }
  void showSettings(std::optional<std::string> section) override { settings.push_back(section.value_or("")); }
  bool paneCanPop() const override { return paneDepth > 1; }
  void popPane() override {
    if (paneDepth > 1) --paneDepth;
  }
  void popPaneToFirst() override { paneDepth = 1; }
  void queueMicrotask(std::function<void()> task) override { microtasks.push_back(std::move(task)); }
  void publishBar() override { ++bars; }
  void leaveApp() override { ++leaves; }
  std::optional<std::string> phoneName(const std::string& id) const override {
    auto found = names.find(id);
    return found == names.end() ? std::nullopt : std::optional(found->second);
  }
  // Moves the queue out before running it, so a task that queues another neither disturbs the loop
  // nor has it run in this flush.
  void flush() {
    auto tasks = std::move(microtasks);
    microtasks.clear();
    for (auto& task : tasks) task();
  }
};

class ShellNavigationTest : public ::testing::Test {
 protected:
  // The address lives in static state, so a cover left by one test would show up in the next.
  ShellNavigationTest() { WebAddress::reset(); }
  ~ShellNavigationTest() override { WebAddress::reset(); }

  // A second call replaces the navigation but keeps the host, the group and the list view as they
  // are, so a case that needs a clean host must reset it.
  ShellNavigation& make(int tab = 0) {
    nav = std::make_unique<ShellNavigation>(host, tab, group, listView);
    return *nav;
  }
  // Opens a phone page the way the shell does: the pane gets a route, the model the id.
  void openPhonePage(const std::string& id) {
    host.popPaneToFirst();
    host.paneDepth = 2;
    nav->phonePageOpened(id);
  }
  std::string address() const { return WebAddress::current() ? WebAddress::current()->address : ""; }

  NavFakeHost host;
  ShellNavigation::GroupNotifier group{std::nullopt};
  ShellNavigation::ListViewNotifier listView{DeviceListView{}};
  // Declared last so it is destroyed first, while the host and notifiers it works on still exist.
  std::unique_ptr<ShellNavigation> nav;
};

TEST_F(ShellNavigationTest, NewShellStartsOnPhonesForTheTabsThatOpenTheSettings) {
  // Tabs 2 and 3 open settings sections rather than pages, so a shell can't start there, and 9 is
  // no tab. These starts fall back to 0.
  const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 4}, {5, 5}, {6, 6}, {9, 0}};
  for (auto [start, expected] : cases) {
    SCOPED_TRACE(start);
    EXPECT_EQ(make(start).tab.value(), expected);
  }
}

TEST_F(ShellNavigationTest, SelectFollowsTheTabAndTheWindowWidth) {
  struct Case {
    int index;
    bool wide;
    int tab;                              // the selected tab after
    std::optional<int> swap;              // what stands beside the sidebar after
    std::vector<std::string> settings;    // sections opened
  };
  // Tabs 4 and 6 become a column beside the sidebar when the window is wide, leaving tab 1
  // selected, and are ordinary tabs when it is narrow. Tab 5 stays a tab even at full width.
  const std::vector<Case> cases{
      {2, true, 1, std::nullopt, {"support"}},
      {3, false, 1, std::nullopt, {"profile"}},
      {4, true, 1, 4, {}},
      {6, true, 1, 6, {}},
      {4, false, 4, std::nullopt, {}},
      {6, false, 6, std::nullopt, {}},
      {5, true, 5, std::nullopt, {}},
      {0, true, 0, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "select " << c.index << (c.wide ? " at 900" : " at 899"));
    // Clears the recorded settings and drops microtasks queued by the last case's navigation,
    // which make is about to destroy.
    host = {};
    host.wide = c.wide;
    make(1).select(c.index);
    EXPECT_EQ(nav->tab.value(), c.tab);
    EXPECT_EQ(nav->swap.value(), c.swap);
    EXPECT_EQ(host.settings, c.settings);
  }
}

TEST_F(ShellNavigationTest, PhonesAgainClearsTheGroupOnlyWithoutAPhonePage) {
  make(0);
  group.set("grp_a");
  openPhonePage("ph_1");
  // One press does one thing: with a phone page open it closes the page, and the group waits for
  // the next press.
  nav->select(0);
  EXPECT_EQ(host.paneDepth, 1) << "the phone page closes";
  EXPECT_FALSE(nav->openPhoneId.value());
  EXPECT_EQ(group.value(), "grp_a") << "the group stays";
  nav->select(0);
  EXPECT_FALSE(group.value()) << "over the full list the group is cleared";
}

TEST_F(ShellNavigationTest, WalletTwiceOpensAndClosesItsColumnAndItsAddress) {
  make(0);
  host.flush();
  nav->syncAddress();
  EXPECT_EQ(address(), "/devices");
  nav->select(4);
  EXPECT_EQ(address(), "/wallet");
  EXPECT_EQ(WebAddress::pageTitle().value(), "Wallet · Zelvo Cloud");
  // Under the cover the shell's own address moves on without showing.
  listView.set(listView.value().copyWith({.query = std::string("work")}));
  openPhonePage("ph_1");
  EXPECT_EQ(address(), "/wallet");
  nav->select(6);
  EXPECT_EQ(nav->swap.value(), 6);
  EXPECT_EQ(address(), "/proxies") << "one cover replaces the other";
  EXPECT_EQ(WebAddress::coverCount(), 1u);
  // Asking for the column that is already there takes it away, unlike show, which keeps it.
  nav->openSidebarSwap(6);
  EXPECT_FALSE(nav->swap.value());
  EXPECT_EQ(WebAddress::coverCount(), 0u);
  nav->syncAddress();  // the shell's hook when the last cover goes
  EXPECT_EQ(address(), "/devices/ph_1");
  // Notifications stand beside the sidebar without covering the address.
  nav->openSidebarSwap(kSwapNotifications);
  EXPECT_EQ(WebAddress::coverCount(), 0u);
  EXPECT_EQ(nav->tab.value(), 0);
}

TEST_F(ShellNavigationTest, ShowingWhatStandsBesideTheSidebarKeepsIt) {
  make(0);
  host.flush();
  nav->show(4);
  EXPECT_EQ(nav->swap.value(), 4);
  nav->show(4);
  EXPECT_EQ(nav->swap.value(), 4) << "shown again, never toggled away";
  EXPECT_EQ(WebAddress::coverCount(), 1u);
  nav->show(6);
  EXPECT_EQ(nav->swap.value(), 6) << "another column takes its place";
  nav->show(1);
  EXPECT_FALSE(nav->swap.value());
  EXPECT_EQ(nav->tab.value(), 1);
}

TEST_F(ShellNavigationTest, AddressTable) {
  make(0);
  struct Case {
    std::function<void()> arrange;
    ShellPage page;
  };
  // The cases run in order on one navigation and build on each other: the group set in the second
  // is still in the third's address, after the query. In the query a space becomes +, but in a
  // phone id it becomes %20, and the id's slashes turn into %2F so that it stays one path segment.
  // An id with no known name is titled Phone.
  const std::vector<Case> cases{
      {[&] { nav->syncAddress(); }, {"/devices", "Phones"}},
      {[&] { group.set("grp_a"); }, {"/devices?group=grp_a", "Phones"}},
      {[&] { listView.set(listView.value().copyWith({.query = std::string("a b")})); },
       {"/devices?q=a+b&group=grp_a", "Phones"}},
      {[&] { nav->phonePageOpened("ph_1"); }, {"/devices/ph_1", "Work phone"}},
      {[&] { nav->phonePageOpened("ph/../x y"); }, {"/devices/ph%2F..%2Fx%20y", "Phone"}},
      {[&] {
         nav->phonePageClosed("ph/../x y");
         nav->tab.set(5);
       },
       {"/learn", "Learn"}},
      {[&] { nav->tab.set(1); }, {"/store", "Store"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    cases[i].arrange();
    EXPECT_EQ(nav->page(), cases[i].page);
    EXPECT_EQ(address(), cases[i].page.address) << "every change is framed";
  }
}

TEST_F(ShellNavigationTest, HistoryRecordsMovesOnceAndTravelsBothWays) {
  make(0);
  nav->select(1);
  nav->select(5);
  EXPECT_TRUE(nav->history().backStack().empty()) << "recorded once the event is handled";
  host.flush();
  // Two changes in one event are one move.
  ASSERT_EQ(nav->history().backStack().size(), 1u);
  // The one entry behind is the start on tab 0; tab 1 was passed through before the flush and
  // leaves no trace.
  EXPECT_EQ(nav->history().here(), (HistoryEntry{5, std::nullopt}));
  // Opening a group from Learn also leads back to Phones, so one entry carries both tab and group,
  // and travel restores the two together.
  nav->openGroup("grp_a");
  host.flush();
  ASSERT_EQ(nav->history().backStack().size(), 2u);

  nav->goBack();
  host.flush();
  EXPECT_EQ(nav->tab.value(), 5);
  EXPECT_FALSE(group.value());
  EXPECT_EQ(nav->history().backStack().size(), 1u) << "travel is not recorded again";
  ASSERT_EQ(nav->history().forwardStack().size(), 1u);
  nav->goForward();
  host.flush();
  EXPECT_EQ(nav->tab.value(), 0);
  EXPECT_EQ(group.value(), "grp_a");
  nav->goBack();
  host.flush();
  nav->select(1);
  host.flush();
  EXPECT_TRUE(nav->history().forwardStack().empty()) << "a new move empties the forward history";
  EXPECT_GT(host.bars, 0);
}

TEST_F(ShellNavigationTest, HistoryKeepsTheFiftyNewestEntries) {
  make(0);
  // 51 moves leave 51 places behind, the start and g0 to g49, while g50 is where the shell stands.
  // That is one more than the limit, so the oldest goes.
  for (int i = 0; i < 51; ++i) {
    nav->openGroup("g" + std::to_string(i));
    host.flush();
  }
  const auto& back = nav->history().backStack();
  ASSERT_EQ(back.size(), ShellHistory::kMaxBack);
  EXPECT_EQ(back.front(), (HistoryEntry{0, "g0"})) << "the first entry (no group) was dropped";
  EXPECT_EQ(back.back(), (HistoryEntry{0, "g49"}));
}

TEST_F(ShellNavigationTest, GoingBackClosesThePhonePageFirst) {
  make(0);
  nav->select(1);
  host.flush();
  openPhonePage("ph_1");
  nav->goBack();
  EXPECT_EQ(host.paneDepth, 1);
  EXPECT_EQ(nav->tab.value(), 1) << "no move in the history";
  EXPECT_EQ(nav->history().backStack().size(), 1u);
}

TEST_F(ShellNavigationTest, BackRequestsAskThePaneTheHandlersLastFirstThenPhonesThenLeave) {
  make(1);
  std::vector<std::string> asked;
  auto first = nav->addBackHandler([&] {
    asked.push_back("first");
    return false;
  });
  bool secondTakes = true;
  // Added later, so asked earlier; true ends the search, false passes the request on.
  auto second = nav->addBackHandler([&] {
    asked.push_back("second");
    return secondTakes;
  });
  openPhonePage("ph_1");
  nav->back();
  EXPECT_EQ(host.paneDepth, 1);
  EXPECT_TRUE(asked.empty()) << "the pane's page went first";
  nav->back();
  EXPECT_EQ(asked, (std::vector<std::string>{"second"}));
  EXPECT_EQ(nav->tab.value(), 1);
  secondTakes = false;
  nav->back();
  EXPECT_EQ(asked, (std::vector<std::string>{"second", "second", "first"}));
  EXPECT_EQ(nav->tab.value(), 0);
  nav->removeBackHandler(second);
  // With second gone, first declines, the pane is at its first route and Phones is selected, so
  // leaving the app is all that remains.
  nav->back();
  EXPECT_EQ(host.leaves, 1);
}

TEST_F(ShellNavigationTest, LeaveStoreGoesToTheLastPlaceThatFitsThePane) {
  const std::vector<std::pair<std::optional<int>, int>> cases{
      {std::nullopt, 0}, {0, 0}, {1, 0}, {4, 4}, {5, 5}, {6, 0}, {2, 0}};
  for (auto [last, expected] : cases) {
    SCOPED_TRACE(last.value_or(-1));
    EXPECT_EQ(tabAfterStore(last), expected);
  }
  // At this width Wallet is an ordinary tab, and so a place the Store can return to.
  host.wide = false;
  make(4);
  nav->select(1);
  host.flush();
  nav->leaveStore();
  EXPECT_EQ(nav->tab.value(), 4);
}

}  // namespace
}  // namespace zelvo::shell
