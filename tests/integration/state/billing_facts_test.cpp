// The money rules over a signed-in app state's own stores, against the service double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/models/checkout_prices.h"
#include "core/models/renewal_reminders.h"
#include "core/state/app_state.h"
#include "core/state/renewals_store.h"
#include "core/state/store_billing_facts.h"
#include "integration/state/signed_in_state.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using test::runTask;

// Checks the billing rules against live stores: each test changes a store through the app state
// and expects the rule's next answer to follow, with no copying step between. Phones are loaded in
// the constructor, since renewals and prices are worked out from that list.
class BillingFactsOverStores : public test::SignedInState {
 protected:
  BillingFactsOverStores() { runTask(state->phones().loadDevicesWhole()); }

  bool reminds(const std::string& id) {
    const std::vector<models::CloudPhone> phones = models::renewalsOf(StoreBillingFacts(*state), stateClock().now());
    return std::any_of(phones.begin(), phones.end(), [&](const models::CloudPhone& phone) { return phone.id == id; });
  }
};

TEST_F(BillingFactsOverStores, TheRulesReadTheListHiddenRemindersAndTheWallet) {
  const StoreBillingFacts facts(*state);
  EXPECT_EQ(facts.phones().size(), state->phones().devices().size());
  EXPECT_TRUE(reminds("ph_expired"));
  state->phones().setRenewalHidden("ph_expired", true);
  EXPECT_FALSE(reminds("ph_expired"));

  const models::CloudPhone& work = state->phones().device("ph_work");
  // In whole cents, rounded because the price is a floating-point amount. With 20 cents credited,
  // a price of 500 would leave 480 short; the check below keeps that difference positive.
  const std::int64_t price = std::llround(work.termPrice() * 100);
  ASSERT_GT(price, 20);
  EXPECT_EQ(models::_shortCents(work, facts), 0);  // the wallet is not read yet
  cloud.billing().credit(std::string(fakecloud::kDemoAccountId), 20);
  runTask(state->wallet().loadWallet());
  EXPECT_EQ(models::_shortCents(work, facts), price - 20);
  // A plan with nothing but an id falls back to the supported terms.
  EXPECT_EQ(models::termsOf(facts, models::Plan{.id = "bare"}), RenewalsStore::supportedTerms());
}

}  // namespace
}  // namespace zelvo
