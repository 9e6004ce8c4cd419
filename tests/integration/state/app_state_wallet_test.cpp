// The wallet of a signed-in app state against the service double: balance, activity, cards and the top-up.
#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/api_exception.h"
#include "core/platform/host.h"
#include "core/state/app_state.h"
#include "integration/state/signed_in_state.h"
#include "support/main_loop.h"
#include "support/recording_opener.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using nlohmann::json;
using test::runTask;

const std::string kWalletAccount(fakecloud::kDemoAccountId);

class AppStateWallet : public test::SignedInState {
 protected:
  AppStateWallet() { env.set(Host::kTestModeVariable, std::nullopt); }

  WalletStore& wallet() { return state->wallet(); }
  // Counts since the start of the test, so callers compare two values instead of expecting a fixed
  // number.
  std::size_t walletReads() const { return cloud.requestsTo("GET", "/v1/billing/wallet").size(); }
  // Takes an optional because "no checkout running" is a phase too. It returns false if the phase
  // is not reached within the limit, so callers must assert on it.
  bool waitForPhase(std::optional<CheckoutPhase> phase) {
    return test::runLoopUntil([&] { return wallet().checkoutPhase() == phase; }, 10s);
  }

  // Collects the addresses the wallet asks to open, so a test can check which page was opened, or
  // that none was.
  test::RecordingOpener browser;
};

TEST_F(AppStateWallet, AMoneyAddedOnTheProvidersPageEndsInAdded) {
  runTask(wallet().loadWallet());
  EXPECT_EQ(wallet().balanceCents(), 0);
  ASSERT_TRUE(wallet().checkoutOffered());
  ASSERT_TRUE(runTask(wallet().startCheckout(2500)));
  EXPECT_EQ(browser.targets, std::vector<std::string>{"https://pay.example.test/checkout/1"});
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/billing/wallet/checkout").back().json(),
            (json{{"amount_cents", 2500}, {"save_card", true}}));
  EXPECT_EQ(wallet().checkoutPhase(), CheckoutPhase::atStripe);

  // A renewal charged meanwhile lowers the balance; the realtime billing event's read notices it.
  cloud.billing().debit(kWalletAccount, 999, {"renewal", "pro", "quarter", "Work phone"});
  // Hands the event straight to the state, so no realtime connection is needed.
  state->handleRealtimeEvent(api::BillingEvent{1, "subscription.renewed", ""});
  ASSERT_TRUE(test::runLoopUntil([&] { return wallet().balanceCents() == -999; }, 10s));
  // A balance that moves down is not the awaited payment, so the checkout must keep waiting.
  EXPECT_EQ(wallet().checkoutPhase(), CheckoutPhase::atStripe);

  cloud.billing().credit(kWalletAccount, 2500);
  wallet().checkoutResumed();
  EXPECT_EQ(wallet().checkoutPhase(), CheckoutPhase::processing);
  ASSERT_TRUE(waitForPhase(CheckoutPhase::added));
  // The balance goes from -999 to 1501, and the rise of 2500 is what gets reported. Measured from
  // the 0 at the start it would have been 1501, so the read after the renewal matters.
  EXPECT_EQ(wallet().checkoutAddedCents(), 2500);
  // The cards are read for one saved on the page.
  ASSERT_TRUE(test::runLoopUntil([&] { return wallet().paymentMethods().has_value(); }, 10s));
  EXPECT_TRUE(wallet().canAddMoney());

  runTask(wallet().loadWalletActivity());
  ASSERT_GE(wallet().walletActivity()->size(), 3u);
  // The newest entry comes first: the top-up at 0, the renewal charged before it at 1.
  const models::WalletEntry& topUp = wallet().walletActivity()->at(0);
  EXPECT_EQ(topUp.amountCents, 2500);
  EXPECT_EQ(topUp.title, "Wallet loaded");
  EXPECT_FALSE(topUp.invoiceId.empty());
  const models::WalletEntry& renewal = wallet().walletActivity()->at(1);
  EXPECT_EQ(renewal.amountCents, -999);
  EXPECT_EQ(renewal.title, "Pro · 3 months");
  EXPECT_EQ(renewal.detail, "Work phone · Renewal");

  // The success state clears itself; after a minute no checkout phase is left.
  virtualTime().advance(60s);
  EXPECT_FALSE(wallet().checkoutPhase());
}

