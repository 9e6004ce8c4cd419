// The wallet tab over a signed-in app state of the service double: its two layouts, the low-balance banner
// following the balance, the notes of an unconfirmed or owing account, and the places.
#include "ui/screens/wallet/wallet_screen.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/billing/subscriptions.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "support/ui/widget_find.h"
#include "ui/app/pages.h"
#include "ui/screens/billing/subscription_list.h"
#include "ui/screens/wallet/wallet_pages.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/swipe_row.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

const std::string kWalletAccount(fakecloud::kDemoAccountId);

// Rests on one page table shared by the whole process, so each test starts from an empty table
// with just the wallet's entries. Signed-in state, service double and window come from the base
// fixture.
class WalletScreenTest : public AppWindowFixture {
 protected:
  WalletScreenTest() {
    ui::Pages::clear();
    ui::defineWalletPages();
  }
  // This body runs before the base fixture is torn down. The palette goes back to dark because the
  // banner test switches it to light, and a later test's dark screenshots would otherwise come out
  // light.
  ~WalletScreenTest() override {
    ui::Toast::dismiss();
    ui::Pages::clear();
    ui::applyPalette(theme::AppPalette::dark());
  }

  // The address flag has to change before signInDemo(), so that the app state signs in with an
  // unconfirmed address. The returned reference stays valid only while the page is open, because
  // openPage() takes over ownership.
  ui::WalletScreen& open(bool verified = true) {
    if (!verified) cloud.accounts().find(kWalletAccount)->extra["email_verified"] = false;
    signInDemo();
    std::unique_ptr<Gtk::Widget> page = ui::Pages::build(ui::PageKey::wallet);
    auto* screen = dynamic_cast<ui::WalletScreen*>(page.get());
    EXPECT_NE(screen, nullptr);
    openPage(std::move(page));
    // The page reads the wallet and its activity after its first frame.
    runLoopUntil([&] { return state->wallet().balanceCents() && state->wallet().walletActivity(); });
    drainLoop();
    return *screen;
  }
  // Asks the same billing helpers as the app, so the expectations follow whatever phones the demo
  // account holds.
  std::vector<models::CloudPhone> renewingNow() { return billing::renewing(ui::subscriptionsOf(*state)); }
  // Moves the ledger by the difference, because it is changed here through credits and debits:
  // going from 500 to -300 debits 800, and an equal amount writes no entry. The ledger belongs to
  // the double, so the app learns of the change only through the loadWallet() that follows.
  void setBalance(std::int64_t cents) {
    const std::int64_t now = cloud.billing().balance(kWalletAccount);
    if (cents > now) cloud.billing().credit(kWalletAccount, cents - now);
    if (cents < now) cloud.billing().debit(kWalletAccount, now - cents, {"adjustment", "", "", "", ""});
    runTask(state->wallet().loadWallet());
    drainLoop();
    ::zelvo::test::settle(window);
  }
};

TEST_F(WalletScreenTest, OneColumnBelow820TwoPanesFrom820) {
  ui::WalletScreen& page = open();
  ASSERT_FALSE(renewingNow().empty()) << "the demo phones renew";
  // Hands the page a width directly, so both sides of the limit are checked to the pixel without
  // resizing the window.
  page.layoutFor(819);
  EXPECT_FALSE(page.twoPanes());
  EXPECT_EQ(page.sections(), (std::vector<std::string>{"Coming up"}));
  EXPECT_EQ(page.part("wallet-left-pane"), nullptr);
  EXPECT_EQ(page.places(), (std::vector<std::string>{"Subscriptions", "Activity", "Cards"}));
  const std::size_t count = ui::subscriptionsOf(*state).size();
  // The row with the full count is expected only when there are more subscriptions than the short
  // list shows. Both outcomes are covered, so the test does not depend on how many phones the demo
  // account has.
  if (count > billing::kComingUpShown) {
    EXPECT_EQ(page.viewAlls(), (std::vector<std::string>{ui::ViewAllRow::textFor(static_cast<long long>(count))}));
  } else {
    EXPECT_TRUE(page.viewAlls().empty());
  }
  resize(800, 900);
  drainLoop();
  screenshot("wallet_one_column_dark");

  page.layoutFor(820);
  EXPECT_TRUE(page.twoPanes());
  EXPECT_EQ(page.sections(), (std::vector<std::string>{"Recent activity", "Subscriptions"}));
  EXPECT_NE(page.part("wallet-left-pane"), nullptr);
  EXPECT_NE(page.part("wallet-right-pane"), nullptr);
  // The card top-up comes in, in the online colour, and opens the activity at its receipt.
  ASSERT_FALSE(page.activityRows().empty());
  const auto& topUp = page.activityRows().back();
  EXPECT_EQ(topUp.value, "+$10.00");
  EXPECT_TRUE(topUp.online);
  EXPECT_TRUE(topUp.opens);
}

