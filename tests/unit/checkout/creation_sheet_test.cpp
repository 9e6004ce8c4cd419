/*
 * Pins the rules of the sheet that creates phones: how many may be ordered, how they are named,
 * the wording of the button and price lines, and when two sets of inputs make the same order. An
 * optional SpecialOffer steers much of this, through its price, bonus hours and limit per account.
 * The functions are called with plain values and share no state.
 */
#include "core/checkout/creation_sheet.h"

#include <gtest/gtest.h>

namespace zelvo::checkout {
namespace {

using models::BillingTerm;
using models::SpecialOffer;

TEST(CreationSheet, MaximumQuantityPerOffer) {
  struct Case {
    std::optional<SpecialOffer> offer;
    // An offer's limit can lower the maximum of 10 but not raise it: 3 gives 3, and 25 still gives
    // 10. A free offer allows one.
    int expected;
  } cases[] = {
      {std::nullopt, 10},
      {SpecialOffer{.id = "limited", .perAccountLimit = 3, .priceCents = 199}, 3},
      {SpecialOffer{.id = "wide", .perAccountLimit = 25, .priceCents = 199}, 10},
      {SpecialOffer{.id = "zero", .perAccountLimit = 0, .priceCents = 199}, 10},  // no limit
      {SpecialOffer{.id = "free", .priceCents = 0}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(creationMaxQuantity(c.offer), c.expected) << (c.offer ? c.offer->id : "none");
}

TEST(CreationSheet, NamesFromATypedNameOrTheDefaults) {
  // Used when the field is blank or still holds the default name. Numbering that name would give
  // "Pro 4 1", "Pro 4 2" instead of the next free-standing names.
  const std::vector<std::string> defaults{"Pro 4", "Pro 5", "Pro 6"};
  struct Case {
    std::string typed;
    int quantity;
    std::vector<std::string> expected;
  } cases[] = {
      {"  Lab ", 1, {"Lab"}},
      {"Lab", 3, {"Lab 1", "Lab 2", "Lab 3"}},
      {"", 3, defaults},
      {"   ", 3, defaults},
      {"Pro 4", 3, defaults},  // the default name left in the field
  };
  for (const Case& c : cases) EXPECT_EQ(creationNames(c.typed, "Pro 4", c.quantity, defaults), c.expected) << c.typed;
}

TEST(CreationSheet, NamesLineForFewAndForMany) {
  EXPECT_EQ(creationNamesLine({"Work 1", "Work 2"}), "Numbered in order: your 2 phones will be called Work 1 and Work 2.");
  EXPECT_EQ(creationNamesLine({"Lab 1", "Lab 2", "Lab 3"}),
            "Numbered in order: your 3 phones will be called Lab 1, Lab 2 and Lab 3.");
  // Ten is the largest quantity allowed without an offer; at that length only the first two names
  // and the last are spelled out.
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("Work " + std::to_string(i));
  EXPECT_EQ(creationNamesLine(ten),
            "Numbered in order: your 10 phones will be called Work 1, Work 2 and so on to Work 10.");
}

TEST(CreationSheet, ButtonLabelPerKindOfOffer) {
  EXPECT_EQ(creationButtonLabel(std::nullopt, 1, 999), "Create phone");
  EXPECT_EQ(creationButtonLabel(std::nullopt, 3, 2997), "Create 3 phones");
  // Bonus hours keep the ordinary "Create" wording although the offer has a price. Without them
  // the button states the total, 2 × 199 = 398.
  EXPECT_EQ(creationButtonLabel(SpecialOffer{.bonusHours = 24, .id = "b", .priceCents = 199}, 2, 398), "Create 2 phones");
  EXPECT_EQ(creationButtonLabel(SpecialOffer{.id = "p", .priceCents = 199}, 2, 398), "Buy for $3.98");
  EXPECT_EQ(creationButtonLabel(SpecialOffer{.id = "f", .priceCents = 0}, 1, 0), "Get free phone");
}

TEST(CreationSheet, RegionCardAndRenewalOffLines) {
  models::Plan pro;
  pro.id = "pro";
  pro.name = "Pro";
  models::Region region;
  region.code = "eu";
  region.name = "Frankfurt";
  region.available = true;
  region.plansSoldOut = {"pro"};
  EXPECT_EQ(creationRegionCard(region, pro),
            "Frankfurt: Out of stock for the Pro plan right now. Go back and choose another server.");
  // The plan is still sold out here, so this shows that a closed region is reported ahead of
  // missing stock.
  region.available = false;
  EXPECT_EQ(creationRegionCard(region, pro),
            "Frankfurt: No servers available right now. Go back and choose another server.");
  EXPECT_EQ(creationNoRenewalLine(std::nullopt, BillingTerm::month, 999), "$9.99 for 1 month, no renewal");
  // 48 hours and 24 bonus hours make 72, or 3 days. The offer's time replaces the month passed as
  // the term.
  EXPECT_EQ(creationNoRenewalLine(SpecialOffer{.bonusHours = 24, .id = "b", .hours = 48, .priceCents = 0},
                                  BillingTerm::month, 0),
            "Free for 3 days, no renewal");
  EXPECT_EQ(creationAmountLabel(1, 999), "Amount");
  EXPECT_EQ(creationAmountLabel(3, 999), "Amount · 3 × $9.99");
}

TEST(CreationSheet, EqualInputsAreTheSameOrder) {
  CreationInputs a;
  a.plan.id = "pro";
  a.region.code = "eu";
  a.region.name = "Old name";
  a.offer = SpecialOffer{.id = "o", .priceCents = 100};
  CreationInputs b = a;
  b.region.name = "Renamed";          // regions compare by code
  b.offer->priceCents = 50;           // offers by id
  EXPECT_TRUE(a.sameOrder(b));
  // b already differs from a in region name and offer price, which do not count, so the Android
  // version alone breaks the match.
  b.androidVersion = "Android 13";
  EXPECT_FALSE(a.sameOrder(b));
  // c and d each start again from a, so that each check rests on a single difference.
  CreationInputs c = a;
  c.term = BillingTerm::year;
  EXPECT_FALSE(a.sameOrder(c));
  CreationInputs d = a;
  d.offer.reset();
  EXPECT_FALSE(a.sameOrder(d));
}

}  // namespace
}  // namespace zelvo::checkout
