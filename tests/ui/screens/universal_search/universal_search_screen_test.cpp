/*
 * Drives the universal search page in a GTK window against the cloud double and checks which
 * sections, rows and pages come of a typed query. A test loads state, opens the page through
 * openSearch and then types. Those helpers run the main loop until the window settles, so the
 * expectations read a finished layout. Page, fixture state and navigator are shared, so a change
 * to the phones or the catalogue has to reach results already on screen. Where a hit leads is read
 * from recorders put in the page table, from the page that appears, or from the shell's tabs.
 */
#include <gtest/gtest.h>

#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/seed.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/ui/widget_find.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/shell/shell_fixture.h"
#include "ui/screens/support/article_screen.h"
#include "ui/screens/universal_search/universal_search_screen.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using search::PlaceTarget;
using search::SearchView;
using ui::UniversalSearchScreen;

class UniversalSearchTest : public ShellFixture {
 protected:
  // The palette is set through a free function and outlasts the fixture. A test that stops early
  // while light is applied would otherwise pass light on to the next one.
  ~UniversalSearchTest() override { ui::applyPalette(theme::AppPalette::dark()); }

  // Signed in with the demo phones and the catalogue loaded.
  void signInWithPhones() {
    signInDemo();
    runTask(state->phones().loadDevicesWhole());
    runTask(state->catalogue().loadCatalog());
  }
  UniversalSearchScreen& openSearch() {
    resize(900, 900);
    // Through the page table, as the app reaches it.
    std::unique_ptr<Gtk::Widget> built = ui::Pages::build(ui::PageKey::universalSearch);
    // The cast is checked while built still owns the widget, so the throw below frees it.
    auto* made = dynamic_cast<UniversalSearchScreen*>(built.get());
    if (!made) throw std::runtime_error("the search key does not build the search page");
    // Ownership changes hands in two steps: owned takes the pointer, then built lets go. Nothing
    // that can throw may come between them, or both would delete the widget.
    std::unique_ptr<UniversalSearchScreen> owned(made);
    built.release();
    // Taken before owned is moved into a route. Only the pointer moves, so the reference stays
    // good for as long as the route keeps the page.
    UniversalSearchScreen& screen = *owned;
    if (findWidget<UniversalSearchScreen>(window)) {
      // In place of the page before, once that has left.
      navigator.replaceAll(std::make_unique<ui::PageRoute>(std::move(owned)));
      // During the change the old and the new page can both be in the window. Waiting for just any
      // search page would end at once on the old one, hence a count of one and this page mapped.
      runLoopUntil([&] { return countOf(window) == 1 && screen.get_mapped(); });
    } else {
      openPage(std::move(owned));
    }
    test::settle(window);
    return screen;
  }
  // Counts the root itself and everything below it that get_children lists; children a container
  // keeps as internal are not in that list.
  static int countOf(Gtk::Widget& root) {
    int count = dynamic_cast<UniversalSearchScreen*>(&root) ? 1 : 0;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
      for (Gtk::Widget* child : container->get_children()) count += countOf(*child);
    }
    return count;
  }
  // Replaces the whole text, so queries do not add up from one call to the next, and lets the
  // results settle before returning.
  void type(UniversalSearchScreen& screen, const std::string& text) {
    screen.field().field().entry().set_text(text);
    test::settle(window);
  }
  // A running total of the GETs the double has seen on this path, not the number since the last
  // call.
  std::size_t reads(const std::string& path) const { return cloud.requestsTo("GET", path).size(); }
  // The title has to stand at the start of the accessible name, and more may follow it. Rows
  // without a surface are passed over, the first match wins, and null means no row.
  static ui::SettingsRow* rowTitled(UniversalSearchScreen& screen, const std::string& title) {
    for (ui::SettingsRow* row : screen.otherRows()) {
      if (row->surface() && row->surface()->get_accessible()->get_name().find(title) == 0) return row;
    }
    return nullptr;
  }
};

