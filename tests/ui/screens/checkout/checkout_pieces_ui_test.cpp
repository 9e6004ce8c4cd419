// The pieces every checkout shares, on a page of their own over a signed-in app state of the service double (no
// paying screen places them yet): term tiles, tags and prices, the auto-renew choice, the notes, the order views and
// the summary column with the wallet's balance panel.
#include <gtkmm.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/cloud_phone_api.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/checkout_text.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/stepped_frames.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/screens/checkout/auto_renew_choice.h"
#include "ui/screens/checkout/checkout_notes.h"
#include "ui/screens/checkout/order_views.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/screens/checkout/term_tile.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::BillingTerm;
using models::Plan;
using models::TermOffer;
using namespace std::chrono_literals;

const std::string kPiecesAccount(fakecloud::kDemoAccountId);

// A plan with a term of each look: a plain week, a month saving 10 %, a quarter on sale below its list price with
// a lower-case label, a year on sale without a label.
Plan showcasePlan() {
  // The tiles read these numbers back: 4499 cents over 90 days is 49.99 cents, which the quarter's
  // label gives as $0.50/day, and 4499 is 25 % below 5999. The month lists at its own price, so
  // its tile has nothing to strike out.
  return {.id = "pro",
          .name = "Pro",
          .monthlyPrice = 19.99,
          .androidVersions = {"Android 15", "Android 14"},
          .terms = {{.id = "week", .days = 7, .priceCents = 599, .listPriceCents = 599},
                    {.id = "month", .days = 30, .priceCents = 1999, .savingsPct = 10, .listPriceCents = 1999},
                    {.id = "quarter", .days = 90, .priceCents = 4499, .savingsPct = 25, .listPriceCents = 5999,
                     .onSale = true, .saleLabel = "spring deal"},
                    {.id = "year", .days = 365, .priceCents = 14999, .listPriceCents = 19999, .onSale = true}}};
}

