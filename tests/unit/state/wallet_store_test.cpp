// The wallet store on its own: a fake service answering at once, a recording browser and virtual time.
#include "core/state/wallet_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/platform/host.h"
#include "core/state/realtime_streams.h"
#include "core/util/async/completer.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/recording_opener.h"
#include "support/run_task.h"
#include "support/scoped_env.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::runTask;

// The answer of a service that lacks a route. The code matters as well as the status: a 404 with
// the code "not_found" is not taken as a missing route, as the savedCardsOff checks show.
api::ApiException walletRouteMissing() { return api::ApiException("unknown", "Not found.", false, 404); }

// Answers from its fields at once; a held gate keeps the checkout answer back until opened.
class WalletFakeService final : public WalletService {
 public:
  Task<api::ApiPaymentOptions> paymentOptions() override {
    ++optionsReads;
    if (!options) throw walletRouteMissing();
    co_return api::ApiPaymentOptions(*options);
  }
  // Counts the read before it can fail, so refused reads show up in walletReads too. walletFailure
  // wins over a missing balance, and balance_cents is written last, so walletExtra cannot replace
  // it.
  Task<api::ApiWallet> wallet() override {
    ++walletReads;
    if (walletFailure) throw *walletFailure;
    if (!balance) throw walletRouteMissing();
    json answer = walletExtra;
    answer["balance_cents"] = *balance;
    co_return api::ApiWallet(answer);
  }
  // No value means the route is missing; an empty list means the route exists and has nothing to
  // report. The store falls back to invoices only for the first.
  Task<api::Page<api::ApiWalletEntry>> walletActivity() override {
    if (!activity) throw walletRouteMissing();
    api::Page<api::ApiWalletEntry> page;
    for (const json& entry : *activity) page.items.emplace_back(entry);
    co_return page;
  }
  Task<std::vector<api::ApiInvoice>> invoices(std::optional<std::string>) override {
    std::vector<api::ApiInvoice> out;
    for (const json& invoice : invoiceList) out.emplace_back(invoice);
    co_return out;
  }
  Task<std::vector<std::uint8_t>> invoicePdf(std::string) override { co_return std::vector<std::uint8_t>{}; }
  // The request is recorded before the gate, while the failure and the page are looked up after
  // it, so a test can still change the outcome while the answer is held.
  Task<std::string> walletCheckout(std::int64_t amountCents, bool saveCard) override {
    checkouts.push_back({amountCents, saveCard});
    if (checkoutGate) co_await checkoutGate->future();
    if (checkoutFailure) throw *checkoutFailure;
    co_return page;
  }
  // The list is built after the gate opens, so cards added while the read is held are part of the
  // answer.
  Task<std::vector<api::ApiPaymentMethod>> paymentMethods() override {
    ++cardReads;
    if (cardsGate) co_await cardsGate->future();
    if (!cards) throw walletRouteMissing();
    std::vector<api::ApiPaymentMethod> out;
    for (const json& card : *cards) out.emplace_back(card);
    co_return out;
  }
  // Works on copies: the answer marks the new default, but the stored cards keep their old one.
  // The order is left as stored, so putting the default first is up to the store.
  Task<std::vector<api::ApiPaymentMethod>> setDefaultPaymentMethod(std::string id) override {
    std::vector<api::ApiPaymentMethod> out;
    for (json card : *cards) {
      card["is_default"] = card["id"] == id;
      out.emplace_back(card);
    }
    co_return out;
  }
  Task<void> deletePaymentMethod(std::string id) override {
    std::erase_if(*cards, [&id](const json& card) { return card["id"] == id; });
    co_return;
  }
  Task<std::string> paymentMethodSetup() override {
    ++setups;
    if (!setupPage) throw walletRouteMissing();
    co_return *setupPage;
  }
  // Joins the arguments into one string, so a single comparison covers the trimmed code and the
  // term id.
  Task<api::ApiCouponPreview> previewCoupon(std::string code, std::string plan, std::string term) override {
    coupons.push_back(code + " " + plan + " " + term);
    co_return api::ApiCouponPreview(json{{"code", code}, {"total_cents", 899}});
  }
  Task<api::ApiWallet> topUpWallet(std::int64_t amountCents, std::string key, std::optional<std::string>) override {
    topUps.push_back({amountCents, key});
    *balance += amountCents;
    json answer{{"balance_cents", *balance}};
    co_return api::ApiWallet(answer);
  }

