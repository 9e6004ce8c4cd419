/*
 * Checks the note that compares a wallet balance with the price of a plan's chosen term. Each row
 * gives walletCoverNote a balance, a plan and a term, any of which may be absent, and expects
 * either a covers-or-short note or no note.
 */
#include "core/models/wallet_words.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

// The terms carry their own prices in cents, and the expected notes come from those, not from
// monthlyPrice.
Plan coverPlan() {
  return {.id = "pro",
          .name = "Pro",
          .monthlyPrice = 9.99,
          .terms = {{.id = "month", .days = 30, .priceCents = 1299}, {.id = "year", .days = 365, .priceCents = 8999}}};
}

TEST(WalletCoverNoteTest, TheBalanceAgainstThePlansPriceForTheTerm) {
  struct Case {
    std::optional<std::int64_t> balance;
    std::optional<Plan> plan;
    std::optional<BillingTerm> term;
    std::optional<WalletCoverNote> note;
  };
  // For the debt row, 1299 - (-501) = 1800 cents, shown as $18.00. An exact balance of 1299
  // already covers.
  const Case cases[] = {
      {1299, coverPlan(), BillingTerm::month, WalletCoverNote{true, "Covers Pro · 1 month"}},
      {1298, coverPlan(), BillingTerm::month, WalletCoverNote{false, "$0.01 short for Pro · 1 month"}},
      {50000, coverPlan(), BillingTerm::year, WalletCoverNote{true, "Covers Pro · 1 year"}},
      {0, coverPlan(), BillingTerm::year, WalletCoverNote{false, "$89.99 short for Pro · 1 year"}},
      // A wallet in debt is short by the debt too.
      {-501, coverPlan(), BillingTerm::month, WalletCoverNote{false, "$18.00 short for Pro · 1 month"}},
      {std::nullopt, coverPlan(), BillingTerm::month, std::nullopt},
      {1299, std::nullopt, BillingTerm::month, std::nullopt},
      {1299, coverPlan(), std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walletCoverNote(cases[i].balance, cases[i].plan, cases[i].term), cases[i].note);
  }
}

}  // namespace
}  // namespace zelvo::models