// Everything at once, as a paying screen would lay it out: the choices on the left, the order on the right.
class PiecesPage : public Gtk::Box {
 public:
  // Each part is made through own(), which keeps it in owned_, and is then packed by reference, so
  // the boxes are not handed the owning pointer. Parts that a test reads later are also reachable
  // through the plain pointers below.
  explicit PiecesPage(const Plan& plan) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24) {
    set_border_width(24);
    auto* choices = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6));
    for (BillingTerm term : {BillingTerm::week, BillingTerm::month, BillingTerm::threeMonths, BillingTerm::year}) {
      // The tap handler copies term, since the loop variable is gone by the time a tile is tapped,
      // and goes to choose(), which moves the selection across all the tiles.
      auto tile = std::make_unique<ui::TermTile>(ui::TermTile::Options{
          .plan = plan, .term = term, .selected = term == BillingTerm::month, .onTap = [this, term] { choose(term); }});
      // The plain pointer has to be taken before the tile is moved into own(), which leaves this
      // unique_ptr empty.
      tiles.push_back(tile.get());
      choices->pack_start(*own(std::move(tile)), false, false);
    }
    auto* versions = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8));
    for (const std::string& version : plan.androidVersions) {
      versions->pack_start(*own(std::make_unique<ui::VersionCard>(ui::VersionCard::Options{
                               .version = version, .selected = version == plan.androidVersions.front()})),
                           false, false);
    }
    choices->pack_start(*versions, false, false);
    // The handler reads the renewal member when the switch is used, not while the choice is being
    // built, so the member has been assigned by then. It hands the new value back through
    // setValue, and the explanation follows from that.
    renewal = own(std::make_unique<ui::AutoRenewChoice>(ui::AutoRenewChoice::Options{
        .value = true,
        .onChanged = [this](bool on) { renewal->setValue(on); },
        .renewalLine = "Renews monthly at $19.99 · Save 10%"}));
    choices->pack_start(*renewal, false, false);
    freeRenewal = own(std::make_unique<ui::AutoRenewChoice>(ui::AutoRenewChoice::Options{
        .value = false, .renewalLine = "Free for 1 day, then $0.99 per day", .freeOffer = ""}));
    choices->pack_start(*freeRenewal, false, false);
    choices->pack_start(*own(std::make_unique<ui::AutoRenewChoice>(ui::AutoRenewChoice::Options{.value = true})),
                        false, false);
    choices->pack_start(*own(std::make_unique<ui::LifetimeCouponNote>("FOREVER")), false, false);
    // 250 cents short is read out as "$2.50 short, add $2.50", and the same 250 is the amount
    // passed on when the note is clicked.
    shortNote = own(std::make_unique<ui::ShortBalanceNote>(250));
    choices->pack_start(*shortNote, false, false);
    choices->set_size_request(460, -1);
    pack_start(*choices, false, false);

    auto* order = own(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10));
    order->pack_start(*own(std::make_unique<ui::OrderMeta>(std::vector<std::string>{"Frankfurt", "", "Android 15"})),
                      false, false);
    // The rows add up: 2 × 19.99 is 39.98, and less the coupon's 5.00 that is the 34.98 due, the
    // 3498 cents given to both wallet payments below. The 3.20 of unused time is not part of that
    // sum.
    order->pack_start(*own(std::make_unique<ui::OrderLine>("Amount · 2 × $19.99", "$39.98")), false, false);
    order->pack_start(*own(std::make_unique<ui::OrderLine>("Coupon SPRING", "−$5.00", theme::AppColors::online())),
                      false, false);
    order->pack_start(*own(std::make_unique<ui::CostLine>(ui::CostLine::Options{
                          .label = "Unused time", .note = "Back to your balance", .amount = "$3.20"})),
                      false, false);
    order->pack_start(*own(std::make_unique<ui::CostLine>(ui::CostLine::Options{
                          .label = "Due today", .amount = "$34.98", .emphasis = true})),
                      false, false);
    // The shortfall is passed in, not worked out from the other two, so the three figures have to
    // agree: 3498 due less a balance of 500 is 2998.
    shortPayment = own(std::make_unique<ui::WalletPayment>(500, 3498, 2998));
    order->pack_start(*shortPayment, false, false);
    // 5000 covers 3498 and leaves 1502, read out as "$15.02 after". With a shortfall of 0 the row
    // has no add button, so addButton() returns null.
    coveredPayment = own(std::make_unique<ui::WalletPayment>(5000, 3498, 0));
    order->pack_start(*coveredPayment, false, false);
    // The plan and term given here come back in the page arguments when a test opens the wallet
    // sheet from this panel.
    balance = own(std::make_unique<ui::BalancePanel>(plan, BillingTerm::month));
    auto* summary = own(std::make_unique<ui::SummaryPanel>(*order, ui::EdgeInsets{18, 18, 18, 18}));
    column = own(std::make_unique<ui::CheckoutSummaryColumn>(std::vector<Gtk::Widget*>{balance, summary}, 8));
    pack_start(*column, false, false);
    // Comes last because show_all reaches just the widgets that are already packed.
    show_all();
  }

  // Selects the tile of the term and deselects the rest, so one tile at most is selected. A term
  // without a tile here would leave them all unselected, since tileOf returns null and no tile
  // equals that.
  void choose(BillingTerm term) {
    chosen = term;
    for (ui::TermTile* tile : tiles) tile->setSelected(tile == tileOf(term));
  }
  // Finds the tile by the name it shows, compared with the term's label. It returns null for a
  // term without a tile, and the tests dereference the result directly, so they may ask for the
  // four terms built above and no others.
  ui::TermTile* tileOf(BillingTerm term) {
    for (ui::TermTile* tile : tiles) {
      if (tile->text().name == term.label()) return tile;
    }
    return nullptr;
  }

  // The page's own ground, as every screen paints it.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    // The colour is read at each draw, so a change of palette shows at the next one. The ground
    // has to be painted before the base class draws, or it would cover the children.
    canvas->set_source_rgba(theme::AppColors::bg().red, theme::AppColors::bg().green, theme::AppColors::bg().blue, 1);
    canvas->paint();
    return Gtk::Box::on_draw(canvas);
  }

  std::vector<ui::TermTile*> tiles;
  // Stays empty until choose() runs: the month selected at the start is not recorded here, so a
  // value proves that a tap arrived.
  std::optional<BillingTerm> chosen;
  ui::AutoRenewChoice* renewal = nullptr;
  ui::AutoRenewChoice* freeRenewal = nullptr;
  ui::ShortBalanceNote* shortNote = nullptr;
  ui::WalletPayment* shortPayment = nullptr;
  ui::WalletPayment* coveredPayment = nullptr;
  ui::BalancePanel* balance = nullptr;
  ui::CheckoutSummaryColumn* column = nullptr;

 private:
  // Keeps the widget for the page's lifetime and returns it under its own type, since owned_ knows
  // it just as a Gtk::Widget. The plain pointer is read before the move empties the unique_ptr.
  template <class T>
  T* own(std::unique_ptr<T> widget) {
    T* raw = widget.get();
    owned_.push_back(std::move(widget));
    return raw;
  }
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;  // the page's parts go after the page lets go of them
};

