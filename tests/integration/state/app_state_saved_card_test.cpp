// Charging a saved card against the service double: what each answer leaves held and kept, what the next press
// sends, and that a repeat after a lost answer (also from a new app state) charges once.
#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/api_exception.h"
#include "core/api/dto/instant_text.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/util/async/completer.h"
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

const std::string kChargeAccount(fakecloud::kDemoAccountId);
constexpr const char* kTopUp = "/v1/billing/wallet/topup";

// The local store on disk, whose reads wait while the test holds them.
class SavedCardGatedStore final : public api::KeyValueStore {
 public:
  explicit SavedCardGatedStore(std::filesystem::path folder) : inner_(std::move(folder)) {}
  Task<std::optional<std::string>> read(std::string key) override {
    if (held) {
      Future<void> open = held->future();
      co_await open;
    }
    co_return co_await inner_.read(std::move(key));
  }
  Task<void> write(std::string key, std::string value) override {
    co_await inner_.write(std::move(key), std::move(value));
  }
  Task<void> remove(std::string key) override { co_await inner_.remove(std::move(key)); }

  std::optional<Completer<void>> held;

 private:
  api::FileKeyValueStore inner_;
};

class AppStateSavedCard : public test::SignedInState {
 protected:
  AppStateSavedCard()
      : test::SignedInState(
            [](const std::filesystem::path& folder) { return std::make_shared<SavedCardGatedStore>(folder); }) {
    env.set(Host::kTestModeVariable, std::nullopt);
    gated = static_cast<SavedCardGatedStore*>(backing.get());
  }

  WalletStore& wallet() { return state->wallet(); }
  std::vector<fakecloud::Request> topUps() const { return cloud.requestsTo("POST", kTopUp); }
  std::string lastKey() const { return topUps().back().header("idempotency-key").value_or(""); }
  std::size_t reads(const char* path) const { return cloud.requestsTo("GET", path).size(); }
  // The kept record as stored; null when there is none.
  json kept() {
    const Future<void> writes = wallet().keptPressWrites();
    EXPECT_TRUE(test::runLoopUntil([&] { return writes.isReady(); }, 10s));
    std::optional<std::string> text = runTask(local->read(WalletStore::kPressKey));
    return text ? json::parse(*text) : json();
  }
  void keep(const json& record) { runTask(local->write(WalletStore::kPressKey, record.dump())); }
  json pressAt(Instant at, std::int64_t cents = 1200, const std::string& key = "idem_kept") {
    return {{"key", key}, {"cents", cents}, {"at", api::formatInstant(at)}, {"unanswered", true}};
  }

  test::RecordingOpener browser;
  SavedCardGatedStore* gated = nullptr;
};