  std::optional<json> options = json{{"payment_options", {{"checkout", true}, {"play", false}}}};
  std::optional<std::int64_t> balance = 1000;
  json walletExtra = json::object();
  std::optional<api::ApiException> walletFailure;
  std::optional<std::vector<json>> activity = std::vector<json>{};
  std::vector<json> invoiceList;
  std::string page = "https://pay.example.test/checkout/1";
  std::optional<api::ApiException> checkoutFailure;
  std::optional<Completer<void>> checkoutGate;
  // The default card is second here, so a list that starts with pm_b must have been sorted by the
  // store.
  std::optional<std::vector<json>> cards = std::vector<json>{{{"id", "pm_a"}, {"brand", "visa"}, {"last4", "1111"}},
                                                             {{"id", "pm_b"}, {"brand", "amex"}, {"last4", "2222"},
                                                              {"is_default", true}}};
  std::optional<Completer<void>> cardsGate;
  std::optional<std::string> setupPage = "https://pay.example.test/setup/1";
  int setups = 0;
  int optionsReads = 0;
  int walletReads = 0;
  int cardReads = 0;
  std::vector<std::pair<std::int64_t, bool>> checkouts;
  std::vector<std::string> coupons;
  std::vector<std::pair<std::int64_t, std::string>> topUps;
};

// Gives the store a normal account with no saved card account; setting suspended puts it in
// support-only mode.
class WalletFakeHost final : public WalletHost {
 public:
  bool supportOnly() const override { return suspended; }
  std::optional<std::string> savedCardAccount() const override { return std::nullopt; }
  bool suspended = false;
};

// Builds a store around the fakes with a session already begun. Time moves only through
// clock.advance, and work left on the loop runs in drainLoop, runTask or runLoopUntil, so a test
// decides when each step happens.
class WalletStoreAlone : public ::testing::Test {
 protected:
  WalletStoreAlone() {
    env.set(Host::kTestModeVariable, std::nullopt);
    scope.begin();
  }
  ~WalletStoreAlone() override {
    // Closing the scope first and then draining lets leftover tasks finish while the service, host
    // and store still exist; the members are destroyed only after this body.
    scope.close();
    test::drainLoop();
  }

  // Opens the provider's page (checkout is offered once the options are read).
  void openPage() {
    // Without this read startCheckout returns false and never asks the service. The ASSERT below
    // leaves only this helper on failure, not the calling test.
    runTask(store.loadPaymentOptions());
    ASSERT_TRUE(runTask(store.startCheckout(2500)));
  }
  // The balance moves on the service and a wallet read (any of them) sees it.
  void moveBalance(std::int64_t cents) {
    *service.balance += cents;
    // This read goes through the service like any other, so every rise or drop adds one to the
    // expected count of wallet reads.
    runTask(store.loadWallet());
  }

  // The order of the members matters: scope takes the clock, and store takes scope, service, host
  // and realtime, so they must be built before it and outlive it.
  test::ScopedEnv env;
  test::RecordingOpener browser;
  VirtualClock clock;
  WalletFakeService service;
  WalletFakeHost host;
  RealtimeStreams realtime;
  SessionScope scope{clock};
  WalletStore store{scope, test::memoryLocalStore(), service, host, realtime};
};

