// The wallet while buying, over a signed-in app state of the service double: the checkout's status line, the preset
// amounts, the wallet chip and the wallet sheet, following the wallet as the double's ledger changes.
#include "ui/screens/wallet/wallet_sheet.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/platform/host.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/auth/auth_ui_support.h"
#include "ui/screens/auth/verify_email.h"
#include "ui/screens/wallet/amount_row.h"
#include "ui/screens/wallet/checkout_status_line.h"
#include "ui/screens/wallet/wallet_chip.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using theme::AppColors;

const std::string kSheetAccount(fakecloud::kDemoAccountId);

// A plan whose month costs exactly $25.00.
models::Plan monthAt2500() {
  // The cover notes measure the balance against these 2500 cents: 1250 in the wallet reads as
  // "$12.50 short", 2500 as covered.
  return {.id = "pro", .name = "Pro", .monthlyPrice = 25, .terms = {{.id = "month", .days = 30, .priceCents = 2500}}};
}

// Holds a plain signed-in page as the place to open things from, and the task of the sheet opened
// last. The page table is emptied on both sides of a test, so a test that needs an entry defines
// it itself.
class WalletUiTest : public AppWindowFixture {
 protected:
  WalletUiTest() {
    env.set(Host::kTestModeVariable, std::nullopt);  // the provider's page "opens" in the recording browser
    ui::Pages::clear();
  }
  ~WalletUiTest() override { ui::Pages::clear(); }

  // A signed-in page to open things from.
  void openHost(bool verified = true) {
    // Set before signing in, so the account is already unconfirmed when the app state first reads
    // it.
    if (!verified) cloud.accounts().find(kSheetAccount)->extra["email_verified"] = false;
    signInDemo();
    openPageOnly();
  }
  // Separate from openHost() because the chip test needs a page that exists before anybody is
  // signed in.
  void openPageOnly() {
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // A plain pointer: the window owns the box once openPage() has taken it.
    host = page.get();
    host->set_margin_top(40);
    host->set_margin_start(40);
    openPage(std::move(page));
  }
  // Runs the read to its end, so a change to the double's ledger is in the app state when this
  // returns.
  void readWallet() { runTask(state->wallet().loadWallet()); }

  // Opens the sheet from `from` and waits for it.
  ui::WalletSheet* openSheet(Gtk::Widget& from, std::optional<models::Plan> plan = std::nullopt,
                             std::optional<models::BillingTerm> term = std::nullopt) {
    // emplace() destroys the task held before, so a test must let one sheet finish, through
    // closeSheet() or by waiting for the task, before it opens the next.
    sheetTask.emplace(ui::showWalletSheet(from, std::move(plan), term));
    return waitForSheet<ui::WalletSheet>(navigator);
  }
  // Popping only starts the closing; the sheet is finished when its task is done. It needs a sheet
  // opened through sheetTask, because the optional is read without a check.
  void closeSheet() {
    navigator.maybePop();
    runLoopUntil([&] { return sheetTask->done(); });
  }

  ScopedEnv env;
  RecordingOpener browser;
  Gtk::Box* host = nullptr;
  // Declared last and therefore destroyed first, while the other members and the base fixture
  // still exist.
  std::optional<RunningTask<void>> sheetTask;
};