TEST_F(UniversalSearchTest, HintMixedResultsAndNoMatchWithTheLoadsAskedOnce) {
  signInWithPhones();
  UniversalSearchScreen& first = openSearch();
  // The guides and news were missing: each is read once after the first frame.
  runLoopUntil([&] { return state->learn().helpCategories() && state->learn().newsLoaded(); });
  EXPECT_EQ(reads("/v1/kb"), 1u);
  EXPECT_EQ(reads("/v1/news"), 1u);
  EXPECT_TRUE(first.field().field().entry().has_focus());
  EXPECT_EQ(first.view(), SearchView::hint);
  screenshot("universal_search_hint");

  // Blanks are no query.
  type(first, "   ");
  EXPECT_EQ(first.view(), SearchView::hint);

  // "a" reaches phones, places, every plan, guides and news, in the fixed order of sections.
  type(first, " A ");
  // The blanks around the query go but its case stays: " A " is kept as "A".
  EXPECT_EQ(first.query(), "A");
  EXPECT_EQ(first.sectionsShown(), (std::vector<std::string>{"Phones", "Settings", "Store", "Guides", "News"}));
  // Compared with the catalogue's own size, so the check holds when the seeded plans change.
  EXPECT_EQ(first.results().plans.size(), state->catalogue().plans().size());
  ASSERT_NE(first.phoneRows(), nullptr);
  EXPECT_FALSE(first.phoneRows()->rowsNow().empty());
  // Fewer phones, so that the other sections are in the picture.
  type(first, "phone");
  // Store is gone from the list here: a section without hits is left out, not shown empty.
  EXPECT_EQ(first.sectionsShown(), (std::vector<std::string>{"Phones", "Settings", "Guides", "News"}));
  screenshot("universal_search_mixed_dark");
  {
    // Pages take their colours when built: a light one of its own.
    ui::applyPalette(theme::AppPalette::light());
    // This puts a new page in place of the first one, so `first` must not be used from here on.
    UniversalSearchScreen& light = openSearch();
    type(light, "phone");
    screenshot("universal_search_mixed_light");
    ui::applyPalette(theme::AppPalette::dark());
  }
  UniversalSearchScreen& screen = openSearch();

  type(screen, "Game farm");
  EXPECT_EQ(screen.sectionsShown(), (std::vector<std::string>{"Phones"}));
  EXPECT_EQ(screen.results().phones.size(), 2u);

  type(screen, "  no such thing ");
  EXPECT_EQ(screen.view(), SearchView::nothingMatches);
  EXPECT_TRUE(screen.sectionsShown().empty());
  screenshot("universal_search_nothing");

  // The later pages found both loaded and read nothing.
  drainLoop();
  // The totals cover the whole test, so they would show a second read by any page opened since.
  // Draining the loop first gives a request that was only queued the chance to be counted.
  EXPECT_EQ(reads("/v1/kb"), 1u);
  EXPECT_EQ(reads("/v1/news"), 1u);
}

// Results change under an open page while the text stays as typed. The catalogue's arrival puts
// Store in its fixed place between Settings and Guides, and a phone's removal takes its hit away.
// Nothing is typed again in between, so both updates have to come from the state.
TEST_F(UniversalSearchTest, NoStoreBeforeTheCatalogueAndAPhoneThatLeavesLeavesTheHits) {
  // The catalogue cannot be read at first.
  cloud.script("GET", "/v1/plans", Answer::error(503, "unavailable", "Try again later."));
  // The steps of signInWithPhones without its catalogue load.
  signInDemo();
  runTask(state->phones().loadDevicesWhole());
  UniversalSearchScreen& screen = openSearch();
  // The guides have to be in before "plan" is typed, since the sections expected below include
  // them.
  runLoopUntil([&] { return state->learn().helpCategories().has_value(); });
  ASSERT_FALSE(state->catalogue().catalogLoaded());
  type(screen, "plan");
  EXPECT_EQ(screen.sectionsShown(), (std::vector<std::string>{"Settings", "Guides"}));
  // Takes the 503 away first, so that this load gets the double's own answer.
  cloud.clearScripts();
  runTask(state->catalogue().loadCatalog());
  test::settle(window);
  EXPECT_EQ(screen.sectionsShown(), (std::vector<std::string>{"Settings", "Store", "Guides"}));

  type(screen, "Game farm");
  ASSERT_EQ(screen.results().phones.size(), 2u);
  // Removed in the cloud only. The app does not know until refreshDevices reads the list again.
  ASSERT_TRUE(cloud.phones().remove("ph_games_2"));
  runTask(state->phones().refreshDevices());
  test::settle(window);
  ASSERT_EQ(screen.results().phones.size(), 1u);
  EXPECT_EQ(screen.results().phones[0].id, "ph_games_1");
}