TEST_F(WalletScreenTest, TheBannerFollowsTheBalance) {
  ui::WalletScreen& page = open();
  const std::vector<models::CloudPhone> renewingPhones = renewingNow();
  ASSERT_FALSE(renewingPhones.empty());
  std::int64_t all = 0;
  for (const models::CloudPhone& phone : renewingPhones) all += billing::renewalCents(phone);
  // Exactly the sum of all renewals is the edge case: a balance equal to what is due must not
  // raise the banner.
  setBalance(all);
  EXPECT_EQ(page.lowBalance(), std::nullopt) << "every renewal covered";
  EXPECT_EQ(page.part("wallet-low-balance"), nullptr);

  // A charge from the wallet leaves the first renewal short by a cent.
  setBalance(billing::renewalCents(renewingPhones.front()) - 1);
  // With a first renewal of, say, 2500 the balance is now 2499, so the banner must name one
  // missing cent and that phone's date, not the total of all renewals.
  ASSERT_TRUE(page.lowBalance().has_value());
  EXPECT_EQ(page.lowBalance()->cents, 1);
  EXPECT_EQ(page.lowBalance()->date, renewingPhones.front().renews);
  ASSERT_NE(page.part("wallet-low-balance-add"), nullptr);
  std::vector<ui::PageArgs> asked;
  // Records the arguments in place of opening a sheet. It has to be in the table before the click,
  // and it shows that the button passes the shortfall on.
  ui::Pages::define(ui::ActionKey::showTopUpSheet, [&](const ui::PageArgs& args) { asked.push_back(args); });
  clickMiddleOf(window, *page.part("wallet-low-balance-add"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].cents, 1);
  page.layoutFor(1100);
  drainLoop();
  screenshot("wallet_two_panes_banner_dark");
  ASSERT_TRUE(ui::applyPalette(theme::AppPalette::light()));
  drainLoop();
  screenshot("wallet_two_panes_banner_light");
}

TEST_F(WalletScreenTest, AnUnconfirmedOwingAccountWithoutSavedCards) {
  // Scripted before the page opens, since the page may ask for the cards as soon as it is up. The
  // 404 is what makes the wallet treat saved cards as shut, which drops "Cards" from the places.
  cloud.script("GET", "/v1/billing/payment-methods",
               fakecloud::Answer::error(404, "unknown", "No such route."));
  ui::WalletScreen& page = open(false);
  // open() waits for the balance and the activity, not for the answer about the cards, so that
  // needs its own wait.
  runLoopUntil([&] { return state->wallet().savedCardsShut(); });
  drainLoop();
  EXPECT_FALSE(page.loadEnabled());
  EXPECT_TRUE(page.showsVerifyBanner());
  EXPECT_EQ(page.places(), (std::vector<std::string>{"Subscriptions", "Activity"}));
  EXPECT_FALSE(page.showsOwedNote());
  // Three dollars below zero: the note about owing appears only now, and the low-balance banner
  // comes with it.
  setBalance(-300);
  EXPECT_TRUE(page.showsOwedNote());
  ASSERT_TRUE(page.lowBalance().has_value());
  auto* add = dynamic_cast<ui::PressScale*>(page.part("wallet-low-balance-add"));
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->isActive()) << "no adding money before the address is confirmed";
}

TEST_F(WalletScreenTest, SubscriptionsInTheOrderTheyEndWithTheirMenusAndSwipes) {
  signInDemo();
  auto page = std::make_unique<ui::SubscriptionsScreen>();
  // Kept because openPage() takes the unique_ptr; the page stays alive in the window.
  ui::SubscriptionsScreen* screen = page.get();
  openPage(std::move(page));
  drainLoop();
  ::zelvo::test::settle(window);
  const std::vector<models::CloudPhone> subscriptions = ui::subscriptionsOf(*state);
  ASSERT_FALSE(subscriptions.empty());
  EXPECT_EQ(screen->summary(), billing::subscriptionsSummary(subscriptions));
  ASSERT_NE(screen->list(), nullptr);
  ASSERT_EQ(screen->list()->rowKeys().size(), subscriptions.size());
  EXPECT_EQ(screen->list()->rowKeys()[0], "subscription-" + subscriptions[0].id);
  screenshot("subscriptions_dark");

  auto* row = dynamic_cast<ui::SwipeRow*>(screen->list()->row(screen->list()->rowKeys()[0]));
  ASSERT_NE(row, nullptr);
  std::vector<std::string> labels;
  // The colour is written into the label, so one comparison checks the wording, the order and
  // which action is marked as destructive.
  for (const ui::SwipeAction* action : row->menuActions())
    labels.push_back(action->label + (action->color == theme::AppColors::error() ? " (destructive)" : ""));
  EXPECT_EQ(labels, (std::vector<std::string>{"Open subscription", "Renew", "Delete phone (destructive)"}));

  // A drag past 30 % renews once and the row stays; short of it nothing runs.
  std::vector<std::string> renewed;
  ui::Pages::define(ui::ActionKey::showRenewPage, [&](const ui::PageArgs& args) { renewed.push_back(args.phoneId); });
  // Read after the page has settled, as the drags are fractions of the real width. On a row 400
  // wide the limit is 120: the first drag reaches 160 and renews, the second stops at 100 and does
  // not.
  const double width = row->get_allocated_width();
  row->dragMoved(0.4 * width, 0);
  EXPECT_EQ(row->offset(), 0.4 * width);
  row->dragEnded();
  EXPECT_EQ(renewed, (std::vector<std::string>{subscriptions[0].id}));
  EXPECT_EQ(row->offset(), 0) << "slid back";
  row->dragMoved(0.25 * width, 0);
  row->dragEnded();
  EXPECT_EQ(renewed.size(), 1u) << "short of 30 % nothing runs";
}

}  // namespace
}  // namespace zelvo::test