TEST_F(AppStateSavedCard, EachAnswerDecidesWhatTheNextPressSends) {
  struct Case {
    const char* name;
    std::optional<Answer> first;  // none: the double charges and the answer is lost
    bool unknown;  // kept unanswered: the next press may only repeat it, with its key
    const char* readAfter;  // the read the refusal starts, if any
    bool shut = false;
  };
  const std::vector<Case> cases = {
      {"answer lost after the charge", std::nullopt, true, nullptr},
      {"connection dropped", Answer::dropped(), true, nullptr},
      {"still in flight", Answer::error(409, "idempotency_in_flight", "Busy.", true), true, nullptr},
      {"bad gateway", Answer::error(502, "bad_gateway", "Bad gateway.", true), true, nullptr},
      {"server error", Answer::error(500, "internal", "Oops."), true, nullptr},
      {"gateway without a body", Answer::empty(504), true, nullptr},
      {"declined", Answer::error(402, "card_declined", "Declined."), false, nullptr},
      {"server error naming its outcome", Answer::error(500, "payment_failed", "Failed."), false, nullptr},
      {"card payments off", Answer::error(503, "card_payments_disabled", "Off.", true), false, nullptr, true},
      {"invalid card", Answer::error(400, "invalid_payment_method", "Gone."), false, "/v1/billing/payment-methods"},
      {"payment in progress", Answer::error(409, "payment_in_progress", "Wait."), false, "/v1/billing/wallet"},
  };
  runTask(wallet().loadPaymentMethods());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t balanceBefore = cloud.billing().balance(kChargeAccount);
    const auto failFirst = [&] {
      if (c.first) {
        cloud.script("POST", kTopUp, *c.first, 1);
      } else {
        cloud.billing().lostTopUpAnswers = 1;
      }
    };
    failFirst();
    const std::size_t cardReads = reads("/v1/billing/payment-methods");
    const std::size_t walletReads = reads("/v1/billing/wallet");
    EXPECT_THROW((void)runTask(wallet().chargeSavedCard(1000)), api::ApiException);
    const std::string firstKey = lastKey();
    EXPECT_EQ(topUps().back().json(), (json{{"amount_cents", 1000}, {"payment_method_id", "pm_visa"}}));

    const json record = kept();
    if (c.unknown) {
      ASSERT_TRUE(record.contains(kChargeAccount));
      EXPECT_EQ(record[kChargeAccount]["unanswered"], true);
      EXPECT_EQ(record[kChargeAccount]["key"], firstKey);
      EXPECT_EQ(record[kChargeAccount]["card"]["id"], "pm_visa");
      EXPECT_EQ(wallet().savedChargeUnanswered(), std::optional<std::int64_t>(1000));
    } else {
      EXPECT_TRUE(record.is_null());
      EXPECT_FALSE(wallet().savedChargeUnanswered());
    }
    EXPECT_EQ(wallet().savedCardsShut(), c.shut);
    EXPECT_EQ(reads("/v1/billing/payment-methods") - cardReads,
              c.readAfter && std::string(c.readAfter) == "/v1/billing/payment-methods" ? 1u : 0u);
    EXPECT_EQ(reads("/v1/billing/wallet") - walletReads,
              c.readAfter && std::string(c.readAfter) == "/v1/billing/wallet" ? 1u : 0u);
    if (c.shut) {
      wallet().savedCardsResumed();
      runTask(wallet().loadPaymentMethods());
    }

    // The next press asks for another amount: while the first is unanswered it is refused, nothing is sent, and
    // only the repeat goes, with its key.
    const std::size_t sentBefore = topUps().size();
    if (c.unknown) {
      try {
        (void)runTask(wallet().chargeSavedCard(2000));
        ADD_FAILURE() << "another amount was charged";
      } catch (const api::ApiException& error) {
        EXPECT_EQ(error.code(), "charge_unanswered");
        EXPECT_EQ(error.message(),
                  "Your card charge of $10.00 has no answer yet. Try that charge again before you ask for another.");
        EXPECT_FALSE(error.isOutcomeUnknown());
      }
      EXPECT_EQ(topUps().size(), sentBefore);
      EXPECT_EQ(wallet().savedChargeUnanswered(), std::optional<std::int64_t>(1000));
      EXPECT_EQ(runTask(wallet().chargeSavedCard(1000)), SavedCardCharge::added);
      EXPECT_EQ(lastKey(), firstKey);
    } else {
      EXPECT_EQ(runTask(wallet().chargeSavedCard(2000)), SavedCardCharge::added);
      EXPECT_EQ(topUps().back().json()["amount_cents"], 2000);
      EXPECT_NE(lastKey(), firstKey);
    }
    // Whatever happened, the double charged once per intended charge.
    EXPECT_EQ(cloud.billing().balance(kChargeAccount) - balanceBefore, c.unknown ? 1000 : 2000);
    EXPECT_EQ(wallet().balanceCents(), cloud.billing().balance(kChargeAccount));
    EXPECT_TRUE(kept().is_null());
    EXPECT_FALSE(wallet().savedChargeUnanswered());

    // A repeat of the same amount and card keeps its key only while the outcome is unknown.
    failFirst();
    EXPECT_THROW((void)runTask(wallet().chargeSavedCard(1500)), api::ApiException);
    const std::string key = lastKey();
    if (c.shut) {
      wallet().savedCardsResumed();
      runTask(wallet().loadPaymentMethods());
    }
    EXPECT_EQ(runTask(wallet().chargeSavedCard(1500)), SavedCardCharge::added);
    EXPECT_EQ(lastKey() == key, c.unknown);
  }
}

