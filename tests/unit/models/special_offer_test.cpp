/*
 * Tests the arithmetic and rules of a promotional offer: its length in words, the quantity limit,
 * the term it renews into, the regions it is sold in and the saving in percent. Offers are built
 * directly with designated initialisers, so fields not named keep their defaults.
 */
#include "core/models/special_offer.h"

#include <gtest/gtest.h>

namespace zelvo::models {
namespace {

TEST(SpecialOffer, LengthsInWords) {
  // Days are used only for a positive multiple of 24; 25, 0 and -24 stay in hours.
  const std::pair<std::int64_t, const char*> cases[] = {
      {48, "2 days"}, {24, "1 day"}, {25, "25 hours"}, {1, "1 hour"}, {0, "0 hours"}, {-24, "-24 hours"}};
  for (const auto& [hours, words] : cases) {
    SCOPED_TRACE(hours);
    EXPECT_EQ(SpecialOffer::inWords(hours), words);
  }
  const SpecialOffer offer{.bonusHours = 24, .hours = 48};
  EXPECT_EQ(offer.length(), "2 days");
  EXPECT_EQ(offer.bonusLength(), "1 day");
  // The first period includes the bonus: 48 + 24 = 72 hours, so 3 days.
  EXPECT_EQ(offer.firstLength(), "3 days");
}

TEST(SpecialOffer, QuantityRenewalRegionsAndSaving) {
  EXPECT_EQ((SpecialOffer{.perAccountLimit = 5, .priceCents = 0}).maxQuantity(), 1);  // free: once
  // A limit of zero means the same as no limit set.
  EXPECT_EQ((SpecialOffer{.perAccountLimit = 0, .priceCents = 100}).maxQuantity(), std::nullopt);
  EXPECT_EQ((SpecialOffer{.perAccountLimit = 3, .priceCents = 100}).maxQuantity(), 3);
  EXPECT_EQ((SpecialOffer{.priceCents = 100}).maxQuantity(), std::nullopt);

  const std::vector<BillingTerm> terms{BillingTerm::day, BillingTerm::threeDays, BillingTerm::month};
  // Hours round up to whole days and must then match one of the given terms: 72 is three days, 5
  // counts as one. An explicit renewTerm skips this, even if the list lacks it.
  EXPECT_EQ((SpecialOffer{.hours = 72}).renewsInto(terms), BillingTerm::threeDays);
  EXPECT_EQ((SpecialOffer{.hours = 25}).renewsInto(terms), std::nullopt);  // two days: no such term
  EXPECT_EQ((SpecialOffer{.hours = 5}).renewsInto(terms), BillingTerm::day);
  EXPECT_EQ((SpecialOffer{.hours = 72, .renewTerm = BillingTerm::year}).renewsInto(terms), BillingTerm::year);

  // Region codes compare without regard to case. An unknown region is let through, as is any
  // region when the offer lists none.
  const SpecialOffer limited{.regions = std::vector<std::string>{"us", "EU"}};
  EXPECT_TRUE(limited.availableIn("US"));
  EXPECT_TRUE(limited.availableIn("eu"));
  EXPECT_FALSE(limited.availableIn("SG"));
  EXPECT_TRUE(limited.availableIn(std::nullopt));
  EXPECT_TRUE(SpecialOffer{}.availableIn("SG"));

  // 333 of 1000 cents is 33.3 percent, shown as 33. Without a list price, or with one below the
  // price, the saving is 0 rather than negative.
  EXPECT_EQ((SpecialOffer{.listPriceCents = 1000, .priceCents = 667}).savingPct(), 33);
  EXPECT_EQ((SpecialOffer{.priceCents = 667}).savingPct(), 0);
  EXPECT_EQ((SpecialOffer{.listPriceCents = 500, .priceCents = 667}).savingPct(), 0);
}

}  // namespace
}  // namespace zelvo::models
