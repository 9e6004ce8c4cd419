/*
 * Checks how a billing term is priced, named and matched to what the service offers. A term has
 * two price sources: the list price derived from the plan's monthly price (priceFor, savingsFor)
 * and the offer quoted in the plan's terms (priceIn, savingsIn, displayIn), which falls back to
 * the list price when no offer matches. Plans come from planAt(), whose empty default for the
 * terms leaves just the first source. The last tests cover the discount of a single offer and the
 * small helpers of Plan.
 */
#include "core/models/billing_term.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

Plan planAt(double monthly, std::vector<TermOffer> terms = {}) {
  return Plan{.id = "cloud", .name = "Cloud", .monthlyPrice = monthly, .terms = std::move(terms)};
}

TEST(BillingTerm, ListPricesInWholeCents) {
  struct Case {
    double monthly;
    BillingTerm term;
    std::int64_t cents;
  };
  // Every expected price ends in 49 or 99 cents, and 49 is the floor: a monthly price of 0 still
  // gives 49 for a day, a month or a year.
  const Case cases[] = {
      {9.99, BillingTerm::month, 999},     {9.99, BillingTerm::year, 9699},
      {9.99, BillingTerm::day, 99},        {9.99, BillingTerm::threeDays, 199},
      {9.99, BillingTerm::week, 349},      {9.99, BillingTerm::twoWeeks, 599},
      // Never above the undiscounted share of the monthly price, brought down to .49 or .99.
      {0.10, BillingTerm::month, 49},      {0, BillingTerm::month, 49},
      {0, BillingTerm::year, 49},          {0, BillingTerm::day, 49},
      {0.10, BillingTerm::day, 49},        {17.99, BillingTerm::sixMonths, 9499},
      {5.99, BillingTerm::threeMonths, 1699},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term.logName() + " at " + std::to_string(c.monthly));
    EXPECT_EQ(c.term.priceCentsFor(planAt(c.monthly)), c.cents);
    EXPECT_DOUBLE_EQ(c.term.priceFor(planAt(c.monthly)), static_cast<double>(c.cents) / 100);
  }
}

TEST(BillingTerm, SavingsAgainstTheMonthlyShare) {
  // 96.99 for the year is about a fifth below twelve months at 9.99.
  EXPECT_EQ(BillingTerm(BillingTerm::year).savingsFor(planAt(9.99)), 20);
  EXPECT_EQ(BillingTerm(BillingTerm::month).savingsFor(planAt(9.99)), 0);
  // A day costs 99 cents against a share of about 33, and the negative saving is reported as 0.
  EXPECT_EQ(BillingTerm(BillingTerm::day).savingsFor(planAt(9.99)), 0);  // dearer per day than the month
  // A monthly price of 0 leaves no share to compare with, so the saving is 0 although the list
  // price is 49 cents.
  EXPECT_EQ(BillingTerm(BillingTerm::year).savingsFor(planAt(0)), 0);
}

TEST(BillingTerm, ReadsServiceIds) {
  // Ids are matched case-sensitively, and whatever is missing, empty or unknown reads as a month.
  const std::pair<std::optional<std::string_view>, BillingTerm> cases[] = {
      {"day", BillingTerm::day},           {"3days", BillingTerm::threeDays},
      {"week", BillingTerm::week},         {"2weeks", BillingTerm::twoWeeks},
      {"month", BillingTerm::month},       {"quarter", BillingTerm::threeMonths},
      {"halfyear", BillingTerm::sixMonths}, {"year", BillingTerm::year},
      {"Quarter", BillingTerm::month},     {"", BillingTerm::month},
      {std::nullopt, BillingTerm::month},  {"fortnight", BillingTerm::month},
  };
  for (const auto& [id, term] : cases) {
    SCOPED_TRACE(std::string(id.value_or("<none>")));
    EXPECT_EQ(BillingTerm::fromApiId(id), term);
  }
  EXPECT_EQ(BillingTerm(BillingTerm::twoMonths).apiId(), std::nullopt);
  // exactly() reports an unknown id as empty, for callers that must not mistake it for a month.
  EXPECT_EQ(BillingTerm::exactly("Quarter"), std::nullopt);
  EXPECT_EQ(BillingTerm::exactly("quarter"), BillingTerm::threeMonths);
  // Ids must survive the round trip. Terms without one, such as twoMonths, are skipped.
  for (BillingTerm term : BillingTerm::all()) {
    if (auto id = term.apiId()) {
      EXPECT_EQ(BillingTerm::fromApiId(*id), term);
    }
  }
}

