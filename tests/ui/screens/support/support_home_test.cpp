// The support home and the conversation list in a real window over the service double: rows and "See all", the
// unread line, both forms of the home, the spinner and the empty notices, the chat contact, grouping, search and
// paging of the list.
#include "ui/screens/support/support_screen.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/settings_host.h"
#include "ui/screens/support/support_compose_bar.h"
#include "ui/screens/support/support_pages.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/screens/support/support_tickets_screen.h"
#include "ui/screens/support/system_status.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;

// Scripted by the tests below to make the list of conversations fail or be absent.
const std::string kSupportTicketsRoute = "/v1/support/tickets";
const std::string kSupportAccount(fakecloud::kDemoAccountId);

// The settings dialog's card under an embedded page, which paints no ground of its own.
class DialogCardGround : public Gtk::EventBox {
 public:
  // The child stays owned by `child_`; add() only places it in the container.
  explicit DialogCardGround(std::unique_ptr<Gtk::Widget> child) : child_(std::move(child)) { add(*child_); }
  // Takes the child out of the container before `child_` destroys it.
  ~DialogCardGround() override { remove(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    // The ground has to be painted before the base class draws the child, or it would cover the
    // page.
    ui::setSourceColor(canvas->cobj(), theme::AppColors::surface1());
    canvas->paint();
    return Gtk::EventBox::on_draw(canvas);
  }

 private:
  std::unique_ptr<Gtk::Widget> child_;
};

// Runs the real support pages, except that opening a conversation is replaced by noting its code
// in `opened`. Tests change the service double directly through cloud.support() and then load
// again, so that the app state and the widgets follow.
class SupportHomeTest : public AppWindowFixture {
 protected:
  SupportHomeTest() {
    // The page registry is shared by the whole process, so each test starts it from empty.
    ui::Pages::clear();
    ui::defineSupportPages();
    // Defined after the support pages, so that nothing they define can take the recorder's place.
    ui::Pages::define(ui::ActionKey::openSupportThread, [this](const ui::PageArgs& args) { opened.push_back(args.code); });
  }
  // Light-palette screenshots change a process-wide palette, so dark is put back. The registry is
  // cleared because the recorder holds a pointer to this fixture and must not outlive it.
  ~SupportHomeTest() override {
    ui::applyPalette(theme::AppPalette::dark());
    ui::Pages::clear();
  }
  // `count` more conversations, the last one made listed first.
  void seedTickets(int count) {
    // Made directly in the double, so an app that has already loaded its list learns of them only
    // by loading again. Numbering restarts at 0 on each call.
    for (int i = 0; i < count; ++i) {
      cloud.support().open(kSupportAccount,
                           {{"subject", "Ticket " + std::to_string(i)}, {"body", "Hello"}, {"category", "other"}},
                           std::nullopt);
    }
  }
  ui::SupportScreen& openHome(bool embedded) {
    auto home = std::make_unique<ui::SupportScreen>();
    // Taken before ownership moves on into the page.
    ui::SupportScreen& made = *home;
    if (embedded) {
      // The embedded form sits in a SettingsHost, with the card's ground behind it for the
      // screenshots.
      openPage(std::make_unique<DialogCardGround>(std::make_unique<ui::SettingsHost>(std::move(home))));
    } else {
      openPage(std::move(home));
    }
    return made;
  }
  static std::string nameOf(ui::SettingsRow& row) {
    // The accessible name, which is what a screen reader is given; empty while the row has no
    // surface.
    return row.surface() ? std::string(row.surface()->get_accessible()->get_name()) : std::string();
  }