TEST_F(WalletUiTest, TheStatusLineShowsEachPhaseAndTakesNoRoomWithoutACheckout) {
  openHost();
  readWallet();
  Gtk::Label above("Above");
  Gtk::Label below("Below");
  // The 10 is the gap above the line. It may take up room only together with the line, which the
  // two position checks compare: none while hidden, 10 pixels once a checkout runs.
  ui::CheckoutStatusLine line(10);
  host->pack_start(above, false, false);
  host->pack_start(line, false, false);
  host->pack_start(below, false, false);
  above.show();
  below.show();
  ::zelvo::test::settle(window);
  EXPECT_FALSE(line.get_visible());
  EXPECT_FALSE(line.sentence());
  EXPECT_EQ(boxIn(window, below).get_y(), boxIn(window, above).get_y() + above.get_allocated_height())
      << "no room at all without a checkout";

  ASSERT_TRUE(runTask(state->wallet().startCheckout(2500)));
  ASSERT_TRUE(line.get_visible());
  EXPECT_EQ(line.sentence(), "Finish paying on the Stripe page. Your balance updates after that.");
  ASSERT_NE(line.fact(), nullptr);
  EXPECT_EQ(line.fact()->color(), AppColors::textSecondary());
  ::zelvo::test::settle(window);
  EXPECT_EQ(boxIn(window, line).get_y(), boxIn(window, above).get_y() + above.get_allocated_height() + 10);

  // Paid on the page; back in the app the balance is read at once.
  cloud.billing().credit(kSheetAccount, 2500);
  // The credit is already in the ledger, so the read started here finds it. The spinner is checked
  // without running the loop in between, which means the phase has to change within this call.
  state->wallet().checkoutResumed();
  EXPECT_TRUE(line.spinning()) << "processing shows the spinner instead of a mark";
  EXPECT_EQ(line.fact(), nullptr);
  ASSERT_TRUE(runLoopUntil([&] { return state->wallet().checkoutPhase() == CheckoutPhase::added; }));
  EXPECT_EQ(line.sentence(), "$25.00 added to your balance.");
  ASSERT_NE(line.fact(), nullptr);
  EXPECT_FALSE(line.spinning());
  EXPECT_EQ(line.fact()->color(), AppColors::online());
  ::zelvo::test::settle(window);
  screenshot("wallet_status_added");

  // The outcome's time runs on the test clock, so advancing it hides the line without real
  // waiting.
  time.clock.advance(WalletStore::kOutcomeShown);
  EXPECT_FALSE(line.get_visible()) << "the outcome is shown for a while, then the line goes";

  // A second checkout on the same line shows that the earlier outcome leaves nothing behind.
  // Cancelling ends it with a mark in the secondary colour, not with a spinner.
  ASSERT_TRUE(runTask(state->wallet().startCheckout(1000)));
  state->wallet().checkoutLinkedBack(api::TopUpReturn::cancelled);
  EXPECT_EQ(line.sentence(), "Payment cancelled. Nothing was charged.");
  ASSERT_NE(line.fact(), nullptr);
  EXPECT_EQ(line.fact()->color(), AppColors::textSecondary());
  // The three widgets are locals, so they leave the box before they go out of scope.
  host->remove(above);
  host->remove(line);
  host->remove(below);
}

TEST_F(WalletUiTest, TheAmountRowSelectsTheChosenPresetAndHandsOnAPress) {
  openHost();
  std::vector<std::int64_t> picked;
  // 2499 is the fourth preset, index 3. The callback only records, so the test plays an owner that
  // has not yet answered the press.
  ui::AmountRow row(2499, [&](std::int64_t cents) { picked.push_back(cents); });
  row.set_size_request(420, -1);
  host->pack_start(row, false, false);
  row.show();
  ::zelvo::test::settle(window);
  EXPECT_EQ(row.selectedIndex(), 3u) << "only the first chip of the second row";
  const Gdk::Rectangle first = boxIn(window, row.chip(0));
  const Gdk::Rectangle second = boxIn(window, row.chip(1));
  const Gdk::Rectangle fourth = boxIn(window, row.chip(3));
  EXPECT_EQ(first.get_height(), 56);
  EXPECT_EQ(fourth.get_width(), first.get_width()) << "equal cells, whatever the amount's width";
  // Whole pixels leave a remainder: 420 less two gaps of 8 is 404, which gives three cells of 134
  // and 2 pixels over. That is the slack of 2 allowed here.
  EXPECT_GE(3 * first.get_width() + 2 * 8, row.get_allocated_width() - 2) << "the cells fill the row";
  // Together these three checks fix a grid of three columns: chip 1 stands to the right of chip 0,
  // and chip 3 starts the next row right below it, with 8 pixels both ways.
  EXPECT_EQ(second.get_x(), first.get_x() + first.get_width() + 8);
  EXPECT_EQ(fourth.get_x(), first.get_x());
  EXPECT_EQ(fourth.get_y(), first.get_y() + first.get_height() + 8);
  screenshot("wallet_amount_row");

  clickMiddleOf(window, row.chip(4));
  ASSERT_TRUE(runLoopUntil([&] { return !picked.empty(); }));
  EXPECT_EQ(picked, std::vector<std::int64_t>{4999});
  EXPECT_EQ(row.selectedIndex(), 3u) << "the owner passes the new choice back";
  // Only this call moves the selection; the press on chip 4 reported 4999 and left index 3
  // selected.
  row.setChosen(4999);
  EXPECT_EQ(row.selectedIndex(), 4u);
  row.setChosen(1234);
  EXPECT_FALSE(row.selectedIndex()) << "an amount that is none of the presets selects no chip";
  host->remove(row);
}