TEST_F(UniversalSearchTest, EachHitOpensWhatItNames) {
  signInWithPhones();
  std::vector<std::string> opened;
  // The name is captured by value because the builder runs after this lambda has returned;
  // `opened` is captured by reference so that all the builders write to one list.
  auto page = [&](ui::PageKey key, std::string name) {
    ui::Pages::define(key, [&opened, name](const ui::PageArgs&) {
      opened.push_back(name);
      return std::make_unique<Gtk::Box>();
    });
  };
  page(ui::PageKey::profile, "profile");
  page(ui::PageKey::security, "security");
  page(ui::PageKey::sessions, "sessions");
  page(ui::PageKey::signInScanner, "scanner");
  page(ui::PageKey::proxies, "proxies");
  page(ui::PageKey::notificationSettings, "notification settings");
  page(ui::PageKey::privacy, "privacy");
  page(ui::PageKey::support, "support");
  page(ui::PageKey::walletActivity, "activity");
  page(ui::PageKey::subscriptions, "subscriptions");
  page(ui::PageKey::deleteAccount, "delete account");
  // Appearance and controls share this page key and differ only in the tab, so the tab is part of
  // the recorded name.
  ui::Pages::define(ui::PageKey::settings, [&opened](const ui::PageArgs& args) {
    opened.push_back("settings page " + args.tab);
    return std::make_unique<Gtk::Box>();
  });
  // Recorded without the word "page", so a place that went through this action instead of the
  // settings page would not match the names expected below.
  ui::Pages::define(ui::ActionKey::openSettings,
                    [&](const ui::PageArgs& args) { opened.push_back("settings " + args.tab); });
  // A top up started from the search must carry no amount; with one it would be recorded as a
  // shortfall and fail the comparison.
  ui::Pages::define(ui::ActionKey::showTopUpSheet, [&](const ui::PageArgs& args) {
    opened.push_back(args.cents ? "top up for a shortfall" : "top up");
  });
  ui::Pages::define(ui::ActionKey::deviceTap, [&](const ui::PageArgs& args) { opened.push_back("phone " + args.phoneId); });

  UniversalSearchScreen& screen = openSearch();
  // The wallet tab is missing here because it selects a tab of the shell, which the next test
  // opens.
  const std::map<PlaceTarget, std::string> expected{
      {PlaceTarget::profile, "profile"},
      {PlaceTarget::security, "security"},
      {PlaceTarget::sessions, "sessions"},
      {PlaceTarget::signInScanner, "scanner"},
      {PlaceTarget::proxies, "proxies"},
      {PlaceTarget::appearance, "settings page appearance"},
      {PlaceTarget::controls, "settings page controls"},
      {PlaceTarget::notifications, "notification settings"},
      {PlaceTarget::privacy, "privacy"},
      {PlaceTarget::support, "support"},
      {PlaceTarget::topUp, "top up"},
      {PlaceTarget::activity, "activity"},
      {PlaceTarget::subscriptions, "subscriptions"},
      {PlaceTarget::deleteAccount, "delete account"},
  };
  for (const auto& [target, name] : expected) {
    opened.clear();
    // No loop turn follows before the check, so the target has to be built within this call. The
    // list is cleared each time and compared whole, so opening nothing or opening two things both
    // fail.
    screen.openPlace(target);
    EXPECT_EQ(opened, std::vector<std::string>{name});
  }
  // The loop has piled pages on top of the search; it must be in front again to take clicks.
  navigator.popToFirst();
  test::settle(window);

  // A real click on a place's row and on a phone's row.
  type(screen, "privacy");
  opened.clear();
  ui::SettingsRow* privacy = rowTitled(screen, "Privacy");
  ASSERT_NE(privacy, nullptr);
  clickMiddleOf(window, *privacy);
  test::settle(window);
  EXPECT_EQ(opened, std::vector<std::string>{"privacy"});
  navigator.popToFirst();
  test::settle(window);

  type(screen, "Work phone");
  opened.clear();
  const auto rows = screen.phoneRows()->rowsNow();
  ASSERT_EQ(rows.size(), 1u);
  // rowsNow is keyed by position in the results, so with a single hit the first entry is that
  // phone's row.
  clickMiddleOf(window, *rows.begin()->second);
  test::settle(window);
  // There is no going back to the first page after this, as the phone's action only records and
  // puts no page on top.
  EXPECT_EQ(opened, std::vector<std::string>{"phone ph_work"});

  // A guide opens its article.
  type(screen, "wallet");
  ui::SettingsRow* guide = rowTitled(screen, "Your wallet");
  ASSERT_NE(guide, nullptr);
  clickMiddleOf(window, *guide);
  // Articles have no recorder above, so the real page appears, and its kind and slug tell which
  // guide was opened.
  runLoopUntil([&] { return findWidget<ui::ArticleScreen>(window) != nullptr; });
  auto* article = findWidget<ui::ArticleScreen>(window);
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->kind(), ArticleKind::guide);
  EXPECT_EQ(article->slug(), "wallet");
}