// Runs each list of events against a freshly opened page and checks the resulting phase, the
// wallet reads it took and the outcome. A rise in the balance is what proves the payment; links
// and returns to the foreground only change the phase or start reads.
TEST_F(WalletStoreAlone, TheCheckoutFollowsItsEvents) {
  enum class Step { resumed, linkDone, linkBack, linkCancelled, linkBank, rise, drop, wait };
  struct Event {
    Step step;
    std::chrono::seconds seconds{0};
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::optional<CheckoutPhase> phase;
    int walletReads;  // after the read that opened the page
    // Zero means the added amount is not checked for this case.
    std::int64_t added = 0;
    bool paid = false;
  };
  const Event resumed{Step::resumed};
  const Event rise{Step::rise};
  const Event drop{Step::drop};
  auto wait = [](std::chrono::seconds span) { return Event{Step::wait, span}; };
  // A return to the foreground reads at once and then on a schedule: 1 read, a second by 2 s, and
  // 8 in all within 60 s, after which the phase is late. Another return while processing adds
  // nothing, but one while late starts a new schedule, hence 8 + 8 = 16. Late lasts 1800 s, so
  // 1799 s keep it and 1800 s end it. For the charge case, a balance B drops to B - 300 and rises
  // to B + 200: the amount added is 500, measured from the lowered baseline, not 200.
  const std::vector<Case> cases = {
      {"on the page", {}, CheckoutPhase::atStripe, 0},
      {"back in the foreground", {resumed}, CheckoutPhase::processing, 1},
      {"back twice: one schedule", {resumed, resumed, wait(2s), resumed}, CheckoutPhase::processing, 2},
      {"a schedule without a rise ends late", {resumed, wait(60s)}, CheckoutPhase::late, 8},
      {"late for 1800 s, then over", {resumed, wait(60s), wait(1799s)}, CheckoutPhase::late, 8},
      {"late runs out", {resumed, wait(60s), wait(1800s)}, std::nullopt, 8},
      {"back while late reads again", {resumed, wait(60s), resumed, wait(60s)}, CheckoutPhase::late, 16},
      {"away for 1800 s ends it", {wait(1800s)}, std::nullopt, 0},
      {"link back done", {{Step::linkDone}}, CheckoutPhase::processing, 1, 0, true},
      {"link back done while processing", {resumed, {Step::linkDone}}, CheckoutPhase::processing, 1, 0, true},
      {"link back to the app", {{Step::linkBack}}, CheckoutPhase::atStripe, 0},
      {"link back to the app, then back", {{Step::linkBack}, resumed}, CheckoutPhase::processing, 1},
      {"link back cancelled", {{Step::linkCancelled}}, CheckoutPhase::cancelled, 0},
      {"cancelled for 60 s", {{Step::linkCancelled}, wait(60s)}, std::nullopt, 0},
      {"link back from the bank", {{Step::linkBank}}, CheckoutPhase::processing, 1},
      {"a rise on the page", {rise}, CheckoutPhase::added, 1, 500},
      {"added for 60 s", {rise, wait(60s)}, std::nullopt, 1, 500},
      {"a rise stops the schedule", {resumed, wait(2s), rise, wait(60s)}, std::nullopt, 3, 500},
      {"a charge meanwhile lowers the baseline", {drop, rise}, CheckoutPhase::added, 2, 500},
      {"a rise while late", {resumed, wait(60s), rise}, CheckoutPhase::added, 9, 500},
      {"a link back after the outcome is ignored", {rise, {Step::linkCancelled}}, CheckoutPhase::added, 1, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, so the phase and timers of the previous case must be ended before
    // a new page opens.
    store.endCheckout();
    openPage();
    // Taken after the page is open. The counter and the balance carry over from case to case, so
    // only the difference means anything.
    const int readsBefore = service.walletReads;
    for (const Event& event : c.events) {
      switch (event.step) {
        case Step::resumed: store.checkoutResumed(); break;
        case Step::linkDone: store.checkoutLinkedBack(api::TopUpReturn::done); break;
        case Step::linkBack: store.checkoutLinkedBack(api::TopUpReturn::back); break;
        case Step::linkCancelled: store.checkoutLinkedBack(api::TopUpReturn::cancelled); break;
        case Step::linkBank: store.checkoutLinkedBack(api::TopUpReturn::bank); break;
        case Step::rise: moveBalance(500); break;
        case Step::drop: moveBalance(-300); break;
        case Step::wait: clock.advance(event.seconds); break;
      }
      // Lets the reads started by this event finish before the next event or the checks; otherwise
      // the counts would depend on what is still queued.
      test::drainLoop();
    }
    EXPECT_EQ(store.checkoutPhase(), c.phase);
    EXPECT_EQ(service.walletReads - readsBefore, c.walletReads);
    if (c.added) {
      EXPECT_EQ(store.checkoutAddedCents(), c.added);
    }
    // The paid flag is compared only while a phase remains; a case that ends the checkout says
    // nothing about it.
    if (c.phase) {
      EXPECT_EQ(store.checkoutPaid(), c.paid);
    }
  }
}

TEST_F(WalletStoreAlone, APageThatCannotBeOpenedLeavesNoCheckoutRunning) {
  runTask(store.loadPaymentOptions());
  struct Case {
    const char* page;
    bool browserOpens;
    bool handedToBrowser;
  };
  // Plain http is refused even for the loopback address, as are other schemes and an empty page,
  // all before the browser is asked. The browser would accept in those cases, so the false result
  // comes from the check of the page. In the last case the page is fine and the browser itself
  // declines.
  const Case cases[] = {
      {"http://pay.example.test/checkout/1", true, false},
      {"http://127.0.0.1/checkout/1", true, false},
      {"javascript:alert(1)", true, false},
      {"", true, false},
      {"https://pay.example.test/checkout/1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    browser.targets.clear();
    browser.outcome = {c.browserOpens, c.browserOpens ? "" : "no browser"};
    service.page = c.page;
    EXPECT_FALSE(runTask(store.startCheckout(500)));
    EXPECT_FALSE(store.checkoutPhase());
    EXPECT_EQ(browser.targets.size(), c.handedToBrowser ? 1u : 0u);
  }
}

TEST_F(WalletStoreAlone, CheckoutUnavailableTurnsCheckoutOffAndReachesTheCaller) {
  EXPECT_FALSE(runTask(store.startCheckout(500)));  // not offered before the options are read
  EXPECT_TRUE(service.checkouts.empty());
  runTask(store.loadPaymentOptions());
  service.checkoutFailure = api::ApiException("checkout_unavailable", "Try later.", true, 503);
  // Caught by hand instead of with EXPECT_THROW because the code of the error has to be compared
  // as well.
  try {
    (void)runTask(store.startCheckout(500));
    ADD_FAILURE() << "no error";
  } catch (const api::ApiException& error) {
    EXPECT_EQ(error.code(), "checkout_unavailable");
  }
  // This code switches checkout off until the options are read again. Without the second read
  // below, the next attempt would return false and never meet the invalid_body refusal.
  EXPECT_FALSE(store.checkoutOffered());
  EXPECT_FALSE(store.checkoutPhase());
  EXPECT_TRUE(browser.targets.empty());

  // Another refusal leaves checkout on.
  runTask(store.loadPaymentOptions());
  service.checkoutFailure = api::ApiException("invalid_body", "No.", false, 400);
  EXPECT_THROW((void)runTask(store.startCheckout(500)), api::ApiException);
  EXPECT_TRUE(store.checkoutOffered());
}

TEST_F(WalletStoreAlone, AnAnswerAfterASessionChangeOpensNothing) {
  runTask(store.loadPaymentOptions());
  service.checkoutGate.emplace();
  test::RunningTask start(store.startCheckout(500));
  ASSERT_FALSE(start.done());
  // The session moves on while the request is still held. The answer then belongs to the earlier
  // session, so its page must not open, and the caller gets false instead of an error.
  scope.advance();
  service.checkoutGate->complete();
  ASSERT_TRUE(test::runLoopUntil([&] { return start.done(); }));
  EXPECT_FALSE(start.result());
  EXPECT_TRUE(browser.targets.empty());
  EXPECT_FALSE(store.checkoutPhase());
}

TEST_F(WalletStoreAlone, StartingAgainEndsTheOldCheckoutFirstAndSendsSaveCardOnlyWhileCardsAreOffered) {
  openPage();
  moveBalance(500);
  ASSERT_EQ(store.checkoutPhase(), CheckoutPhase::added);
  std::vector<std::optional<CheckoutPhase>> seen;
  // Records the phase as listeners see it at each checkout change. The connection is declared
  // after seen, so it is destroyed first and cannot write to a vector that is gone.
  ScopedConnection watching = store.changes().listen([&](const WalletChanged& change) {
    if (change.topic == WalletChanged::Topic::checkout) seen.push_back(store.checkoutPhase());
  });
  ASSERT_TRUE(runTask(store.startCheckout(700)));
  ASSERT_GE(seen.size(), 2u);
  // The old outcome is cleared before the new page is announced, so a listener never sees "added"
  // carried into the new checkout.
  EXPECT_EQ(seen[0], std::nullopt);
  EXPECT_EQ(seen.back(), CheckoutPhase::atStripe);
  // Cards have not been read yet and still count as offered; only a missing route, as below, turns
  // the save-card flag to false.
  EXPECT_EQ(service.checkouts.back(), std::make_pair(std::int64_t{700}, true));

  service.cards.reset();  // no saved cards on this service
  runTask(store.loadPaymentMethods());
  ASSERT_TRUE(runTask(store.startCheckout(800)));
  EXPECT_EQ(service.checkouts.back(), std::make_pair(std::int64_t{800}, false));
}

TEST_F(WalletStoreAlone, TheStoreSwitchesComeFromEitherAnswer) {
  struct Case {
    const char* name;
    json options;
    json walletExtra;
    bool play;
    bool msStore;
    bool checkout;
  };
  // The switches may sit in the payment_options object, beside it or flat in the answer, and a
  // checkout that is not mentioned is off. A wallet field overrides the options when the key is
  // present, even as null: null then reads as on for play and off for msstore. With play false and
  // msstore true in the options, two nulls give true and false, while absent keys leave false and
  // true.
  const Case cases[] = {
      {"options object", {{"payment_options", {{"checkout", true}, {"play", true}, {"msstore", true}}}},
       json::object(), true, true, true},
      {"flat answer", {{"checkout", false}, {"play", true}, {"msstore_enabled", true}}, json::object(), true, true,
       false},
      {"store switch outside the object", {{"payment_options", {{"checkout", true}}}, {"msstore_enabled", true}},
       json::object(), false, true, true},
      {"the wallet overrides", {{"payment_options", {{"play", false}}}},
       {{"play_enabled", true}, {"msstore_enabled", true}}, true, true, false},
      {"null in the wallet", {{"payment_options", {{"play", false}, {"msstore", true}}}},
       {{"play_enabled", nullptr}, {"msstore_enabled", nullptr}}, true, false, false},
      {"absent from the wallet", {{"payment_options", {{"play", false}, {"msstore", true}}}}, json::object(), false,
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.options = c.options;
    service.walletExtra = c.walletExtra;
    // Only the wallet is asked for, yet the options set above take effect, so a wallet read also
    // reads the options.
    runTask(store.loadWallet());
    EXPECT_EQ(store.playBilling(), c.play);
    EXPECT_EQ(store.msStoreBilling(), c.msStore);
    EXPECT_EQ(store.checkoutAvailable(), c.checkout);
  }
  // A missing options route keeps the switches as they were.
  service.options.reset();
  runTask(store.loadPaymentOptions());
  // The values left by the last case, play off and msstore on; reordering the cases would change
  // what is expected here.
  EXPECT_FALSE(store.playBilling());
  EXPECT_TRUE(store.msStoreBilling());
}

TEST_F(WalletStoreAlone, AMissingWalletIsNotOfferedAndOtherErrorsKeepWhatWasRead) {
  runTask(store.loadWallet());
  EXPECT_EQ(store.balanceCents(), 1000);
  service.walletFailure = api::ApiException("unavailable", "Later.", true, 503);
  // A temporary failure reaches the caller but leaves the balance and the offer alone. A missing
  // route below does the opposite: no error, and the wallet is no longer offered, though the last
  // balance stays.
  EXPECT_THROW(runTask(store.loadWallet()), api::ApiException);
  EXPECT_EQ(store.balanceCents(), 1000);
  EXPECT_TRUE(store.walletOffered());
  // The fake checks this failure before the balance, so it has to go before the missing route can
  // show.
  service.walletFailure.reset();
  service.balance.reset();
  runTask(store.loadWallet());
  EXPECT_FALSE(store.walletOffered());
  EXPECT_EQ(store.balanceCents(), 1000);

  // Nothing is read in support-only mode.
  host.suspended = true;
  const int reads = service.walletReads;
  runTask(store.loadWallet());
  EXPECT_EQ(service.walletReads, reads);
}

TEST_F(WalletStoreAlone, ActivityComesFromInvoicesWhenTheServiceHasNone) {
  // The entry for 0 is filtered out, which leaves one row.
  service.activity = std::vector<json>{{{"id", "w1"}, {"kind", "topup"}, {"amount_cents", 500}},
                                       {{"id", "w0"}, {"kind", "adjustment"}, {"amount_cents", 0}}};
  runTask(store.loadWalletActivity());
  ASSERT_TRUE(store.walletActivity());
  ASSERT_EQ(store.walletActivity()->size(), 1u);
  EXPECT_EQ(store.walletActivity()->at(0).title, "Wallet loaded");

  service.activity.reset();
  service.invoiceList = {{{"id", "i1"}, {"kind", "topup"}, {"status", "paid"}, {"amount_cents", 900},
                          {"provider", "play"}, {"at", "2026-01-02T00:00:00Z"}},
                         {{"id", "i2"}, {"amount_cents", 999}, {"plan", "pro"}, {"at", "2026-01-03T00:00:00Z"}}};
  runTask(store.loadWalletActivity());
  ASSERT_EQ(store.walletActivity()->size(), 2u);
  EXPECT_EQ(store.walletActivity()->at(0).id, "i2");  // newest first
  EXPECT_EQ(store.walletActivity()->at(1).detail, "Google Play");

  // Once read, every wallet read reads the activity again.
  service.invoiceList.clear();
  runTask(store.loadWallet());
  // The activity is read in the background after loadWallet returns, so the loop must run before
  // the list is checked. It ends up empty rather than unset.
  test::drainLoop();
  EXPECT_TRUE(store.walletActivity()->empty());
}

TEST_F(WalletStoreAlone, SavedCardsDefaultFirstShutAndOfferedAgain) {
  runTask(store.loadPaymentOptions());
  // With checkout off, saved cards are the only way left to add money, so canAddMoney now depends
  // on them alone.
  service.options = json{{"payment_options", {{"checkout", false}}}};
  runTask(store.loadPaymentOptions());
  EXPECT_FALSE(store.canAddMoney());  // the account has cards, but they were not read yet

  std::vector<api::ApiPaymentMethod> cards = runTask(store.loadPaymentMethods());
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].id(), "pm_b");
  EXPECT_EQ(store.paymentMethods()->at(0).id(), "pm_b");
  EXPECT_TRUE(store.canAddMoney());

  cards = runTask(store.setDefaultPaymentMethod("pm_a"));
  // The fake does not store the new default, so pm_a can be first only if the store keeps the
  // answer of the change instead of reading the list again.
  EXPECT_EQ(store.paymentMethods()->at(0).id(), "pm_a");

  // The removal shows before the list is read again.
  service.cardsGate.emplace();
  // The deletion itself is not gated, only the read that follows it. The task therefore stays
  // unfinished while the store already shows the shorter list.
  test::RunningTask removal(store.removePaymentMethod("pm_a"));
  test::drainLoop();
  EXPECT_FALSE(removal.done());
  ASSERT_EQ(store.paymentMethods()->size(), 1u);
  EXPECT_EQ(store.paymentMethods()->at(0).id(), "pm_b");
  service.cards->push_back({{"id", "pm_c"}, {"brand", "visa"}, {"last4", "3333"}});  // saved elsewhere meanwhile
  service.cardsGate->complete();
  service.cardsGate.reset();
  ASSERT_TRUE(test::runLoopUntil([&] { return removal.done(); }));
  removal.result();
  // pm_b and the newly saved pm_c: the fresh list replaces the one that was shortened locally.
  EXPECT_EQ(store.paymentMethods()->size(), 2u);

  // No route: shut until the app comes back to the foreground.
  service.cards.reset();
  EXPECT_TRUE(runTask(store.loadPaymentMethods()).empty());
  EXPECT_TRUE(store.savedCardsShut());
  EXPECT_FALSE(store.canAddMoney());
  // While cards are shut the store answers with an empty list by itself, so the count must not
  // move.
  const int reads = service.cardReads;
  EXPECT_TRUE(runTask(store.loadPaymentMethods()).empty());
  EXPECT_EQ(service.cardReads, reads);
  store.savedCardsResumed();
  EXPECT_FALSE(store.savedCardsShut());
  // Unset means not read yet, which differs from an account without cards.
  EXPECT_FALSE(store.paymentMethods());

  EXPECT_TRUE(WalletStore::savedCardsOff(api::ApiException("card_payments_disabled", "Off.", false, 503)));
  EXPECT_TRUE(WalletStore::savedCardsOff(walletRouteMissing()));
  // A 404 alone is not enough: with this code it does not shut the saved cards.
  EXPECT_FALSE(WalletStore::savedCardsOff(api::ApiException("not_found", "Gone.", false, 404)));
}

TEST_F(WalletStoreAlone, TheCardsOfAnEndedSessionAreNotKept) {
  service.cardsGate.emplace();
  test::RunningTask reading(store.loadPaymentMethods());
  // The read starts in one session and is answered in the next. The caller still gets both cards,
  // but they must not become the list of the new session.
  scope.advance();
  scope.end(false);
  scope.begin();
  service.cardsGate->complete();
  ASSERT_TRUE(test::runLoopUntil([&] { return reading.done(); }));
  EXPECT_EQ(reading.result().size(), 2u);  // handed to the caller
  EXPECT_FALSE(store.paymentMethods());
}

TEST_F(WalletStoreAlone, TheSessionEndEndsTheCheckoutAndDropsTheCards) {
  openPage();
  service.cards.reset();
  // The missing route shuts the cards first, so the test shows that a session end clears this mark
  // as well as the list.
  runTask(store.loadPaymentMethods());
  ASSERT_TRUE(store.savedCardsShut());
  scope.advance();
  scope.end(false);
  EXPECT_FALSE(store.checkoutPhase());
  EXPECT_FALSE(store.savedCardsShut());
  EXPECT_FALSE(store.paymentMethods());
}

TEST_F(WalletStoreAlone, DisposeStopsTheReadsAndThePhaseTimer) {
  openPage();
  store.checkoutResumed();
  const int reads = service.walletReads;
  store.dispose();
  scope.dispose();
  // Longer than the read schedule and the 1800 s limits, so a timer that survived would fire and
  // show up as a read.
  clock.advance(3600s);
  test::drainLoop();
  EXPECT_EQ(service.walletReads, reads);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(WalletStoreAlone, TheCardSetupFollowsItsEvents) {
  enum class Step { resumed, linkAdded, linkCancelled, cardSavedElsewhere, newCardRead, wait };
  struct Event {
    Step step;
    std::chrono::seconds seconds{0};
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::optional<CardSetupPhase> phase;
    int cardReads;  // after the read before the page opened
  };
  // Unlike the checkout, a return to the foreground reads the cards once and starts no schedule;
  // only the "added" link moves the phase to checking.
  const Event added{Step::linkAdded};
  const Event cancelled{Step::linkCancelled};
  const Event newCard{Step::newCardRead};
  auto wait = [](std::chrono::seconds span) { return Event{Step::wait, span}; };
  // The cards known before the page opened are the baseline. The link reads at once and five more
  // times within 15 s, 6 in all, then the phase is late for 60 s. A new card ends the setup while
  // checking or late, but not while away, since the link has not come back. In the case with 3
  // reads, the link, the first second and the new card's own read make one each, and the following
  // 60 s add none.
  const std::vector<Case> cases = {
      {"on the page", {}, CardSetupPhase::away, 0},
      {"a new card while away does not end it", {newCard}, CardSetupPhase::away, 1},
      {"back in the foreground reads the cards", {{Step::resumed}}, CardSetupPhase::away, 1},
      {"away for 1800 s ends it", {wait(1800s)}, std::nullopt, 0},
      {"link back added reads", {added}, CardSetupPhase::checking, 1},
      {"a card saved before the link back ends it", {{Step::cardSavedElsewhere}, added}, std::nullopt, 1},
      {"six reads without a new card end late", {added, wait(15s)}, CardSetupPhase::late, 6},
      {"late for 60 s", {added, wait(15s), wait(60s)}, std::nullopt, 6},
      {"a new card while late", {added, wait(15s), newCard}, std::nullopt, 7},
      {"a new card while checking stops the reads", {added, wait(1s), newCard, wait(60s)}, std::nullopt, 3},
      {"added again while checking", {added, added}, CardSetupPhase::checking, 1},
      {"cancelled while away", {cancelled}, std::nullopt, 0},
      {"cancelled while checking", {added, cancelled, wait(60s)}, std::nullopt, 1},
      {"cancelled while late", {added, wait(15s), cancelled}, std::nullopt, 6},
  };
  // Counts across all cases because the service keeps its cards between them: a repeated id would
  // already be in the baseline and would not pass as a new card.
  int saved = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.endCardSetup();
    ASSERT_TRUE(runTask(store.startCardSetup()));
    // Taken once the setup has started, so the baseline read made by startCardSetup is left out.
    const int readsBefore = service.cardReads;
    for (const Event& event : c.events) {
      switch (event.step) {
        case Step::resumed: store.cardSetupResumed(); break;
        case Step::linkAdded: store.cardSetupLinkedBack(api::CardsReturn::added); break;
        case Step::linkCancelled: store.cardSetupLinkedBack(api::CardsReturn::cancelled); break;
        case Step::cardSavedElsewhere:
          // Changes only the service; the store learns of the card at its next read. The step
          // below adds a read of its own, which the expected count includes.
          service.cards->push_back({{"id", "pm_saved_" + std::to_string(++saved)}});
          break;
        case Step::newCardRead:
          service.cards->push_back({{"id", "pm_saved_" + std::to_string(++saved)}});
          (void)runTask(store.loadPaymentMethods());
          break;
        case Step::wait: clock.advance(event.seconds); break;
      }
      test::drainLoop();
    }
    EXPECT_EQ(store.cardSetupPhase(), c.phase);
    EXPECT_EQ(service.cardReads - readsBefore, c.cardReads);
  }
  store.endCardSetup();
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(WalletStoreAlone, ACardSetupThatCannotStartLeavesNothingRunning) {
  service.setupPage = "http://pay.example.test/setup/1";
  EXPECT_FALSE(runTask(store.startCardSetup()));
  browser.outcome = {false, "no browser"};
  service.setupPage = "https://pay.example.test/setup/1";
  EXPECT_FALSE(runTask(store.startCardSetup()));
  EXPECT_FALSE(store.cardSetupPhase());
  // Only the https page reached the browser; the http one was turned down before that.
  EXPECT_EQ(browser.targets.size(), 1u);

  // No setup route: shut until the app comes back, and the refusal reaches the caller.
  service.setupPage.reset();
  // The first refusal is thrown to the caller and shuts the setup. Later attempts return false
  // without a request until savedCardsResumed opens it again.
  EXPECT_THROW((void)runTask(store.startCardSetup()), api::ApiException);
  EXPECT_TRUE(store.cardSetupShut());
  const int setups = service.setups;
  EXPECT_FALSE(runTask(store.startCardSetup()));
  EXPECT_EQ(service.setups, setups);
  store.savedCardsResumed();
  EXPECT_TRUE(store.cardSetupOffered());
}

TEST_F(WalletStoreAlone, ACouponIsPreviewedTrimmedForTheTermsServiceId) {
  runTask(store.previewCoupon("  SAVE10 ", "pro", models::BillingTerm::threeMonths));
  runTask(store.previewCoupon("SAVE10", "pro", models::BillingTerm::twoMonths));
  // The spaces around the code are gone, and terms are sent as service ids: three months as
  // "quarter", two months as "month".
  EXPECT_EQ(service.coupons, (std::vector<std::string>{"SAVE10 pro quarter", "SAVE10 pro month"}));
}

TEST_F(WalletStoreAlone, BillingAndWalletEventsReadTheWallet) {
  realtime.publish(api::BillingEvent{});
  // Publishing only starts the read; the loop has to run before it is counted.
  test::drainLoop();
  EXPECT_EQ(service.walletReads, 1);
  api::NotificationEvent event;
  event.kind = "wallet.topped_up";
  realtime.publish(event);
  // A notification of another kind must not cause a read: one for the billing event and one for
  // the wallet notification make 2.
  event.kind = "ticket.replied";
  realtime.publish(event);
  test::drainLoop();
  EXPECT_EQ(service.walletReads, 2);
}

}  // namespace
}  // namespace zelvo