// Puts recorders in place of the add-money and wallet sheets, so a test can check what a click
// asked for without a sheet covering the page.
class CheckoutPiecesTest : public AppWindowFixture {
 protected:
  // Old page definitions are cleared first, so the two recorders are the ones a click reaches. An
  // add-money request without an amount is recorded as nullopt, which keeps it apart from a
  // request for 0 cents.
  void SetUp() override {
    ui::Pages::clear();
    ui::Pages::define(ui::ActionKey::showTopUpSheet, [this](const ui::PageArgs& args) { topUps.push_back(args.cents); });
    ui::Pages::define(ui::ActionKey::showWalletSheet, [this](const ui::PageArgs& args) { walletSheets.push_back(args); });
    signInDemo();
  }
  // The page definitions capture this fixture, so they are cleared before it goes. The motion
  // override and the palette outlive a test as well, and are put back here even when an assertion
  // has ended the test early.
  void TearDown() override {
    ui::Pages::clear();
    ui::overrideReducedMotion(std::nullopt);
    ui::applyPalette(theme::AppPalette::dark());
  }

  // The reference is taken before the page is moved away and stays good while the page is open.
  // The window is settled before returning, so the widgets have their places when a test clicks
  // the middle of one.
  PiecesPage& open() {
    auto page = std::make_unique<PiecesPage>(showcasePlan());
    PiecesPage& shown = *page;
    openPage(std::move(page));
    test::settle(window);
    return shown;
  }
  // Once the wallet has been read, the pending callbacks and the layout still have to run before
  // the balance panel shows the result; a test that checked straight after runTask could see the
  // old state.
  void loadWallet() {
    runTask(state->wallet().loadWallet());
    drainLoop();
    test::settle(window);
  }

  std::vector<std::optional<std::int64_t>> topUps;
  std::vector<ui::PageArgs> walletSheets;
};

TEST_F(CheckoutPiecesTest, ThePiecesInBothPalettes) {
  cloud.billing().credit(kPiecesAccount, 1250);
  PiecesPage& page = open();
  loadWallet();
  ASSERT_TRUE(page.balance->get_visible());
  EXPECT_EQ(page.column->get_allocated_width(), ui::CheckoutSummaryColumn::width);
  screenshot("checkout_pieces_dark");
  ui::applyPalette(theme::AppPalette::light());
  // The dark page is closed so that open() builds a new one under the light palette. The wallet
  // stays loaded in the app state, so the new panel is visible without a second load.
  navigator.maybePop();
  PiecesPage& light = open();
  ASSERT_TRUE(light.balance->get_visible());
  screenshot("checkout_pieces_light");
}

