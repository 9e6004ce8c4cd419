/*
 * Checks how refund, upgrade and renewal quotes turn into records, labels and sums. Apart from the
 * two label tests, the cases parse a JSON literal, wrap it in an Api type and hand it to a from
 * function, in some cases together with what the phone or the catalogue already knows. Values the
 * JSON leaves out are then expected to come from that second source or from a default. The tests
 * share no state, so they can run in any order.
 */
#include "core/models/renewal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/api/dto/instant_text.h"

namespace zelvo::models {
namespace {

using api::Json;

TEST(RefundItem, DayLabels) {
  struct Case {
    double days;
    const char* down;
    const char* up;
  };
  const Case cases[] = {
      {0.4, "less than a day", "1 day"}, {0, "less than a day", "less than a day"},
      {2.6, "2 days", "3 days"},         {1.2, "1 day", "2 days"},
      {1, "1 day", "1 day"},             {-3, "less than a day", "less than a day"},
  };
  for (const Case& c : cases) {
    // The expectations below serve every row, so the trace is what tells which row failed.
    SCOPED_TRACE(c.days);
    EXPECT_EQ(RefundItem::daysLabel(c.days), c.down);
    EXPECT_EQ(RefundItem::daysLabel(c.days, true), c.up);
  }
}

// Rounding up starts only at one full day: 1.01 becomes "2 days", yet 0.99 stays "less than a
// day". This differs from RefundItem::daysLabel with rounding up, where 0.4 already reads "1 day".
TEST(UpgradeQuote, RemainingDaysLabel) {
  const std::pair<double, const char*> cases[] = {
      {0.99, "less than a day"}, {1.0, "1 day"}, {1.01, "2 days"}, {0, "less than a day"}, {29.5, "30 days"}};
  for (const auto& [days, label] : cases) {
    SCOPED_TRACE(days);
    EXPECT_EQ((UpgradeQuote{.remainingDays = days}).remainingDaysLabel(), label);
  }
}

TEST(RefundItem, UsedDaysWithinThePurchase) {
  const std::tuple<const char*, double> cases[] = {
      {R"({"purchased_days": 30})", 0},
      {R"({"purchased_days": 30, "remaining_days": 12.5})", 17.5},
      {R"({"purchased_days": 30, "remaining_days": 40})", 0},
      {R"({"days": 30, "remaining_days": -5})", 30},
  };
  for (const auto& [text, used] : cases) {
    SCOPED_TRACE(text);
    EXPECT_DOUBLE_EQ(RefundItem::from(api::ApiRefundItem(Json::parse(text)), BillingTerm::month).usedDays(), used);
  }
}

// Auto-renewal is reported as being turned off only if the service says false outright and the
// phone is renewing now. A missing value and null both mean no change, so they must stay distinct
// from false.
TEST(RefundQuote, AutoRenewAfterRefundHasThreeStates) {
  struct Case {
    const char* quote;
    bool phoneRenews;
    bool turnsOff;
  };
  const Case cases[] = {
      {R"({})", true, false},  // the service said nothing: nothing changes
      {R"({"auto_renew_after_refund": null})", true, false},
      {R"({"auto_renew_after_refund": true})", true, false},
      {R"({"auto_renew_after_refund": false})", true, true},
      {R"({"auto_renew_after_refund": false})", false, false},  // already off
  };
  for (const Case& c : cases) {
    // Two rows carry the same JSON text, so the phone's state is added to tell them apart.
    SCOPED_TRACE(std::string(c.quote) + (c.phoneRenews ? " renewing" : " not renewing"));
    const RefundQuote quote =
        RefundQuote::from(api::ApiRefundQuote(Json::parse(c.quote)), PhoneBilling{.autoRenew = c.phoneRenews});
    EXPECT_EQ(quote.turnsOffAutoRenew, c.turnsOff);
  }
  // Text in place of the boolean throws; it is neither read as false nor treated as if the service
  // had said nothing.
  EXPECT_THROW(api::ApiRefundQuote(Json::parse(R"({"auto_renew_after_refund": "false"})")).autoRenewAfterRefund(),
               api::JsonTypeError);
}

TEST(RefundQuote, SumsAndFallbacksFromThePhone) {
  const Instant renews = *api::parseInstant("2027-01-10T00:00:00Z");
  const PhoneBilling phone{.term = BillingTerm::week, .autoRenew = true, .renews = renews};
  // With no current item, the total equals the unused part: 500 + 700 = 1200 cents. The second
  // entry names no term and takes the phone's.
  const RefundQuote unusedOnly = RefundQuote::from(api::ApiRefundQuote(Json::parse(R"({
      "unused": [{"term": "year", "refund_cents": 500, "starts_on": "2027-01-10T00:00:00Z"}, {"refund_cents": 700}],
      "unused_days_not_refundable": 9, "held_days": 4, "refundable": false, "reason": "Held"})")),
                                                 phone);
  EXPECT_EQ(unusedOnly.current, std::nullopt);
  EXPECT_TRUE(unusedOnly.hasUnused());
  EXPECT_EQ(unusedOnly.unusedRefundCents(), 1200);
  EXPECT_EQ(unusedOnly.totalRefundCents(), 1200);
  EXPECT_EQ(unusedOnly.unused[0].term, BillingTerm::year);
  EXPECT_EQ(unusedOnly.unused[0].startsOn, renews);
  EXPECT_EQ(unusedOnly.unused[1].term, BillingTerm::week);  // the phone's own term
  // The JSON sends no ends_on_if_unused_refunded; the expected end is the phone's renewal, which
  // is also where the first unused period starts.
  EXPECT_EQ(unusedOnly.endsOn, renews);
  EXPECT_FALSE(unusedOnly.refundable);
  EXPECT_EQ(unusedOnly.reason, "Held");
  EXPECT_EQ(unusedOnly.heldDays, 4);

  // Here the current item joins the sum: 300 + 500 + 700 = 1500 cents. Its remaining days are not
  // sent and count as the full 30 purchased, an end date in the JSON replaces the phone's renewal,
  // and a quote that does not mention refundable counts as refundable.
  const RefundQuote withCurrent = RefundQuote::from(api::ApiRefundQuote(Json::parse(R"({
      "current": {"refund_cents": 300, "purchased_days": 30}, "unused": [{"refund_cents": 500}, {"refund_cents": 700}],
      "ends_on_if_unused_refunded": "2026-12-20T00:00:00Z"})")),
                                                  phone);
  EXPECT_EQ(withCurrent.totalRefundCents(), 1500);
  EXPECT_EQ(withCurrent.current->remainingDays, 30);
  EXPECT_EQ(withCurrent.endsOn, api::parseInstant("2026-12-20T00:00:00Z"));
  EXPECT_TRUE(withCurrent.refundable);
}

TEST(RenewOption, OnlyTheTermsOwnIds) {
  struct Case {
    const char* option;
    std::optional<RenewOption> record;
  };
  // The term may arrive as text, as an object with an id, or as term_id. An empty term object
  // still hides term_id, so that row yields no option, and ids match by exact case. Zero or
  // missing days take the term's own length, 7 for a week and 30 for a month, while a sent 91 is
  // kept. A list price survives only as a number that differs from the price.
  const Case cases[] = {
      {R"({"term": "week", "days": 0, "price_cents": 349})",
       RenewOption{.term = BillingTerm::week, .days = 7, .priceCents = 349}},
      {R"({"term": {"id": "quarter"}, "days": 91, "price_cents": 2800, "list_price_cents": 2997})",
       RenewOption{.term = BillingTerm::threeMonths, .days = 91, .priceCents = 2800, .listPriceCents = 2997}},
      {R"({"term_id": "month", "price_cents": 999, "list_price_cents": 999})",
       RenewOption{.term = BillingTerm::month, .days = 30, .priceCents = 999}},  // a list price equal to the price
      {R"({"term": "month", "price_cents": 999, "list_price_cents": "1200"})",
       RenewOption{.term = BillingTerm::month, .days = 30, .priceCents = 999}},
      {R"({"term": "Month", "price_cents": 999})", std::nullopt},
      {R"({"term": "fortnight"})", std::nullopt},
      {R"({"term": {}, "term_id": "week"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(RenewOption::from(api::ApiRenewOption(Json::parse(c.option))), c.record);
  }
}

TEST(UpgradeQuote, OptionsTakeTheCataloguePlan) {
  const std::vector<Plan> catalogue{Plan{.id = "pro", .name = "Pro", .vcpu = 6}};
  const PhoneBilling phone{.term = BillingTerm::year, .renews = *api::parseInstant("2027-02-01T00:00:00Z")};
  // The first option's id is in the catalogue, so the catalogue's plan replaces the sent one,
  // including its name. The second is unknown there and is built from the JSON: the id doubles as
  // the name, 4999 cents become 49.99, and the versions gain a uniform prefix and run newest
  // first. The third has no plan at all but is kept, with an empty plan id.
  const UpgradeQuote quote = UpgradeQuote::from(api::ApiUpgradeQuote(Json::parse(R"({
      "remaining_days": 12.5, "upgradable": false,
      "options": [{"plan": {"id": "pro", "name": "Other"}, "due_cents": 450},
                  {"plan": {"id": "max", "price_cents": 4999, "android_versions": ["14", "Android 15"]}},
                  {"leftover_cents": 20}]})")),
                                                catalogue, phone);
  EXPECT_EQ(quote.term, BillingTerm::year);
  EXPECT_EQ(quote.periodEnd, phone.renews);
  EXPECT_DOUBLE_EQ(quote.remainingDays, 12.5);
  EXPECT_FALSE(quote.upgradable);
  ASSERT_EQ(quote.options.size(), 3u);
  EXPECT_EQ(quote.options[0].plan, catalogue[0]);
  EXPECT_EQ(quote.options[0].dueCents, 450);
  EXPECT_EQ(quote.options[1].plan.name, "max");
  EXPECT_DOUBLE_EQ(quote.options[1].plan.monthlyPrice, 49.99);
  EXPECT_EQ(quote.options[1].plan.androidVersions, (std::vector<std::string>{"Android 15", "Android 14"}));
  EXPECT_EQ(quote.options[2].plan.id, "");
  EXPECT_EQ(quote.options[2].leftoverCents, 20);

  // A term in the quote wins over the phone's yearly one, and an empty catalogue is accepted.
  EXPECT_EQ(UpgradeQuote::from(api::ApiUpgradeQuote(Json::parse(R"({"term": "quarter"})")), {}, phone).term,
            BillingTerm::threeMonths);
}

}  // namespace
}  // namespace zelvo::models