TEST_F(WalletUiTest, WithoutAWalletTheChipIsAbsentAndTheSheetDoesNotOpen) {
  openHost();
  // The 404 on the wallet itself is what turns walletOffered() false; readWallet() has to follow
  // for the app state to notice.
  cloud.script("GET", "/v1/billing/wallet", Answer::error(404, "unknown", "Not found."));
  readWallet();
  ASSERT_FALSE(state->wallet().walletOffered());
  ui::WalletChip chip(monthAt2500(), models::BillingTerm::month);
  host->pack_start(chip, false, false);
  chip.show();
  ::zelvo::test::settle(window);
  // The chip stays away although show() was called on it, so its own state decides and not the
  // caller.
  EXPECT_FALSE(chip.showing());

  const std::size_t routes = navigator.depth();
  // Started directly and not through openSheet(), which would wait for a sheet that never comes.
  // The task must be done at once, without a turn of the loop, and the navigator must keep its
  // depth.
  sheetTask.emplace(ui::showWalletSheet(*host, monthAt2500(), models::BillingTerm::month));
  EXPECT_TRUE(sheetTask->done());
  EXPECT_EQ(navigator.depth(), routes);
  host->remove(chip);
}

TEST_F(WalletUiTest, TheChipShowsTheBalanceOnceReadAndOpensTheSheetForItsPlan) {
  // No sign-in yet, so the chip is built while there is no balance and has to appear later by
  // following the wallet.
  openPageOnly();
  ui::WalletChip chip(monthAt2500(), models::BillingTerm::month);
  host->pack_start(chip, false, false);
  chip.show();
  ::zelvo::test::settle(window);
  EXPECT_FALSE(chip.showing()) << "nothing until the balance is read";
  signInDemo();
  cloud.billing().credit(kSheetAccount, 1250);
  readWallet();
  ASSERT_TRUE(chip.showing());
  EXPECT_EQ(chip.text(), "$12.50");
  ::zelvo::test::settle(window);
  screenshot("wallet_chip");

  // Counted before the click, so that only a read caused by opening the sheet can raise the
  // number.
  const std::size_t reads = cloud.requestsTo("GET", "/v1/billing/wallet").size();
  clickMiddleOf(window, *chip.pill());
  ui::WalletSheet* sheet = waitForSheet<ui::WalletSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->balanceText(), "$12.50");
  ASSERT_TRUE(sheet->coverNote());
  EXPECT_EQ(sheet->coverNote()->text, "$12.50 short for Pro · 1 month");
  EXPECT_TRUE(runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/billing/wallet").size() > reads; }))
      << "opening the sheet reads the wallet again";
  navigator.maybePop();
  // The chip opened this sheet itself, so sheetTask does not know it and closeSheet() cannot be
  // used; the wait watches the navigator instead.
  runLoopUntil([&] { return topSheetOf<ui::WalletSheet>(navigator) == nullptr; });
  host->remove(chip);
}