TEST_F(CheckoutPiecesTest, TilesReadTheirTermAndOneIsChosenAtATime) {
  // Motion is switched on explicitly, because the tint checks below need the cross-over whatever
  // the machine's own setting is.
  ui::overrideReducedMotion(false);
  SteppedFrames frames;
  PiecesPage& page = open();
  ui::TermTile& quarter = *page.tileOf(BillingTerm::threeMonths);
  EXPECT_EQ(quarter.options().semanticLabel, "3 months, $44.99, $0.50/day, save 25 per cent, on sale");
  EXPECT_TRUE(quarter.options().inExclusiveGroup);
  // The label is given as "spring deal" and shown in capitals. The quarter has both a saving and a
  // sale, and the sale tag takes the place of the savings tag.
  EXPECT_EQ(findWidget<ui::SaleTag>(quarter)->text(), "SPRING DEAL") << "the sale tag, not the saving";
  EXPECT_EQ(findWidget<ui::SavingsTag>(quarter), nullptr);
  EXPECT_EQ(findWidget<ui::SavingsTag>(*page.tileOf(BillingTerm::month))->text(), "Save 10%");
  EXPECT_EQ(findWidget<ui::CheckoutTag>(*page.tileOf(BillingTerm::week)), nullptr) << "no saving, no tag";
  EXPECT_TRUE(findWidget<ui::TermPrice>(quarter)->text().struck);
  // The month's list price equals its price, 1999 each, so nothing is struck; the quarter's 5999
  // against 4499 is.
  EXPECT_EQ(findWidget<ui::TermPrice>(*page.tileOf(BillingTerm::month))->text().struck, std::nullopt);

  clickMiddleOf(window, quarter);
  test::settle(window);
  EXPECT_EQ(page.chosen, BillingTerm::threeMonths);
  EXPECT_TRUE(quarter.selected());
  // The tile's own state and the options it carries are checked separately, since both have to
  // follow a change of selection.
  EXPECT_EQ(quarter.options().selected, true);
  EXPECT_FALSE(page.tileOf(BillingTerm::month)->selected());
  EXPECT_EQ(page.tileOf(BillingTerm::month)->options().selected, false);
  ui::TermTile& month = *page.tileOf(BillingTerm::month);
  // The tints cross over 120 ms.
  frames.step(0ms);
  // 60 of 120 ms is half way, so the tint that rises and the one that falls meet at 0.5. The next
  // 60 ms have to end exactly on 1 and 0.
  frames.step(60ms);
  EXPECT_NEAR(quarter.tint(), 0.5, 0.01);
  EXPECT_NEAR(month.tint(), 0.5, 0.01);
  frames.step(60ms);
  EXPECT_EQ(quarter.tint(), 1.0);
  EXPECT_EQ(month.tint(), 0.0);
}

TEST_F(CheckoutPiecesTest, UnderReducedMotionTheTintMovesAtOnce) {
  ui::overrideReducedMotion(true);
  PiecesPage& page = open();
  // No frames are stepped and the loop is not run after this call, so the tints checked next must
  // have been set within it.
  page.choose(BillingTerm::year);
  EXPECT_EQ(page.tileOf(BillingTerm::year)->tint(), 1.0);
  EXPECT_EQ(page.tileOf(BillingTerm::month)->tint(), 0.0);
}