TEST(BillingTerm, QuotedOfferWinsOverTheListPrice) {
  // The first offer is found by its id. The second has an id no term uses, so only its 30 days can
  // tie it to the month.
  const TermOffer byId{.id = "week", .days = 7, .priceCents = 250, .display = "", .savingsPct = 0};
  const TermOffer byLength{.id = "30d", .days = 30, .priceCents = 800, .display = "$8 a month", .savingsPct = 12};
  const Plan plan = planAt(9.99, {byId, byLength});

  const BillingTerm week = BillingTerm::week;
  EXPECT_EQ(week.offerIn(plan), byId);
  EXPECT_DOUBLE_EQ(week.priceIn(plan), 2.5);
  EXPECT_EQ(week.savingsIn(plan), 0);  // the service's 0 stands
  EXPECT_EQ(week.displayIn(plan), "$2.50");  // an empty display falls back to the price

  const BillingTerm month = BillingTerm::month;
  EXPECT_EQ(month.offerIn(plan), byLength);  // no "month" id: the offer of the same length
  EXPECT_EQ(month.savingsIn(plan), 12);
  EXPECT_EQ(month.displayIn(plan), "$8 a month");

  // Neither id nor length matches a year, so price, display and saving all come from the list
  // price of 9699 cents.
  const BillingTerm year = BillingTerm::year;
  EXPECT_EQ(year.offerIn(plan), std::nullopt);
  EXPECT_EQ(year.priceCentsIn(plan), 9699);
  EXPECT_EQ(year.displayIn(plan), "$96.99");
  EXPECT_EQ(year.savingsIn(plan), 20);
}

TEST(BillingTerm, DiscountOfATermOffer) {
  struct Case {
    bool onSale;
    std::int64_t list;
    std::int64_t price;
    std::int64_t pct;
  };
  // 667 of 1000 is 33.3 % off, cut to 33. Off sale, with a list price of 0 or with a price above
  // the list, the discount is 0 and never negative.
  const Case cases[] = {{true, 1000, 667, 33}, {false, 1000, 667, 0}, {true, 1000, 1000, 0},
                        {true, 0, 100, 0},     {true, 1000, 1200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.list) + " → " + std::to_string(c.price));
    EXPECT_EQ((TermOffer{.priceCents = c.price, .listPriceCents = c.list, .onSale = c.onSale}).discountPct(), c.pct);
  }
}

TEST(Plan, SpecLineAndOfferById) {
  // Two offers share the id "week". Only the second sets days, so a result of 0 days proves the
  // first was taken.
  const Plan plan{
      .id = "pro", .vcpu = 6, .ramGb = 8, .storageGb = 64, .terms = {{.id = "week"}, {.id = "week", .days = 9}}};
  EXPECT_EQ(plan.specLine(), "6 vCPU · 8 GB RAM · 64 GB");
  EXPECT_EQ(plan.offer("week")->days, 0);  // the first match
  EXPECT_EQ(plan.offer(std::nullopt), std::nullopt);

  // named() builds a plan from an id alone, capitalised as its name. It has no monthly price, so a
  // month costs the 49 cent floor.
  EXPECT_EQ(Plan::named("lite").name, "Lite");
  EXPECT_EQ(Plan::named("").name, "Plan");
  EXPECT_EQ(Plan::named("lite").androidVersions, (std::vector<std::string>{"Android 15", "Android 14"}));
  EXPECT_EQ(BillingTerm(BillingTerm::month).priceCentsFor(Plan::named("lite")), 49);
}

}  // namespace
}  // namespace zelvo::models
