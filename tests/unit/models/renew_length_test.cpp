#include "core/models/renew_length.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"
#include "unit/models/fake_billing_facts.h"

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;
using test::FakeBillingFacts;

// A month on sale below its list price, a quarter "on sale" at its list price, a year priced below a list price
// without being on sale: only the month shows a list price.
Plan lengthsPlan() {
  return {.id = "pro",
          .name = "Pro",
          .monthlyPrice = 9.99,
          .terms = {{.id = "week", .days = 7, .priceCents = 399, .listPriceCents = 399},
                    {.id = "month", .days = 30, .priceCents = 999, .listPriceCents = 1299, .onSale = true},
                    {.id = "quarter", .days = 90, .priceCents = 2699, .listPriceCents = 2699, .onSale = true},
                    {.id = "year", .days = 365, .priceCents = 8999, .listPriceCents = 9999}}};
}

CloudPhone lengthsPhone() {
  CloudPhone phone;
  phone.id = "ph_1";
  phone.plan = lengthsPlan();
  phone.term = BillingTerm::threeMonths;
  phone.status = DeviceStatus::online;
  return phone;
}

TEST(RenewLength, OfEachRuleInTurn) {
  const FakeBillingFacts facts;
  const std::vector<RenewOption> options{{BillingTerm::year, 366, 9990, std::nullopt},
                                         {BillingTerm::month, 30, 899, 999}};
  const std::vector<RenewLength> fromOptions{{BillingTerm::year, 366, 9990, std::nullopt},
                                             {BillingTerm::month, 30, 899, 999}};
  const SharedFrom lender{};

  CloudPhone sharedWithOptions = lengthsPhone();
  sharedWithOptions.sharedFrom = lender;
  sharedWithOptions.status = DeviceStatus::expired;
  sharedWithOptions.renewOptions = options;

  CloudPhone shared = lengthsPhone();
  shared.sharedFrom = lender;
  shared.renewOptions = std::vector<RenewOption>{};  // an empty list is as good as none

  CloudPhone expired = lengthsPhone();
  expired.status = DeviceStatus::expired;
  CloudPhone expiredAtItsRenewalPrice = expired;
  expiredAtItsRenewalPrice.renewalCents = 1234;

  const struct {
    const char* name;
    CloudPhone phone;
    std::vector<RenewLength> lengths;
  } cases[] = {
      {"the service's options, in its order, for any phone", sharedWithOptions, fromOptions},
      {"shared with the user and no options", shared, {}},
      {"expired: its own term at the term's price", expired, {{BillingTerm::threeMonths, 90, 2699, std::nullopt}}},
      {"expired: its own term at its renewal price",
       expiredAtItsRenewalPrice,
       {{BillingTerm::threeMonths, 90, 1234, std::nullopt}}},
      {"running: the plan's terms, a list price only on a sale below it",
       lengthsPhone(),
       {{BillingTerm::week, 7, 399, std::nullopt},
        {BillingTerm::month, 30, 999, 1299},
        {BillingTerm::threeMonths, 90, 2699, std::nullopt},
        {BillingTerm::year, 365, 8999, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenewLength::of(facts, c.phone), c.lengths);
  }

  // A plan with no terms of its own offers the supported terms at their list prices.
  CloudPhone bare = lengthsPhone();
  bare.plan = Plan{.id = "lite", .name = "Lite", .monthlyPrice = 10};
  FakeBillingFacts supported;
  supported.supported = {BillingTerm::month, BillingTerm::week};
  const std::vector<RenewLength> lengths = RenewLength::of(supported, bare);
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_EQ(lengths[0].term, BillingTerm::month);
  EXPECT_EQ(lengths[0].priceCents, BillingTerm(BillingTerm::month).priceCentsFor(bare.plan));
  EXPECT_EQ(lengths[1].term, BillingTerm::week);
  EXPECT_EQ(lengths[1].days, 7);
}

TEST(RenewLength, PriceText) {
  EXPECT_EQ((RenewLength{.priceCents = 2699}).price(), "$26.99");
  EXPECT_EQ((RenewLength{.priceCents = 0}).price(), "$0.00");
}

TEST(RunsTo, FromNowWhenExpiredElseFromTheEndOfPaidTime) {
  const Instant now = Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 7)) + 15h;
  const RenewLength week{.term = BillingTerm::week, .days = 7};
  CloudPhone phone = lengthsPhone();
  phone.renews = now + 36h;
  EXPECT_EQ(runsTo(phone, week, now), now + 36h + 7 * 24h);
  phone.status = DeviceStatus::expired;
  phone.renews = now - 20 * 24h;
  EXPECT_EQ(runsTo(phone, week, now), now + 7 * 24h);
}

}  // namespace
}  // namespace zelvo::models