TEST_F(UniversalSearchTest, ATabHitLeavesTheSearchAndSelectsTheShellsTab) {
  signInWithPhones();
  ui::AppShell& shell = openShell();
  // Pushed over the phone list in the shell's pane, as a page of the list is.
  auto owned = std::make_unique<UniversalSearchScreen>();
  // Kept because owned gives the page away below. It holds only until the page leaves the pane.
  UniversalSearchScreen* screen = owned.get();
  ASSERT_NE(shell.paneNavigator(), nullptr);
  shell.paneNavigator()->push(std::make_unique<ui::PageRoute>(std::move(owned)));
  runLoopUntil([&] { return screen->get_mapped(); });
  test::settle(window);
  type(*screen, "plan");
  ASSERT_FALSE(screen->results().plans.empty());
  // The row is looked up by the first hit's own title, so no plan name is fixed here.
  ui::SettingsRow* plan = rowTitled(*screen, screen->results().plans.front().title);
  ASSERT_NE(plan, nullptr);
  clickMiddleOf(window, *plan);
  runLoopUntil([&] { return findWidget<UniversalSearchScreen>(window) == nullptr; });
  test::settle(window);
  EXPECT_EQ(shell.selectedTab(), shell::ShellTab::store);

  // "Wallet" leads to the wallet, which a wide window shows in place of the sidebar.
  for (PlaceTarget target : {PlaceTarget::walletTab}) {
    // Undoes what earlier steps left: with the swap closed and the phones selected, a wallet in
    // the swap can come only from openPlace below.
    shell.navigation().closeSwap();
    shell.select(shell::ShellTab::phones);
    auto again = std::make_unique<UniversalSearchScreen>();
    UniversalSearchScreen* page = again.get();
    shell.paneNavigator()->push(std::make_unique<ui::PageRoute>(std::move(again)));
    runLoopUntil([&] { return page->get_mapped(); });
    page->openPlace(target);
    runLoopUntil([&] { return findWidget<UniversalSearchScreen>(window) == nullptr; });
    EXPECT_EQ(shell.navigation().swap.value(), shell::ShellTab::wallet);
  }
}

TEST_F(UniversalSearchTest, ThousandsOfPhonesMakeRowsOnlyForThoseInView) {
  // Must come before the sign-in helper, which loads the phone list.
  fakecloud::seedMorePhones(cloud.phones(), 3000);
  signInWithPhones();
  UniversalSearchScreen& screen = openSearch();
  type(screen, "farm phone");
  ASSERT_EQ(screen.results().phones.size(), 3000u);
  ui::SearchPhoneRows& rows = *screen.phoneRows();
  // All 3000 hits are in the results, but only the rows near the visible part exist as widgets.
  EXPECT_LT(rows.rowsNow().size(), 50u);
  EXPECT_EQ(rows.rowsNow().begin()->first, 0);

  // Scrolled to the end, the last rows exist and the first are gone.
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(rows.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  ASSERT_NE(scroller, nullptr);
  auto adjustment = scroller->get_vadjustment();
  // The furthest an adjustment can go is its upper end less one page; that brings the last row to
  // the bottom edge.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  test::settle(window);
  const auto after = rows.rowsNow();
  EXPECT_LT(after.size(), 50u);
  EXPECT_EQ(after.rbegin()->first, 2999);
  EXPECT_FALSE(after.contains(0));
  // Rows taken over by other phones say which phone they show now.
  const std::string last = after.rbegin()->second->surface()->get_accessible()->get_name();
  // Positions count from zero and the seeded names from one, so position 2999 shows "Farm phone
  // 3000". Calling rfind from 0 tests for a prefix.
  EXPECT_EQ(last.rfind("Farm phone 3000, ", 0), 0u) << last;
  screenshot("universal_search_many_phones_end");
}

}  // namespace
}  // namespace zelvo::test