TEST_F(WalletUiTest, TheCoverNoteAtThePriceOneCentShortAndWithoutAPlan) {
  openHost();
  cloud.billing().credit(kSheetAccount, 2500);
  readWallet();
  ui::WalletSheet* sheet = openSheet(*host, monthAt2500(), models::BillingTerm::month);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->balanceText(), "$25.00");
  // A balance equal to the price counts as covering it: 2500 against 2500. One cent less, further
  // down, turns the same note into "$0.01 short".
  EXPECT_EQ(sheet->coverNote(), (models::WalletCoverNote{true, "Covers Pro · 1 month"}));
  EXPECT_TRUE(sheet->loadButton().isEnabled());
  EXPECT_FALSE(sheet->banner().get_visible());
  ::zelvo::test::settle(window);
  screenshot("wallet_sheet_covered");

  // A cent goes; the sheet follows the wallet's next read.
  cloud.billing().debit(kSheetAccount, 1, {"renewal", "pro", "month", "Work"});
  readWallet();
  EXPECT_EQ(sheet->balanceText(), "$24.99");
  EXPECT_EQ(sheet->coverNote(), (models::WalletCoverNote{false, "$0.01 short for Pro · 1 month"}));
  ::zelvo::test::settle(window);
  screenshot("wallet_sheet_short");
  closeSheet();

  // The first round gives neither plan nor term, the second a plan without a term. Both must leave
  // the note out.
  for (const bool withPlan : {false, true}) {
    SCOPED_TRACE(withPlan);
    ui::WalletSheet* bare = withPlan ? openSheet(*host, monthAt2500()) : openSheet(*host);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->balanceText(), "$24.99");
    EXPECT_FALSE(bare->coverNote()) << "the note needs both a plan and a term";
    closeSheet();
  }
}

TEST_F(WalletUiTest, AnUnconfirmedAddressTurnsLoadWalletOffAndLeavesActivity) {
  openHost(false);
  ASSERT_FALSE(state->account().emailVerified());
  readWallet();
  int activities = 0;
  // Counts how often the page is built and returns a bare label, so the real activity screen is
  // not needed.
  ui::Pages::define(ui::PageKey::walletActivity, [&](const ui::PageArgs&) {
    ++activities;
    return std::make_unique<Gtk::Label>("Activity");
  });
  ui::WalletSheet* sheet = openSheet(*host, monthAt2500(), models::BillingTerm::month);
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->loadButton().isEnabled());
  EXPECT_TRUE(sheet->banner().get_visible());
  EXPECT_TRUE(sheet->banner().showing());
  ::zelvo::test::settle(window);
  screenshot("wallet_sheet_unconfirmed");
  clickMiddleOf(window, *sheet->activityRow().surface());
  EXPECT_TRUE(runLoopUntil([&] { return activities == 1; })) << "Activity stays usable";
  runLoopUntil([&] { return sheetTask->done(); });
}