TEST_F(AppStateWallet, MissingRoutesSwitchTheWalletOffOrBuildTheActivityFromInvoices) {
  cloud.script("GET", "/v1/billing/wallet", Answer::error(404, "unknown", "Not found."));
  cloud.script("GET", "/v1/billing/wallet/activity", Answer::error(404, "unknown", "Not found."));
  runTask(wallet().loadWallet());
  EXPECT_FALSE(wallet().walletOffered());
  // The balance is absent, not 0, so an unavailable wallet cannot pass for an empty one.
  EXPECT_FALSE(wallet().balanceCents());

  // An unpaid top-up moved no money. It must stay out of the activity built from invoices but
  // still appear in the invoice list read further down.
  cloud.billing().addInvoice(kWalletAccount, {{"id", "inv_open"}, {"kind", "topup"}, {"status", "open"},
                                              {"amount_cents", 500}});
  runTask(wallet().loadWalletActivity());
  ASSERT_TRUE(wallet().walletActivity());
  std::vector<std::string> titles;
  for (const models::WalletEntry& row : *wallet().walletActivity()) titles.push_back(row.title + "/" + row.detail);
  // The demo's purchase and its paid card top-up; the open top-up gives no row.
  EXPECT_EQ(titles, (std::vector<std::string>{"Basic · 1 month/", "Wallet loaded/Card"}));

  // The invoice list other areas read.
  std::vector<api::ApiInvoice> topUps = runTask(wallet().invoices("topup"));
  ASSERT_EQ(topUps.size(), 2u);
  EXPECT_EQ(topUps.back().id(), "inv_open");
}

TEST_F(AppStateWallet, CheckoutUnavailableReachesTheCallerAndSwitchesCheckoutOff) {
  runTask(wallet().loadPaymentOptions());
  cloud.script("POST", "/v1/billing/wallet/checkout",
               Answer::error(503, "checkout_unavailable", "Checkout is resting.", true), 1);
  // The double goes on offering checkout in its options, so reading them again can switch it back
  // on after the single 503.
  cloud.billing().paymentOptions = {{"payment_options", {{"checkout", true}}}};
  // Caught by hand because the error code is checked as well, which EXPECT_THROW alone cannot do.
  try {
    (void)runTask(wallet().startCheckout(1000));
    ADD_FAILURE() << "no error";
  } catch (const api::ApiException& error) {
    EXPECT_EQ(error.code(), "checkout_unavailable");
  }
  EXPECT_FALSE(wallet().checkoutOffered());
  EXPECT_TRUE(browser.targets.empty());
  // The next wallet read asks the options again.
  runTask(wallet().loadWallet());
  EXPECT_TRUE(wallet().checkoutOffered());
}

TEST_F(AppStateWallet, AnAnswerAfterTheSessionEndedOpensNoPageAndTheCardsGo) {
  runTask(wallet().loadPaymentOptions());
  runTask(wallet().loadPaymentMethods());
  ASSERT_TRUE(wallet().paymentMethods());
  cloud.script("POST", "/v1/billing/wallet/checkout",
               Answer::json({{"checkout_url", "https://pay.example.test/checkout/late"}}).withDelay(300ms), 1);
  // Started without waiting for it, so the session can end while the answer is still delayed.
  test::RunningTask start(wallet().startCheckout(1000));
  // The request must have reached the service first; ending the session sooner would not test a
  // late answer.
  ASSERT_TRUE(test::runLoopUntil(
      [&] { return !cloud.requestsTo("POST", "/v1/billing/wallet/checkout").empty(); }, 10s));
  runTask(state->endSession(false));
  EXPECT_FALSE(wallet().paymentMethods());
  virtualTime().advance(300ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return start.done(); }, 10s));
  // The outdated start ends with false, not with an exception, and leaves neither an opened page
  // nor a phase behind.
  EXPECT_FALSE(start.result());
  EXPECT_TRUE(browser.targets.empty());
  EXPECT_FALSE(wallet().checkoutPhase());
}

TEST_F(AppStateWallet, ACardSavedOnTheSetupPageEndsTheSetup) {
  ASSERT_TRUE(runTask(wallet().startCardSetup()));
  EXPECT_EQ(browser.targets, std::vector<std::string>{"https://pay.example.test/setup/1"});
  EXPECT_EQ(wallet().cardSetupPhase(), CardSetupPhase::away);
  // The card has to exist at the service before the return link is handled, because the check that
  // follows looks for it there.
  const std::string saved = cloud.billing().saveCard(kWalletAccount);
  wallet().cardSetupLinkedBack(api::CardsReturn::added);
  EXPECT_EQ(wallet().cardSetupPhase(), CardSetupPhase::checking);
  // The phase becomes empty once the check is over, and by then the cards have been read with the
  // new one last.
  ASSERT_TRUE(test::runLoopUntil([&] { return !wallet().cardSetupPhase(); }, 10s));
  ASSERT_TRUE(wallet().paymentMethods());
  EXPECT_EQ(wallet().paymentMethods()->back().id(), saved);
}

TEST_F(AppStateWallet, TheStoresRefreshReadsTheWalletToo) {
  // Signing in may already have read the wallet, so only the difference of one is checked.
  const std::size_t before = walletReads();
  runTask(state->catalogue().refreshStore());
  EXPECT_EQ(walletReads(), before + 1);
}

}  // namespace
}  // namespace zelvo