  // Codes of the conversations asked for, in the order of the clicks.
  std::vector<std::string> opened;
};

TEST_F(SupportHomeTest, FiveRowsThenSeeAllWithTheUnreadLineAndEachRowOpensItsConversation) {
  seedTickets(4);  // with the account's own: five
  signInDemo();
  ui::SupportScreen& home = openHome(false);
  ASSERT_TRUE(runLoopUntil([&] { return home.block() == ui::SupportScreen::Block::conversations; }));
  // Five is as many as the home lists, so with exactly five there is nothing more to see and no
  // "See all" row.
  EXPECT_EQ(home.rows().size(), 5u);
  EXPECT_EQ(home.seeAllRow(), nullptr);
  EXPECT_EQ(home.conversationsLine(), std::nullopt);
  EXPECT_EQ(home.newButton(), nullptr) << "standalone: the bar, not the toolbar button";
  ASSERT_NE(home.composeBar(), nullptr);
  EXPECT_TRUE(home.header()->get_mapped());
  EXPECT_EQ(home.header()->backChip(), nullptr) << "nothing under the page";

  // A sixth conversation, and support answers one: "See all 6" and the unread line.
  seedTickets(1);
  cloud.support().staffReply(kSupportAccount, "tk_seed", "Fixed?");
  // Both changes were made behind the app's back; this load brings them in.
  runTask(state->support().loadSupportTickets());
  ASSERT_TRUE(runLoopUntil([&] { return home.seeAllRow() != nullptr; }));
  test::settle(window);
  // Still five rows, while "See all" counts the whole list: the account's own, four and one make
  // six.
  EXPECT_EQ(home.rows().size(), 5u);
  EXPECT_EQ(nameOf(*home.seeAllRow()), "See all 6");
  EXPECT_EQ(home.conversationsLine(), "1 waiting for you");
  // The answered conversation has moved to the top and carries the dot; the last row has nothing
  // unread.
  EXPECT_NE(findWidget<ui::SupportUnreadDot>(*home.rows().front()), nullptr);
  EXPECT_EQ(findWidget<ui::SupportUnreadDot>(*home.rows().back()), nullptr);
  screenshot("support_home_standalone_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_home_standalone_light");

  // Opening is only recorded, so the home stays the current page and its "See all" row can be
  // clicked next.
  clickMiddleOf(window, *home.rows().front());
  ASSERT_TRUE(runLoopUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened.front(), "tk_seed");

  clickMiddleOf(window, *home.seeAllRow());
  ASSERT_TRUE(runLoopUntil([&] {
    return navigator.current() && dynamic_cast<ui::SupportTicketsScreen*>(&navigator.current()->widget());
  }));
}

TEST_F(SupportHomeTest, InsideTheDialogOnlyTheSpinnerShowsUntilTheFirstLoadThenTheToolbarButton) {
  // Without a count, the failure lasts until clearScripts(), so a repeated request cannot end the
  // first load by chance.
  cloud.script("GET", kSupportTicketsRoute, Answer::error(503, "unavailable", "Down."));
  signInDemo();
  // Signing in may already have asked for the list. Counting here means that the wait below ends
  // only on a request made after the home is opened.
  const std::size_t asked = cloud.requestsTo("GET", kSupportTicketsRoute).size();
  ui::SupportScreen& home = openHome(true);
  ASSERT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", kSupportTicketsRoute).size() > asked; }));
  // Lets the failed answer be dealt with, so that the checks see the state after it and not merely
  // the wait before it.
  drainLoop();
  EXPECT_TRUE(home.embedded());
  EXPECT_EQ(home.block(), ui::SupportScreen::Block::spinner) << "a failed first load keeps the spinner";
  EXPECT_EQ(home.newButton(), nullptr);
  EXPECT_EQ(home.composeBar(), nullptr);
  EXPECT_FALSE(home.header()->get_mapped());

  // With the failure gone, the test loads the list itself instead of waiting for the home to try
  // again.
  cloud.clearScripts();
  runTask(state->support().loadSupportTickets());
  ASSERT_TRUE(runLoopUntil([&] { return home.block() == ui::SupportScreen::Block::conversations; }));
  ASSERT_NE(home.newButton(), nullptr) << "the toolbar button stands even with nothing unread";
  EXPECT_EQ(home.conversationsLine(), std::nullopt);
  test::settle(window);
  screenshot("support_home_embedded_dark");

  // Reloading while conversations are held keeps them, not the spinner.
  cloud.script("GET", kSupportTicketsRoute, Answer::error(503, "unavailable", "Down."), 1);
  // This load fails once, but conversations are already held, so the block has to stay as it was.
  runTask(state->support().loadSupportTickets());
  EXPECT_EQ(home.block(), ui::SupportScreen::Block::conversations);
}

TEST_F(SupportHomeTest, AServiceWithoutConversationsShowsTheParagraphTheBarAndTheListsNotice) {
  // A 404 counts as an answer: the service keeps no conversations. The home then leaves the
  // spinner for its empty form, whereas a 503 would keep it waiting.
  cloud.script("GET", kSupportTicketsRoute, Answer::error(404, "unknown", "No route."));
  signInDemo();
  ui::SupportScreen& home = openHome(false);
  ASSERT_TRUE(runLoopUntil([&] { return home.block() == ui::SupportScreen::Block::empty; }));
  EXPECT_NE(home.composeBar(), nullptr);
  EXPECT_EQ(home.newButton(), nullptr);
  EXPECT_EQ(home.seeAllRow(), nullptr);

  auto list = std::make_unique<ui::SupportTicketsScreen>();
  ui::SupportTicketsScreen& screen = *list;
  openPage(std::move(list));
  // The list draws the same conclusion from the shared app state and hides its search, having
  // nothing to search in.
  ASSERT_TRUE(runLoopUntil([&] { return screen.footer() == SupportListFooter::notKept; }));
  EXPECT_FALSE(screen.searchShown());
}

TEST_F(SupportHomeTest, TheChatContactOpensOrToastsItsNumberAndGoesWhenTheServiceHasNone) {
  signInDemo();
  ui::SupportScreen& home = openHome(false);
  ASSERT_TRUE(runLoopUntil([&] { return home.contactRow() != nullptr; }));
  test::settle(window);
  EXPECT_EQ(nameOf(*home.contactRow()), "Chat on WhatsApp, +1 555 010 0199");
  // Stands in for the desktop from here on: the address is recorded, and `outcome` decides whether
  // opening succeeds.
  RecordingOpener desktop;
  clickMiddleOf(window, *home.contactRow());
  ASSERT_TRUE(runLoopUntil([&] { return desktop.targets.size() == 1; }));
  // The address takes the number as bare digits, so "+1 555 010 0199" becomes 15550100199, and the
  // message is percent-encoded: %2C for the comma, %20 for each space.
  EXPECT_EQ(desktop.targets.front(), "https://wa.me/15550100199?text=Hello%2C%20I%20need%20help");
  // A toast that came late would be up after this, so the check for none means something.
  drainLoop();
  EXPECT_EQ(ui::Toast::current(), nullptr) << "opened: nothing to say";
  // No browser takes it: the number shows for dialling by hand.
  desktop.outcome = {false, "no browser"};
  // The opener now reports a failure. The toast shows the number itself, not the opener's reason.
  clickMiddleOf(window, *home.contactRow());
  ASSERT_TRUE(runLoopUntil([&] { return ui::Toast::current() != nullptr; }));
  EXPECT_EQ(test::shownToastText(), "+1 555 010 0199");

  // A contact with nothing but an e-mail address has no chat number, so the row has to go once it
  // is loaded.
  cloud.support().contact = {{"email", "help@x.test"}};
  runTask(state->support().loadSupportContact());
  ASSERT_TRUE(runLoopUntil([&] { return home.contactRow() == nullptr; }));
}

TEST_F(SupportHomeTest, TheListGroupsWhatNeedsThePersonSearchesAndPagesAsItNearsItsEnd) {
  // Thirty and the account's own make 31. The staff reply puts tk_seed into the attention group,
  // which leaves 30 for the other one.
  seedTickets(30);
  signInDemo();
  cloud.support().staffReply(kSupportAccount, "tk_seed", "Fixed?");
  runTask(state->support().loadSupportTickets());
  auto made = std::make_unique<ui::SupportTicketsScreen>();
  ui::SupportTicketsScreen& list = *made;
  openPage(std::move(made));
  test::settle(window);
  // Headings and rows share one list: entry 0 is the first heading, entry 1 its single
  // conversation and entry 2 the second heading.
  ASSERT_GE(list.entries().size(), 3u);
  EXPECT_EQ(list.entries()[0].heading, "Requires your attention");
  EXPECT_EQ(list.entries()[0].count, 1u);
  EXPECT_EQ(list.entries()[2].heading, "Everything else");
  // The first page of the 30 others. With the one that needs attention, that makes the 26 rows
  // checked below.
  EXPECT_EQ(list.entries()[2].count, 25u);
  EXPECT_TRUE(list.searchShown());
  EXPECT_EQ(list.footer(), SupportListFooter::space);
  EXPECT_EQ(list.rows().size(), 26u);
  screenshot("support_list_dark");

  // Near the end: the other five join.
  auto adjustment = list.scroller().get_vadjustment();
  // The furthest an adjustment can go is its upper bound less one page, so this scrolls to the
  // very end.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  ASSERT_TRUE(runLoopUntil([&] { return list.entries()[2].count == 30u; }));
  // This is the limit, not the number shown: it grows by 25 to 50 although only 30 others exist.
  // The rows are 1 + 30 = 31.
  EXPECT_EQ(list.shownOthers(), 50u);
  EXPECT_EQ(list.rows().size(), 31u);

  // Typing searches and starts the paging over; a search that finds nothing says so with the text as typed.
  Gtk::Entry& entry = list.searchField()->field().entry();
  entry.set_text("ticket 1");
  drainLoop();
  EXPECT_EQ(list.search(), "ticket 1");
  // Back to the first page, although scrolling had raised the limit to 50.
  EXPECT_EQ(list.shownOthers(), 25u);
  // The match ignores case and finds the text anywhere in the subject's number: one for "Ticket 1"
  // and ten for 10 to 19. The account's own conversation does not match.
  EXPECT_EQ(list.rows().size(), 11u) << "Ticket 1 and Ticket 10 to 19";
  entry.set_text("Nothing Like It");
  drainLoop();
  EXPECT_EQ(list.footer(), SupportListFooter::noMatch);
  EXPECT_TRUE(list.rows().empty());
  test::settle(window);
  screenshot("support_list_no_match_dark");
  clickMiddleOf(window, list.searchField()->clearButton());
  ASSERT_TRUE(runLoopUntil([&] { return list.search().empty(); }));
  // Clearing the field starts the paging over as well: 26 rows, not the 31 reached by scrolling.
  EXPECT_EQ(list.rows().size(), 26u);

  clickMiddleOf(window, *list.rows().front());
  ASSERT_TRUE(runLoopUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened.front(), "tk_seed");
}

TEST_F(SupportHomeTest, TheStatusSummaryTurnsToAnOpenIncidentAndTheListNamesEachRegion) {
  // Three cases for the region list: a plain name, a name of nothing but spaces, and a region
  // marked as not available.
  cloud.script("GET", "/v1/regions",
               Answer::json({{"regions",
                              {{{"code", "eu-west"}, {"name", "Europe West"}},
                               {{"code", "sg"}, {"name", "  "}},
                               {{"code", "ap-south"}, {"name", "Asia South"}, {"available", false}}}}}));
  cloud.script("GET", "/v1/news/live", Answer::json({{"items", nlohmann::json::array()}}));
  signInDemo();
  // Both loads finish before the widgets are made, so their first state can be checked without
  // waiting.
  runTask(state->learn().loadIncidents(true));
  runTask(state->catalogue().loadCatalog());
  auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  page->set_margin_top(30);
  page->set_margin_start(40);
  page->set_margin_end(900);
  // Owned by the test rather than managed by the page; the order at the end of the test follows
  // from this.
  auto summary = std::make_unique<ui::SystemStatusSummary>();
  auto list = std::make_unique<ui::SystemStatusList>();
  page->pack_start(*summary, false, false);
  page->pack_start(*list, false, false);
  openPage(std::move(page));
  EXPECT_EQ(summary->shown().text, "All systems normal");
  EXPECT_FALSE(summary->shown().incident);
  using Lines = std::vector<std::pair<std::string, std::string>>;
  // The blank name falls back to the region's code, "sg" written as "Sg", and the unavailable
  // region says so instead of "Normal". The order is the service's.
  EXPECT_EQ(list->lines(), (Lines{{"Europe West", "Normal"}, {"Sg", "Normal"}, {"Asia South", "No servers yet"}}));

  cloud.script("GET", "/v1/news/live",
               Answer::json({{"items", {{{"slug", "eu-outage"}, {"title", "Slow starts"}, {"kind", "incident"},
                                         {"severity", "major"}, {"state", "investigating"}}}}}));
  runTask(state->learn().loadIncidents(true));
  // The summary already on screen has to change by itself after the load; it is not built anew.
  ASSERT_TRUE(runLoopUntil([&] { return summary->shown().incident; }));
  EXPECT_EQ(summary->shown().text, "Slow starts");
  test::settle(window);
  screenshot("support_system_status_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("support_system_status_light");
  // The page goes first, while the summary and the list packed into it are still alive; they are
  // destroyed only when the test returns.
  navigator.pop();
  drainLoop();
}

TEST_F(SupportHomeTest, TheHelpCentreOpensOnThePublicSiteOrToastsItsAddress) {
  signInDemo();
  auto page = std::make_unique<Gtk::Box>();
  Gtk::Box& host = *page;
  openPage(std::move(page));
  // A toast left over from before would spoil the check that a successful opening says nothing.
  ui::Toast::dismiss();
  RecordingOpener desktop;
  // Runs the action directly, without a button; the host box only serves as the widget it comes
  // from.
  ui::Pages::run(ui::ActionKey::openHelpCentre, {.from = &host});
  ASSERT_TRUE(runLoopUntil([&] { return desktop.targets.size() == 1; }));
  EXPECT_EQ(desktop.targets.front(), "https://zelvo.cloud/kb");
  drainLoop();
  EXPECT_EQ(ui::Toast::current(), nullptr);
  // With no browser to take it, the same action shows the address in a toast, so that it can be
  // typed by hand.
  desktop.outcome = {false, "no browser"};
  ui::Pages::run(ui::ActionKey::openHelpCentre, {.from = &host});
  ASSERT_TRUE(runLoopUntil([&] { return !test::shownToastText().empty(); }));
  EXPECT_EQ(test::shownToastText(), "https://zelvo.cloud/kb");
}

}  // namespace
}  // namespace zelvo::test
