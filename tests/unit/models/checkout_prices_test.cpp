#include "core/models/checkout_prices.h"

#include <gtest/gtest.h>

#include "unit/models/fake_billing_facts.h"

namespace zelvo::models {
namespace {

using test::FakeBillingFacts;

// Pro: short terms at a short-term rate (the day one claims a saving it must never show), a month saving 10 %, a
// quarter saving nothing, a year saving 25 %.
Plan checkoutPlan() {
  return {.id = "pro",
          .name = "Pro",
          .monthlyPrice = 9.99,
          .terms = {{.id = "day", .days = 1, .priceCents = 99, .savingsPct = 5},
                    {.id = "3days", .days = 3, .priceCents = 249},
                    {.id = "month", .days = 30, .priceCents = 999, .savingsPct = 10},
                    {.id = "quarter", .days = 90, .priceCents = 2699},
                    {.id = "year", .days = 365, .priceCents = 8999, .savingsPct = 25}}};
}

api::ApiCouponPreview coupon(std::int64_t totalCents, bool lifetime = false) {
  nlohmann::json body{{"code", "SPRING"}, {"total_cents", totalCents}};
  if (lifetime) body["duration"] = "lifetime";
  return api::ApiCouponPreview(body);
}

TEST(RenewalLine, FirstMatchingRuleAndTheSavingOnlyAfterPlainTerms) {
  const Plan plan = checkoutPlan();
  const struct {
    std::optional<api::ApiCouponPreview> preview;
    BillingTerm term;
    const char* line;
  } cases[] = {
      {coupon(500, true), BillingTerm::year, "Today, and every year after"},
      {coupon(500), BillingTerm::year, "Today, then $89.99 every year"},
      {coupon(50), BillingTerm::day, "Today, then $0.99 every day"},
      {std::nullopt, BillingTerm::day, "Short-term rate: $0.99 every day"},
      {std::nullopt, BillingTerm::threeDays, "Short-term rate: $2.49 every 3 days"},
      {std::nullopt, BillingTerm::month, "Renews monthly at $9.99 · Save 10%"},
      {std::nullopt, BillingTerm::threeMonths, "Renews every 3 months at $26.99"},
      {std::nullopt, BillingTerm::year, "Renews every year at $89.99 · Save 25%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(renewalLine(c.preview, plan, c.term), c.line);
  }
}

TEST(OfferWording, SentencesPricesAndLengths) {
  const Plan plan = checkoutPlan();
  const std::vector<BillingTerm> terms{BillingTerm::day, BillingTerm::threeDays, BillingTerm::month};
  const struct {
    SpecialOffer offer;
    const char* line;
    std::optional<std::string> renewsAt;
    const char* orderLength;
  } cases[] = {
      // The bonus comes with every renewal: the whole length, no renewal price.
      {{.bonusHours = 24, .bonusOnRenewals = true, .hours = 72, .priceCents = 199},
       "$1.99 every 4 days while the offer runs",
       "$2.49 for 3 days",
       "3 days +1 day"},
      // A first-time bonus: the first length counts it, the renewal is found by the offer's own length.
      {{.bonusHours = 24, .hours = 72, .priceCents = 199},
       "$1.99 for 4 days, then $2.49 for 3 days",
       "$2.49 for 3 days",
       "3 days +1 day"},
      // A stated renew term at the offer's own renew price.
      {{.hours = 48, .priceCents = 199, .renewTerm = BillingTerm::week, .renewPriceCents = 499},
       "$1.99 for 2 days, then $4.99 for 1 week",
       "$4.99 for 1 week",
       "2 days"},
      // Into the one-day term at the plan's price.
      {{.hours = 48, .priceCents = 199, .renewTerm = BillingTerm::day},
       "$1.99 for 2 days, then $0.99 per day",
       "$0.99 per day",
       "2 days"},
      // No term as long as the offer and none stated: the sentence ends after the length.
      {{.hours = 25, .priceCents = 199}, "$1.99 for 25 hours", std::nullopt, "25 hours"},
      // Five hours round up to the one-day term.
      {{.bonusHours = 1, .hours = 5, .priceCents = 0},
       "Free for 6 hours, then $0.99 per day",
       "$0.99 per day",
       "5 hours +1 hour"},
      {{.hours = 24, .priceCents = 0}, "Free for 1 day, then $0.99 per day", "$0.99 per day", "1 day"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(offerRenewalLine(plan, c.offer, terms), c.line);
    EXPECT_EQ(offerRenewsAt(plan, c.offer, terms), c.renewsAt);
    EXPECT_EQ(offerOrderLength(c.offer), c.orderLength);
  }
  EXPECT_EQ(offerPrice(SpecialOffer{.priceCents = 1}), "$0.01");
  EXPECT_EQ(offerPrice(SpecialOffer{.priceCents = 0}), "Free");
  EXPECT_EQ(offerPrice(SpecialOffer{.priceCents = -5}), "Free");
  EXPECT_EQ(_offerRenewPrice(plan, SpecialOffer{.renewPriceCents = 0}, BillingTerm::month), "$0.00");
  EXPECT_EQ(_offerRenewPrice(plan, SpecialOffer{}, BillingTerm::month), "$9.99");
}

TEST(OrderCents, TheOfferWinsOverTheCouponWhichWinsOverTheTerm) {
  const Plan plan = checkoutPlan();
  const SpecialOffer offer{.priceCents = 199};
  const SpecialOffer free{.priceCents = 0};
  EXPECT_EQ(orderCents(plan, BillingTerm::month, coupon(500), offer), 199);
  EXPECT_EQ(orderCents(plan, BillingTerm::month, coupon(500), free), 0);
  EXPECT_EQ(orderCents(plan, BillingTerm::month, coupon(500), std::nullopt), 500);
  EXPECT_EQ(orderCents(plan, BillingTerm::month, std::nullopt, std::nullopt), 999);
  // A plan the service gives no prices for: the list price from the monthly price.
  const Plan bare{.id = "lite", .name = "Lite", .monthlyPrice = 10};
  EXPECT_EQ(orderCents(bare, BillingTerm::month, std::nullopt, std::nullopt),
            BillingTerm(BillingTerm::month).priceCentsFor(bare));
}

TEST(ShortfallCents, OnlyAUsableBalanceCoversAndNeverAboveTheOrder) {
  const Plan plan = checkoutPlan();
  const struct {
    const char* name;
    bool offered;
    std::optional<std::int64_t> balance;
    std::optional<SpecialOffer> offer;
    std::int64_t shortfall;
  } cases[] = {
      {"wallet not read yet", true, std::nullopt, std::nullopt, 999},
      {"no wallet", false, 5000, std::nullopt, 999},
      {"zero balance", true, 0, std::nullopt, 999},
      {"negative balance", true, -300, std::nullopt, 999},
      {"part of the price", true, 300, std::nullopt, 699},
      {"exactly the price", true, 999, std::nullopt, 0},
      {"above the price", true, 5000, std::nullopt, 0},
      {"offer", true, 100, SpecialOffer{.priceCents = 199}, 99},
      {"free offer, no wallet", false, std::nullopt, SpecialOffer{.priceCents = 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBillingFacts facts;
    facts.offered = c.offered;
    facts.balance = c.balance;
    EXPECT_EQ(shortfallCents(facts, plan, BillingTerm::month, c.offer), c.shortfall);
  }
}

TEST(TermsOf, ThePlansTermsInOrderElseTheSupportedOnes) {
  FakeBillingFacts facts;
  facts.supported = {BillingTerm::year, BillingTerm::day};
  EXPECT_EQ(termsOf(facts, checkoutPlan()),
            (std::vector<BillingTerm>{BillingTerm::day, BillingTerm::threeDays, BillingTerm::month,
                                      BillingTerm::threeMonths, BillingTerm::year}));
  // Service order kept; an id the app does not know reads as a month.
  const Plan odd{.id = "odd", .terms = {{.id = "year"}, {.id = "fortnight"}, {.id = "week"}}};
  EXPECT_EQ(termsOf(facts, odd), (std::vector<BillingTerm>{BillingTerm::year, BillingTerm::month, BillingTerm::week}));
  EXPECT_EQ(termsOf(facts, Plan{.id = "bare"}), facts.supported);
}

TEST(DefaultDeviceNames, CountsThePlansPhonesAndSkipsTakenNames) {
  FakeBillingFacts facts;
  auto add = [&](std::string name, std::string plan) {
    CloudPhone phone;
    phone.id = "ph_" + std::to_string(facts.list.size());
    phone.name = std::move(name);
    phone.plan.id = std::move(plan);
    facts.list.push_back(std::move(phone));
  };
  add("Pro 1", "pro");
  add("  Pro 3\t", "pro");  // taken once trimmed
  add("Pro 5", "basic");    // taken whatever its plan
  add("Basic 1", "basic");
  const Plan plan = checkoutPlan();
  // Two Pro phones: k starts at 3.
  EXPECT_EQ(defaultDeviceNames(facts, plan, 3), (std::vector<std::string>{"Pro 4", "Pro 6", "Pro 7"}));
  EXPECT_EQ(defaultDeviceName(facts, plan), "Pro 4");
  EXPECT_TRUE(defaultDeviceNames(facts, plan, 0).empty());
  EXPECT_EQ(defaultDeviceNames(FakeBillingFacts{}, plan, 2), (std::vector<std::string>{"Pro 1", "Pro 2"}));
}

}  // namespace
}  // namespace zelvo::models