TEST_F(AppStateSavedCard, AnUnansweredChargeRefusesAnotherCardButNotTheDefaultOne) {
  cloud.billing().cards(kChargeAccount).push_back(
      {{"id", "pm_master"}, {"brand", "mastercard"}, {"last4", "4444"}, {"is_default", false}});
  runTask(wallet().loadPaymentMethods());
  cloud.script("POST", kTopUp, Answer::dropped(), 1);
  EXPECT_THROW((void)runTask(wallet().chargeSavedCard(1000)), api::ApiException);
  const std::string key = lastKey();
  std::optional<api::ApiPaymentMethod> other;
  for (const api::ApiPaymentMethod& card : *wallet().paymentMethods()) {
    if (card.id() == "pm_master") other = card;
  }
  ASSERT_TRUE(other);
  const std::size_t sent = topUps().size();
  EXPECT_THROW((void)runTask(wallet().chargeSavedCard(1000, other)), api::ApiException);
  EXPECT_EQ(topUps().size(), sent);
  // The sheet's repeat names the held card, or none.
  EXPECT_EQ(runTask(wallet().chargeSavedCard(1000, wallet().savedChargeCard())), SavedCardCharge::added);
  EXPECT_EQ(lastKey(), key);
  EXPECT_EQ(topUps().back().json()["payment_method_id"], "pm_visa");
}

TEST_F(AppStateSavedCard, AChargeNeedingTheBankContinuesInTheCheckout) {
  runTask(wallet().loadPaymentMethods());
  const json bank{{"action_url", "https://bank.example.test/3ds/1"}};
  cloud.script("POST", kTopUp, Answer::error(402, "payment_action_required", "Confirm.", false, bank), 1);
  EXPECT_EQ(runTask(wallet().chargeSavedCard(2500)), SavedCardCharge::atBank);
  EXPECT_EQ(browser.targets, std::vector<std::string>{"https://bank.example.test/3ds/1"});
  EXPECT_TRUE(kept().is_null());
  EXPECT_FALSE(wallet().savedChargeUnanswered());
  EXPECT_EQ(wallet().checkoutPhase(), CheckoutPhase::atStripe);
  EXPECT_TRUE(wallet().checkoutAtBank());
  // The bank confirms; the balance rising ends the checkout in added.
  cloud.billing().credit(kChargeAccount, 2500);
  wallet().checkoutLinkedBack(api::TopUpReturn::bank);
  ASSERT_TRUE(test::runLoopUntil([&] { return wallet().checkoutPhase() == CheckoutPhase::added; }, 10s));
  EXPECT_EQ(wallet().checkoutAddedCents(), 2500);

  // A bank page that is not https is not opened: the press is answered and kept, and serves the same charge only.
  wallet().endCheckout();
  const json plain{{"action_url", "http://bank.example.test/3ds/2"}};
  cloud.script("POST", kTopUp, Answer::error(402, "payment_action_required", "Confirm.", false, plain), 1);
  EXPECT_EQ(runTask(wallet().chargeSavedCard(700)), SavedCardCharge::bankPageShut);
  EXPECT_EQ(browser.targets.size(), 1u);
  EXPECT_FALSE(wallet().checkoutPhase());
  const json record = kept();
  ASSERT_TRUE(record.contains(kChargeAccount));
  EXPECT_EQ(record[kChargeAccount]["unanswered"], false);
  EXPECT_FALSE(wallet().savedChargeUnanswered());
  const std::string key = lastKey();
  EXPECT_EQ(runTask(wallet().chargeSavedCard(700)), SavedCardCharge::added);
  EXPECT_EQ(lastKey(), key);
}

