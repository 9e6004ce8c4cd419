// The Learn tab in a real window over the service double's seed: the narrow page with tabs, chips and search, the
// wide page beside the categories column, both picking through the learn store.
#include "ui/screens/learn/learn_screen.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "core/state/app_state.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/learn/learn_categories.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/shell/swap_column.h"
#include "ui/screens/learn/learn_pieces.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/search_fields.h"

namespace zelvo::test {
namespace {

using ui::LearnCategories;
using ui::LearnScreen;

// The palette is process-wide, so it is set to dark before and after each test: one that ends in
// the light palette must not colour the next one's screenshots.
class LearnPageTest : public AppWindowFixture {
 protected:
  LearnPageTest() { ui::applyPalette(theme::AppPalette::dark()); }
  ~LearnPageTest() override { ui::applyPalette(theme::AppPalette::dark()); }

  // The window is sized before the page is built, and the navigator owns the page, so the
  // reference holds while the page stays open. The wait's result is not asserted here; a load that
  // does not finish shows up in the caller's checks.
  LearnScreen& open(int width) {
    resize(width, 900);
    auto page = std::make_unique<LearnScreen>(true);
    LearnScreen& made = *page;
    openPage(std::move(page));
    runLoopUntil([&] { return state->learn().newsLoaded() && state->learn().helpCategories(); });
    drainLoop();
    return made;
  }
  LearnStore& learn() { return state->learn(); }
};

// One page goes through its whole narrow life: guides, a topic, the news, both palettes and a
// search. Later steps rely on the earlier ones, for example on the news tab being picked before
// the search.
TEST_F(LearnPageTest, NarrowPageShowsTheBannerTabsChipsAndSectionsAndPicksThroughTheStore) {
  LearnScreen& page = open(800);
  EXPECT_FALSE(page.wide());
  ASSERT_NE(page.tabs(), nullptr);
  ASSERT_NE(page.featured(), nullptr);
  EXPECT_EQ(page.featured()->post().slug, "faster-phones");
  ASSERT_NE(page.chips(), nullptr);
  EXPECT_EQ(page.chips()->labels(), (std::vector<std::string>{"All", "Getting started", "Billing"}));
  EXPECT_EQ(page.rowTitles(), (std::vector<std::string>{"Rent your first phone", "Open a phone", "Your wallet"}));
  zelvo::test::settle(window);
  screenshot("learn_narrow_guides_dark");

  // A topic chip, then the news tab: the query empties, the news load again.
  clickMiddleOf(window, page.chips()->chip(2));
  // Chips count from 0 with "All" first, so index 2 is "Billing", which the store keeps as the
  // topic "billing".
  ASSERT_TRUE(runLoopUntil([&] { return learn().learnTopic() == std::optional<std::string>("billing"); }));
  EXPECT_EQ(page.rowTitles(), std::vector<std::string>{"Your wallet"});
  // Counted before the switch, since opening the page has already read the news; the checks below
  // look for exactly one read more.
  const std::size_t newsReads = cloud.requestsTo("GET", "/v1/news").size();
  page.pickTab(1);
  drainLoop();
  EXPECT_EQ(learn().learnTab(), 1);
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/news").size() == newsReads + 1; }));
  drainLoop();
  EXPECT_EQ(page.rowTitles(), (std::vector<std::string>{"Faster phones", "Phone groups", "Holiday support hours"}));
  EXPECT_EQ(page.chips()->labels(),
            (std::vector<std::string>{"All", "Releases", "Features", "Incidents", "Notices"}));
  // The tab already picked does nothing.
  page.pickTab(1);
  drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/news").size(), newsReads + 1);
  zelvo::test::settle(window);
  screenshot("learn_narrow_news_dark");
  ui::applyPalette(theme::AppPalette::light());
  drainLoop();
  zelvo::test::settle(window);
  screenshot("learn_narrow_news_light");

  // Search: trimmed and case-blind, over titles and summaries; nothing found says so.
  page.setSearching(true);
  ASSERT_NE(page.searchField(), nullptr);
  page.searchField()->field().entry().set_text("  HALF THE TIME ");
  drainLoop();
  // The query loses its outer spaces but keeps its capitals; case is ignored in the matching
  // alone. The words are not in the title "Faster phones", so this hit comes from the summary.
  EXPECT_EQ(page.query(), "HALF THE TIME");
  EXPECT_EQ(page.rowTitles(), std::vector<std::string>{"Faster phones"});
  EXPECT_EQ(page.featured(), nullptr) << "no banner while searching";
  page.searchField()->field().entry().set_text("zebra");
  drainLoop();
  EXPECT_EQ(page.notes(), std::vector<std::string>{"No news matches that."});
  page.setSearching(false);
  EXPECT_EQ(page.query(), "");
  // Leaving the search clears the query, so all three posts are back.
  EXPECT_EQ(page.rowTitles().size(), 3u);
}

TEST_F(LearnPageTest, ScrolledPastTheBandTheTabsAndChipsStayAtTheTop) {
  nlohmann::json items = nlohmann::json::array();
  // Twelve posts make the list taller than the window. The day is 10 plus the index, from 10 to
  // 21, so it has two digits without padding.
  for (int i = 0; i < 12; ++i) {
    items.push_back({{"slug", "post-" + std::to_string(i)}, {"title", "Post " + std::to_string(i)}, {"kind", "notice"},
                     {"published_at", "2026-11-" + std::to_string(10 + i) + "T09:00:00Z"}});
  }
  // Opening the page and switching to the news tab each read the news, so the script must serve
  // more than one request.
  cloud.script("GET", "/v1/news", fakecloud::Answer::json({{"items", items}}), 5);
  LearnScreen& page = open(800);
  page.pickTab(1);
  ASSERT_TRUE(runLoopUntil([&] { return page.rowTitles().size() == 12; }));
  auto scroll = page.scroller().get_vadjustment();
  // The new rows take part in the layout some time after they are listed. Without this wait the
  // end of the scroll range could be too near the top to pin the band.
  ASSERT_TRUE(runLoopUntil([&] { return scroll->get_upper() - scroll->get_page_size() > 200; }));
  // The largest scroll position is the full height less the visible height.
  scroll->set_value(scroll->get_upper() - scroll->get_page_size());
  ASSERT_TRUE(runLoopUntil([&] { return page.bandPinned(); }));
  zelvo::test::settle(window);
  screenshot("learn_narrow_band_pinned_dark");
  int x = 0, y = 0;
  ASSERT_TRUE(page.tabs()->translate_coordinates(page, 0, 0, x, y));
  // Measured in the page's own coordinates, with up to 2 pixels allowed for the offset from the
  // top edge.
  EXPECT_LE(y, 2);
  // The chips still pick while pinned.
  clickMiddleOf(window, page.chips()->chip(4));
  // Index 4 is "Notices", after All, Releases, Features and Incidents, and the store keeps it as
  // the kind "notice".
  ASSERT_TRUE(runLoopUntil([&] { return learn().learnKind() == std::optional<std::string>("notice"); }));
  scroll->set_value(0);
  ASSERT_TRUE(runLoopUntil([&] { return !page.bandPinned(); }));
}

// The column and the page do not know each other here: they sit side by side in a box and meet
// through the shared learn store.
TEST_F(LearnPageTest, WidePageFollowsTheColumnsPicksWithItsCounts) {
  resize(1360, 900);
  auto column = std::make_unique<LearnCategories>(nullptr, nullptr);
  LearnCategories& categories = *column;
  auto page = std::make_unique<LearnScreen>(true);
  LearnScreen& learnPage = *page;
  auto pair = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  column->set_size_request(400, -1);
  // The box takes over both widgets, so the unique pointers release them first; otherwise each
  // would be deleted twice. The references taken above stay usable while the box lives.
  pair->pack_start(*Gtk::manage(column.release()), false, false);
  pair->pack_start(*Gtk::manage(page.release()), true, true);
  pair->show_all();
  // Before any load: no counts.
  for (const auto& row : categories.rows()) EXPECT_FALSE(row.count) << row.label;
  openPage(std::move(pair));
  ASSERT_TRUE(runLoopUntil([&] { return learn().newsLoaded() && learn().helpCategories(); }));
  drainLoop();
  EXPECT_TRUE(learnPage.wide());
  EXPECT_EQ(learnPage.tabs(), nullptr);
  EXPECT_EQ(learnPage.title(), "All guides");
  const auto rows = categories.rows();
  // Eight rows: "All guides" and its two topics at 0 to 2, then "All news" and its four kinds at 3
  // to 7.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].label, "All guides");
  EXPECT_EQ(rows[0].count, 3u);
  EXPECT_TRUE(rows[0].selected);
  EXPECT_EQ(rows[1].label, "Getting started");
  EXPECT_EQ(rows[3].label, "All news");
  EXPECT_EQ(rows[3].count, 3u);
  EXPECT_EQ(rows[4].count, 1u);  // releases
  // A loaded kind without posts counts 0, which differs from the missing count before the load.
  EXPECT_EQ(rows[6].count, 0u);  // incidents
  zelvo::test::settle(window);
  screenshot("learn_wide_dark");

  // A kind pick switches the page to the news tab, reloads the news and hides the banner.
  const std::size_t newsReads = cloud.requestsTo("GET", "/v1/news").size();
  clickMiddleOf(window, *categories.row("Features"));
  // The row's label is the plural "Features", while the store holds the kind as "feature".
  ASSERT_TRUE(runLoopUntil([&] { return learn().learnKind() == std::optional<std::string>("feature"); }));
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/news").size() == newsReads + 1; }));
  drainLoop();
  EXPECT_EQ(learnPage.title(), "Features");
  EXPECT_EQ(learnPage.rowTitles(), std::vector<std::string>{"Phone groups"});
  EXPECT_EQ(learnPage.featured(), nullptr);
  // Tapping the picked row again reloads once more.
  clickMiddleOf(window, *categories.row("Features"));
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/news").size() == newsReads + 2; }));
  ui::applyPalette(theme::AppPalette::light());
  drainLoop();
  zelvo::test::settle(window);
  screenshot("learn_wide_light");
}

TEST_F(LearnPageTest, AFailedIndexShowsTheBuiltInGuidesAndFailedNewsItsCard) {
  cloud.script("GET", "/v1/kb", fakecloud::Answer::error(500, "internal", "Down."), 5);
  cloud.script("GET", "/v1/news", fakecloud::Answer::error(500, "internal", "Down."), 5);
  // The steps of open() are written out here because its wait is for a successful load, and these
  // two requests fail.
  resize(800, 900);
  auto page = std::make_unique<LearnScreen>(true);
  LearnScreen& made = *page;
  openPage(std::move(page));
  ASSERT_TRUE(runLoopUntil([&] { return learn().helpFailed() && learn().newsFailed(); }));
  drainLoop();
  // Six guides come from the app itself, against three from the service's index, so the number
  // alone tells the two sources apart.
  EXPECT_EQ(made.rowTitles().size(), 6u);
  EXPECT_EQ(made.rowTitles()[0], "Open and control your phone");
  ASSERT_NE(made.quietLink(), nullptr);
  zelvo::test::settle(window);
  screenshot("learn_builtin_guides_dark");
  made.pickTab(1);
  ASSERT_TRUE(runLoopUntil([&] { return made.notes() == std::vector<std::string>{"Couldn't load the news"}; }));
}

// Uses the app's real page table, which the shell needs to build its tabs. The table is
// process-wide, so it is emptied before it is defined and again afterwards.
class LearnInShellTest : public AppWindowFixture {
 protected:
  LearnInShellTest() {
    ui::Pages::clear();
    ui::definePages();
  }
  ~LearnInShellTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
  }
};

TEST_F(LearnInShellTest, TheLearnTabShowsThePageAndTheColumnBesideItInAWideWindow) {
  signInDemo();
  resize(1360, 900);
  openPage(ui::Pages::build(ui::PageKey::shell, {.tab = "learn"}));
  ui::AppShell* shell = ui::AppShell::current();
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return findWidget<LearnCategories>(window) && findWidget<LearnScreen>(window); }));
  ASSERT_TRUE(runLoopUntil([&] { return state->learn().newsLoaded() && state->learn().helpCategories(); }));
  LearnScreen& page = *findWidget<LearnScreen>(window);
  ASSERT_TRUE(runLoopUntil([&] { return page.wide(); }));
  // The column slides in, so the test waits until it is fully revealed; a click aimed earlier
  // could miss the row.
  ASSERT_TRUE(runLoopUntil([&] { return shell->swapColumn()->get_child_revealed(); }));
  drainLoop();
  zelvo::test::settle(window);
  screenshot("learn_shell_1360_dark");
  LearnCategories& column = *findWidget<LearnCategories>(window);
  clickMiddleOf(window, *column.row("Notices"));
  // The click lands in the column, yet the title changes on the page, so the pick has gone through
  // the store and back.
  ASSERT_TRUE(runLoopUntil([&] { return page.title() == "Notices"; }));
  EXPECT_EQ(page.rowTitles(), std::vector<std::string>{"Holiday support hours"});
}

}  // namespace
}  // namespace zelvo::test
