/*
 * Checks the small text pieces for choosing a renewal length: the per-day price, the badge on a
 * length, its spoken label, the lead of the run-to line and the button label. Two builders make an
 * own phone and a shared one with the same plan, so a different badge can only come from the
 * sharing or the current term. A RenewLength carries the price, while the saving and the sale
 * label come from the matching term in the phone's plan.
 */
#include "core/checkout/renew_pieces.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"

namespace zelvo::checkout {
namespace {

using models::BillingTerm;
using models::CloudPhone;
using models::RenewLength;

// A plan whose month saves 10 %, whose quarter is on sale under a label and whose year is on sale without one.
CloudPhone ownPhone(BillingTerm term = BillingTerm::week) {
  CloudPhone phone;
  phone.id = "p1";
  phone.name = "Pixel";
  phone.status = models::DeviceStatus::online;
  phone.term = term;
  // Week and month have a list price equal to their price, so they are not on sale. The quarter
  // and the year are listed above their price.
  phone.plan = {.id = "pro",
                .name = "Pro",
                .monthlyPrice = 19.99,
                .terms = {{.id = "week", .days = 7, .priceCents = 599, .listPriceCents = 599},
                          {.id = "month", .days = 30, .priceCents = 1999, .savingsPct = 10, .listPriceCents = 1999},
                          {.id = "quarter", .days = 90, .priceCents = 4499, .savingsPct = 25, .listPriceCents = 5999,
                           .onSale = true, .saleLabel = "Spring deal"},
                          {.id = "year", .days = 365, .priceCents = 1500, .listPriceCents = 2000, .onSale = true}}};
  return phone;
}

// Builds on ownPhone, so sharedFrom is the sole difference between the two and their plans and
// prices cannot drift apart.
CloudPhone sharedPhone(BillingTerm term = BillingTerm::week) {
  CloudPhone phone = ownPhone(term);
  phone.sharedFrom = models::SharedFrom{.id = "s1", .owner = "o@example.com"};
  return phone;
}

// 1999 / 30 is 66.63 cents and 599 / 7 is 85.57, both rounded up to the nearest cent. The zero-day
// row guards the division: it has to give the whole price.
TEST(RenewPieces, PerDayToTheCentAndAZeroDayLengthCountsAsOne) {
  EXPECT_EQ((RenewLength{.term = BillingTerm::month, .days = 30, .priceCents = 1999}).perDay(), "$0.67/day");
  EXPECT_EQ((RenewLength{.term = BillingTerm::month, .days = 0, .priceCents = 1999}).perDay(), "$19.99/day");
  EXPECT_EQ((RenewLength{.term = BillingTerm::week, .days = 7, .priceCents = 599}).perDay(), "$0.86/day");
}

// The current term wins over a sale, and a sale wins over a saving. A saving appears just on an
// own phone, while a sale also shows on a shared one. Without a label the sale is worked out from
// the prices: (2000 - 1500) / 2000 gives "25% off".
TEST(RenewPieces, TheBadgeRulesInOrder) {
  const RenewLength week{.term = BillingTerm::week, .days = 7, .priceCents = 599};
  const RenewLength month{.term = BillingTerm::month, .days = 30, .priceCents = 1999};
  const RenewLength quarterOnSale{.term = BillingTerm::threeMonths, .days = 90, .priceCents = 4499,
                                  .listPriceCents = 5999};
  const RenewLength yearOnSale{.term = BillingTerm::year, .days = 365, .priceCents = 1500, .listPriceCents = 2000};
  using Tone = LengthBadge::Tone;
  const struct {
    const char* name;
    CloudPhone phone;
    RenewLength length;
    std::optional<LengthBadge> badge;
  } cases[] = {
      {"the own phone's term", ownPhone(), week, LengthBadge{"your term", Tone::muted}},
      {"a shared phone's term", sharedPhone(), week, LengthBadge{"owner's term", Tone::muted}},
      {"the current term even on sale", ownPhone(BillingTerm::year), yearOnSale, LengthBadge{"your term", Tone::muted}},
      {"a saving on an own phone", ownPhone(), month, LengthBadge{"Save 10%", Tone::online}},
      {"no saving on a shared phone", sharedPhone(), month, std::nullopt},
      {"no saving, no badge", ownPhone(BillingTerm::month), week, std::nullopt},
      {"on sale with a label", ownPhone(), quarterOnSale, LengthBadge{"Spring deal", Tone::online}},
      {"on sale without a label", sharedPhone(), yearOnSale, LengthBadge{"25% off", Tone::online}},
      {"a list price not above the price is no sale", ownPhone(),
       RenewLength{.term = BillingTerm::month, .days = 30, .priceCents = 1999, .listPriceCents = 1999},
       LengthBadge{"Save 10%", Tone::online}},
  };
  for (const auto& c : cases) EXPECT_EQ(lengthBadge(c.phone, c.length), c.badge) << c.name;
}

TEST(RenewPieces, SpokenLabelsAndRunToLeads) {
  const RenewLength yearOnSale{.term = BillingTerm::year, .days = 365, .priceCents = 1500, .listPriceCents = 2000};
  // The badge and the old price are optional parts at the end. The week below has neither, so its
  // label stops after the per-day price.
  EXPECT_EQ(lengthSpokenLabel(yearOnSale, LengthBadge{"25% off"}), "1 year, $15.00, $0.04/day, 25% off, was $20.00");
  const RenewLength week{.term = BillingTerm::week, .days = 7, .priceCents = 599};
  EXPECT_EQ(lengthSpokenLabel(week, std::nullopt), "1 week, $5.99, $0.86/day");

  // Expiry is decided before sharing: both expired phones get the same lead, and the owner matters
  // only while the phone still runs.
  CloudPhone expired = ownPhone();
  expired.status = models::DeviceStatus::expired;
  EXPECT_EQ(runsLead(expired), "Starts now, runs to ");
  CloudPhone expiredShared = sharedPhone();
  expiredShared.status = models::DeviceStatus::expired;
  EXPECT_EQ(runsLead(expiredShared), "Starts now, runs to ");
  EXPECT_EQ(runsLead(ownPhone()), "Runs to ");
  EXPECT_EQ(runsLead(sharedPhone()), "Phone runs to ");
  EXPECT_EQ(renewButtonLabel(true), "Checking prices…");
  EXPECT_EQ(renewButtonLabel(false), "Renew");
}

}  // namespace
}  // namespace zelvo::checkout