TEST_F(CheckoutPiecesTest, TheAutoRenewChoiceExplainsItsValue) {
  PiecesPage& page = open();
  ASSERT_NE(page.renewal->renewalLine(), nullptr);
  EXPECT_EQ(page.renewal->renewalLine()->get_name(), "checkout-renewal");
  EXPECT_EQ(page.renewal->explanation(), "Paid from your balance. You can turn it off any time.");
  clickMiddleOf(window, page.renewal->toggle());
  test::settle(window);
  EXPECT_FALSE(page.renewal->toggle().value());
  // Switched off, the paid choice has no explanation left. The free one is off too and still
  // explains itself, because there the sentence tells what happens when the free time ends.
  EXPECT_EQ(page.renewal->explanation(), std::nullopt);
  EXPECT_EQ(page.freeRenewal->explanation(), "It stops when the free time ends.");
}

TEST_F(CheckoutPiecesTest, MoneyRowsOpenTheAddMoneySheetForWhatTheyLack) {
  PiecesPage& page = open();
  EXPECT_EQ(page.shortNote->options().semanticLabel, "$2.50 short, add $2.50");
  clickMiddleOf(window, *page.shortNote);
  test::settle(window);
  ASSERT_EQ(topUps.size(), 1u);
  EXPECT_EQ(topUps[0], 250);

  EXPECT_EQ(page.shortPayment->row().options().semanticLabel, "Wallet payment, balance $5.00, $29.98 short");
  ASSERT_NE(page.shortPayment->addButton(), nullptr);
  clickMiddleOf(window, *page.shortPayment->addButton());
  test::settle(window);
  // The row itself asks for the same 2998 as its button. A click on the button that also set off
  // the row would leave one entry too many in the list at the end.
  clickMiddleOf(window, page.shortPayment->row());
  test::settle(window);
  EXPECT_EQ(page.coveredPayment->row().options().semanticLabel, "Wallet payment, balance $50.00, $15.02 after");
  EXPECT_EQ(page.coveredPayment->addButton(), nullptr);
  clickMiddleOf(window, page.coveredPayment->row());
  test::settle(window);
  // In the order of the clicks: the note's 250, the short payment's button and then its row with
  // 2998 each, and the covered row, which lacks nothing and so names no amount.
  EXPECT_EQ(topUps, (std::vector<std::optional<std::int64_t>>{250, 2998, 2998, std::nullopt}));
}

TEST_F(CheckoutPiecesTest, TheBalancePanelIsAbsentWithoutAWalletAndFollowsATopUp) {
  // The 404 is scripted for one request, so the first load finds no wallet and the next one gets
  // the service's regular answer.
  cloud.script("GET", "/v1/billing/wallet", Answer::error(404, "unknown", "Not found."), 1);
  PiecesPage& page = open();
  loadWallet();
  EXPECT_FALSE(state->wallet().walletOffered());
  EXPECT_FALSE(page.balance->get_visible()) << "no wallet: no space taken";
  EXPECT_EQ(page.balance->row(), nullptr);

  loadWallet();  // the service has a wallet again
  ASSERT_TRUE(page.balance->get_visible());
  ASSERT_NE(page.balance->row(), nullptr);
  // An empty wallet is still a wallet: the panel shows $0.00, unlike the 404 before, which left it
  // without a row.
  EXPECT_EQ(page.balance->row()->balanceText(), "$0.00");
  cloud.billing().credit(kPiecesAccount, 2500);
  loadWallet();
  ui::_BalanceRow& row = *page.balance->row();
  EXPECT_EQ(row.balanceText(), "$25.00");
  EXPECT_EQ(row.balance().options().semanticLabel, "Wallet, $25.00");

  clickMiddleOf(window, row.balance());
  test::settle(window);
  ASSERT_EQ(walletSheets.size(), 1u);
  EXPECT_EQ(walletSheets[0].plan->id, "pro");
  EXPECT_EQ(walletSheets[0].term, BillingTerm::month);
  clickMiddleOf(window, row.loadWallet());
  test::settle(window);
  // Adding money from the panel is not tied to a shortfall, so the request carries no amount.
  EXPECT_EQ(topUps, (std::vector<std::optional<std::int64_t>>{std::nullopt}));
}

}  // namespace
}  // namespace zelvo::test