TEST_F(AppStateSavedCard, ANewAppStateRecallsAnUnansweredPressAndTheDoubleChargesOnce) {
  runTask(wallet().loadPaymentMethods());
  const json card = wallet().paymentMethods()->front().json();
  cloud.billing().lostTopUpAnswers = 1;
  EXPECT_THROW((void)runTask(wallet().chargeSavedCard(1500)), api::ApiException);
  EXPECT_EQ(cloud.billing().balance(kChargeAccount), 1500);
  const std::string key = lastKey();

  // The app starts again over the same local store.
  settleWork();
  state = signedInState(kChargeAccount);
  int* notices = countNotifications(wallet().changes());
  runTask(wallet().recallSavedCardPress());
  EXPECT_EQ(*notices, 1);
  EXPECT_EQ(wallet().savedChargeUnanswered(), 1500);
  ASSERT_TRUE(wallet().savedChargeCard());
  EXPECT_EQ(wallet().savedChargeCard()->id(), card["id"]);
  EXPECT_EQ(wallet().savedChargeCard()->last4(), card["last4"]);

  // The sheet offers only the repeat: another amount is refused, the repeat sends the earlier charge with its key
  // (the cards not read yet in this run).
  EXPECT_THROW((void)runTask(wallet().chargeSavedCard(4000)), api::ApiException);
  EXPECT_EQ(runTask(wallet().chargeSavedCard(1500)), SavedCardCharge::added);
  EXPECT_EQ(lastKey(), key);
  EXPECT_EQ(topUps().back().json()["amount_cents"], 1500);
  EXPECT_EQ(cloud.billing().balance(kChargeAccount), 1500);
  EXPECT_EQ(wallet().balanceCents(), 1500);
  EXPECT_TRUE(kept().is_null());

  // A day later nothing is recalled.
  cloud.billing().lostTopUpAnswers = 1;
  EXPECT_THROW((void)runTask(wallet().chargeSavedCard(900)), api::ApiException);
  virtualTime().advance(24h);
  EXPECT_FALSE(wallet().savedChargeUnanswered());
  runTask(wallet().recallSavedCardPress());
  EXPECT_FALSE(wallet().savedChargeUnanswered());
  EXPECT_TRUE(kept().is_null());
}

TEST_F(AppStateSavedCard, TheKeptRecordSweepsBrokenAndExpiredEntriesAndKeepsOtherAccounts) {
  const Instant now = virtualTime().now();
  keep({{kChargeAccount, pressAt(now + 10min)},
        {"acct_other", pressAt(now - 1h, 800, "idem_other")},
        {"acct_stale", pressAt(now - 25h)},
        {"acct_small", pressAt(now, 99)},
        {"acct_broken", "not a press"}});
  runTask(wallet().recallSavedCardPress());
  EXPECT_FALSE(wallet().savedChargeUnanswered());  // ten minutes ahead is beyond the allowance
  EXPECT_EQ(kept(), (json{{"acct_other", pressAt(now - 1h, 800, "idem_other")}}));

  keep({{kChargeAccount, pressAt(now + 299s)}, {"acct_other", pressAt(now - 1h, 800, "idem_other")}});
  runTask(wallet().recallSavedCardPress());
  EXPECT_EQ(wallet().savedChargeUnanswered(), 1200);
  EXPECT_FALSE(wallet().savedChargeCard());

  // The account's forgetting removes its entry only.
  runTask(state->endSession(true));
  EXPECT_FALSE(wallet().savedChargeUnanswered());
  EXPECT_EQ(kept(), (json{{"acct_other", pressAt(now - 1h, 800, "idem_other")}}));
}

TEST_F(AppStateSavedCard, ASessionChangeMidChargeLeavesTheNewAccountUntouched) {
  runTask(wallet().loadPaymentMethods());
  // Before the charge is sent (its kept record is still being read): it ends with the session-changed error and
  // sends nothing.
  gated->held.emplace();
  test::RunningTask early(wallet().chargeSavedCard(1000));
  ASSERT_FALSE(early.done());
  runTask(state->endSession(false));
  state->beginSession("acct_next");
  gated->held->complete();
  gated->held.reset();
  ASSERT_TRUE(test::runLoopUntil([&] { return early.done(); }, 10s));
  try {
    (void)early.result();
    ADD_FAILURE() << "no error";
  } catch (const api::ApiException& error) {
    EXPECT_EQ(error.code(), "unauthorized");
    EXPECT_EQ(error.status(), 401);
  }
  EXPECT_TRUE(topUps().empty());

  // While the charge is on its way: the answer settles the old account's kept press and nothing of the new one.
  runTask(state->endSession(false));
  state->beginSession(kChargeAccount);
  runTask(wallet().loadPaymentMethods());
  cloud.script("POST", kTopUp, Answer::json({{"balance_cents", 999999}}).withDelay(300ms), 1);
  test::RunningTask late(wallet().chargeSavedCard(1000));
  ASSERT_TRUE(test::runLoopUntil([&] { return !topUps().empty(); }, 10s));
  runTask(state->endSession(false));
  state->beginSession("acct_next");
  virtualTime().advance(300ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return late.done(); }, 10s));
  EXPECT_EQ(late.result(), SavedCardCharge::added);
  EXPECT_FALSE(wallet().balanceCents());
  EXPECT_FALSE(wallet().savedChargeUnanswered());
  EXPECT_TRUE(kept().is_null());
}

}  // namespace
}  // namespace zelvo