TEST_F(WalletUiTest, BothWaysOnCloseTheSheetFirstAndGoOnFromTheOpener) {
  openHost();
  readWallet();
  // What an action saw at the moment it ran. Whether the sheet was already gone has to be noted
  // inside the callback, as afterwards it is closed in either case.
  struct Step {
    Gtk::Widget* from = nullptr;
    bool sheetGone = false;
    std::optional<std::int64_t> cents;
  };
  std::vector<Step> topUps;
  std::vector<Step> activities;
  ui::Pages::define(ui::ActionKey::showTopUpSheet, [&](const ui::PageArgs& args) {
    topUps.push_back({args.from, topSheetOf<ui::WalletSheet>(navigator) == nullptr, args.cents});
  });
  ui::Pages::define(ui::PageKey::walletActivity, [&](const ui::PageArgs& args) {
    activities.push_back({args.from, topSheetOf<ui::WalletSheet>(navigator) == nullptr, std::nullopt});
    return std::make_unique<Gtk::Label>("Activity");
  });
  Gtk::Button opener("Wallet");
  host->pack_start(opener, false, false);
  opener.show();

  ui::WalletSheet* sheet = openSheet(opener, monthAt2500(), models::BillingTerm::month);
  ASSERT_NE(sheet, nullptr);
  clickMiddleOf(window, sheet->loadButton());
  ASSERT_TRUE(runLoopUntil([&] { return !topUps.empty(); }));
  // The next step must start from the widget that opened the sheet, since the sheet and its
  // buttons are gone by then.
  EXPECT_EQ(topUps[0].from, &opener);
  EXPECT_TRUE(topUps[0].sheetGone);
  EXPECT_FALSE(topUps[0].cents) << "no shortfall from the wallet sheet";
  runLoopUntil([&] { return sheetTask->done(); });

  const std::size_t before = navigator.depth();
  sheet = openSheet(opener);
  ASSERT_NE(sheet, nullptr);
  clickMiddleOf(window, *sheet->activityRow().surface());
  ASSERT_TRUE(runLoopUntil([&] { return !activities.empty(); }));
  EXPECT_EQ(activities[0].from, &opener);
  EXPECT_TRUE(activities[0].sheetGone);
  runLoopUntil([&] { return sheetTask->done(); });
  // One deeper and not two: the sheet has left the stack before the activity page goes on it.
  EXPECT_EQ(navigator.depth(), before + 1) << "the activity page over the opener's page";
  navigator.maybePop();
  runLoopUntil([&] { return navigator.depth() == before; });

  // An opener gone meanwhile: the sheet closes and nothing more happens.
  auto gone = std::make_unique<Gtk::Button>("Gone");
  host->pack_start(*gone, false, false);
  gone->show();
  sheet = openSheet(*gone);
  ASSERT_NE(sheet, nullptr);
  // Destroyed while the sheet is still open, so the click that follows has no opener left to go on
  // from. The count of top-ups must stay at the one from the first part.
  gone.reset();
  clickMiddleOf(window, sheet->loadButton());
  runLoopUntil([&] { return sheetTask->done(); });
  EXPECT_EQ(topUps.size(), 1u);
  host->remove(opener);
}

TEST_F(WalletUiTest, TheSheetFollowsACreditThatEndsACheckout) {
  openHost();
  // The constructor emptied the table, so the wallet's entries have to be back before Pages::run()
  // can find the action.
  ui::defineWalletPages();
  readWallet();
  ASSERT_EQ(state->wallet().balanceCents(), 0);
  // Opened through the table, as the checkout's balance row does.
  ui::Pages::run(ui::ActionKey::showWalletSheet,
                 {.from = host, .plan = monthAt2500(), .term = models::BillingTerm::month});
  ui::WalletSheet* sheet = waitForSheet<ui::WalletSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->coverNote(), (models::WalletCoverNote{false, "$25.00 short for Pro · 1 month"}));
  EXPECT_FALSE(sheet->statusLine().get_visible());

  ASSERT_TRUE(runTask(state->wallet().startCheckout(2500)));
  EXPECT_TRUE(sheet->statusLine().get_visible());
  // The credit comes before the link back, so the read that follows finds the money. Returning
  // this way also shows a spinner, but with a sentence of its own.
  cloud.billing().credit(kSheetAccount, 2500);
  state->wallet().checkoutLinkedBack(api::TopUpReturn::done);
  EXPECT_TRUE(sheet->statusLine().spinning());
  EXPECT_EQ(sheet->statusLine().sentence(), "We've got your payment. It shows in your balance in a moment.");
  ASSERT_TRUE(runLoopUntil([&] { return state->wallet().checkoutPhase() == CheckoutPhase::added; }));
  EXPECT_EQ(sheet->statusLine().sentence(), "$25.00 added to your balance.");
  // Status line, balance and cover note must all change with the same read: 0 plus 2500 meets the
  // price exactly.
  EXPECT_EQ(sheet->balanceText(), "$25.00");
  EXPECT_EQ(sheet->coverNote(), (models::WalletCoverNote{true, "Covers Pro · 1 month"}));
  ::zelvo::test::settle(window);
  screenshot("wallet_sheet_added");

  time.clock.advance(WalletStore::kOutcomeShown);
  EXPECT_FALSE(sheet->statusLine().get_visible());
  navigator.maybePop();
  runLoopUntil([&] { return topSheetOf<ui::WalletSheet>(navigator) == nullptr; });
}

}  // namespace
}  // namespace zelvo::test
