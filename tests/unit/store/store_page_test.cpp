/*
 * Checks the store page's rules in two parts. The first calls plain functions that sort regions,
 * word the reasons why a plan cannot be bought and decide badges and buttons. The second drives a
 * selection object, which holds the picked plan, term, offer, region and version. It stores
 * choices rather than results: what is in effect is worked out on request from the current lists,
 * so a stored choice can give nothing once the lists change.
 */
#include "core/store/store_page.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"

namespace zelvo::store {
namespace {

using models::BillingTerm;
using models::Plan;
using models::Region;
using models::SpecialOffer;

// No terms are set, so price texts fall back to the monthly 9.99 unless a test adds some, and
// there is one Android version.
Plan storePlan(std::string id, std::string name, bool popular = false) {
  Plan plan;
  plan.id = std::move(id);
  plan.name = std::move(name);
  plan.popular = popular;
  plan.monthlyPrice = 9.99;
  plan.androidVersions = {"Android 14"};
  return plan;
}

Region storeRegion(std::string code, bool available = true, std::vector<std::string> soldOutPlans = {}) {
  Region region;
  // The code is copied and not moved, because the name on the next line still needs it.
  region.code = code;
  region.name = "Region " + code;
  region.zone = "zone";
  region.available = available;
  region.plansSoldOut = std::move(soldOutPlans);
  return region;
}

std::vector<std::string> codesOf(const std::vector<Region>& regions) {
  std::vector<std::string> codes;
  for (const Region& region : regions) codes.push_back(region.code);
  return codes;
}

// Three groups in turn: regions that sell the plan (a, b), open ones that are sold out in general
// or for this plan (full, no-pro), and closed ones. Within a group the order of the list stays, so
// "shut" comes before "shut2" though it led the whole list.
TEST(StorePage, PillsGroupSellingThenAvailableThenClosedKeepingListOrder) {
  const Plan pro = storePlan("pro", "Pro");
  Region full = storeRegion("full");
  full.soldOut = true;
  const std::vector<Region> regions{storeRegion("shut", false), full, storeRegion("a"), storeRegion("no-pro", true, {"pro"}),
                                    storeRegion("b"), storeRegion("shut2", false)};
  EXPECT_EQ(codesOf(regionsInPillOrder(pro, regions)),
            (std::vector<std::string>{"a", "b", "full", "no-pro", "shut", "shut2"}));
}

// Closed regions do not count, so an empty list or closed regions alone do not mean out of stock.
// One open region that sells the plan is enough to make it false.
TEST(StorePage, OutOfStockEverywhereNeedsAnOpenRegion) {
  const Plan pro = storePlan("pro", "Pro");
  EXPECT_FALSE(outOfStockEverywhere(pro, {}));
  EXPECT_FALSE(outOfStockEverywhere(pro, {storeRegion("shut", false)}));
  EXPECT_TRUE(outOfStockEverywhere(pro, {storeRegion("shut", false), storeRegion("a", true, {"pro"})}));
  EXPECT_FALSE(outOfStockEverywhere(pro, {storeRegion("a", true, {"pro"}), storeRegion("b")}));
}

// A region's own message is preferred over the general sentence. The subline is worked out without
// the plan, so it rests on whether the region is open: "No servers yet" when closed, "Out of
// stock" otherwise.
TEST(StorePage, ReasonsAndSublinesOfRegionsThatCannotTakeThePlan) {
  const Plan pro = storePlan("pro", "Pro");
  Region soldOut = storeRegion("full");
  soldOut.soldOut = true;
  soldOut.soldOutMessage = "Back on Monday.";
  Region shutWithWords = storeRegion("shut", false);
  shutWithWords.unavailableMessage = "Opening in May";
  struct Case {
    Region region;
    std::string reason;
    std::string subline;
  } cases[] = {
      {storeRegion("a", true, {"pro"}), "Out of stock for the Pro plan right now", "Out of stock"},
      {soldOut, "Back on Monday", "Out of stock"},  // the final "." goes
      {shutWithWords, "Opening in May", "No servers yet"},
      {storeRegion("bare", false), "No servers available right now", "No servers yet"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regionReason(c.region, pro), c.reason) << c.region.code;
    EXPECT_EQ(regionPillSubline(c.region), c.subline) << c.region.code;
  }
}

TEST(StorePage, NoRegionsCardWithAndWithoutAPlan) {
  EXPECT_EQ(noRegionsText(std::nullopt).title, "Phone creation is temporarily unavailable");
  EXPECT_EQ(noRegionsText(std::nullopt).body,
            "No region has servers right now. Check back soon; new capacity appears here automatically.");
  const NoRegionsText pro = noRegionsText(storePlan("pro", "Pro"));
  EXPECT_EQ(pro.title, "Pro is out of stock right now");
  EXPECT_EQ(pro.body,
            "No region has room for a Pro at the moment. Another plan may be in stock, or check back soon; new "
            "capacity appears here automatically.");
}

TEST(StorePage, PingReadoutStatesAndTheGradeBoundary) {
  using Kind = PingText::Kind;
  // No entry yet and an entry still being measured both read as waiting; a finished one without a
  // value is a missing answer.
  EXPECT_EQ(pingText(std::nullopt, "Frankfurt"), (PingText{Kind::waiting, "…", ""}));
  EXPECT_EQ(pingText(models::RegionLatency{true, std::nullopt}, "Frankfurt").kind, Kind::waiting);
  EXPECT_EQ(pingText(models::RegionLatency{false, std::nullopt}, "Frankfurt"), (PingText{Kind::noAnswer, "No answer", ""}));
  // The shown text stays short, while the spoken one adds the place and the full unit.
  EXPECT_EQ(pingText(models::RegionLatency{false, 42}, "Frankfurt"),
            (PingText{Kind::measured, "42 ms", "Frankfurt, 42 milliseconds"}));
  // 60 ms still belongs to the best grade and 61 ms to the next, which also costs a bar.
  const models::RegionLatency sixty{false, 60};
  const models::RegionLatency sixtyOne{false, 61};
  EXPECT_EQ(sixty.quality(), models::ConnectionQuality(models::ConnectionQuality::excellent));
  EXPECT_EQ(sixtyOne.quality(), models::ConnectionQuality(models::ConnectionQuality::good));
  EXPECT_GT(sixty.bars(), sixtyOne.bars());
}

TEST(StorePage, BadgesPreferOutOfStockAndTheSpokenLabelSaysBoth) {
  Plan pro = storePlan("pro", "Pro", true);
  // A month term of 1999 cents takes the place of the monthly price of 9.99 in the label checked
  // below.
  pro.terms = {models::TermOffer{.id = "month", .days = 30, .priceCents = 1999}};
  EXPECT_EQ(tabBadgeOf(pro, false), TabBadge::popular);
  // A tab has room for one badge, so being out of stock hides "Popular"; the spoken label still
  // names both.
  EXPECT_EQ(tabBadgeOf(pro, true), TabBadge::outOfStock);
  EXPECT_EQ(tabBadgeOf(storePlan("basic", "Basic"), false), TabBadge::none);
  EXPECT_EQ(tabBadgeText(TabBadge::outOfStock), "Out of stock");
  EXPECT_EQ(tabBadgeText(TabBadge::popular), "Popular");
  EXPECT_EQ(planTabSpokenLabel(pro, true), "Pro, $19.99/mo, most popular, out of stock");
  // Without its own month price the list price from the monthly price stands.
  const Plan basic = storePlan("basic", "Basic");
  EXPECT_EQ(planTabSpokenLabel(basic, false),
            "Basic, " + std::string("$") + "9.99/mo");
}

// The blend is 1 minus the distance between position and tab, so half way between two tabs both
// get 0.5. It stops at 0: a distance of 2 would otherwise give -1.
TEST(StorePage, TabLabelBlendFollowsThePosition) {
  EXPECT_DOUBLE_EQ(tabLabelBlend(1.0, 1), 1.0);
  EXPECT_DOUBLE_EQ(tabLabelBlend(1.5, 1), 0.5);
  EXPECT_DOUBLE_EQ(tabLabelBlend(1.5, 2), 0.5);
  EXPECT_DOUBLE_EQ(tabLabelBlend(0.0, 2), 0.0);
}

TEST(StorePage, AvailabilitySentences) {
  const Plan pro = storePlan("pro", "Pro");
  Region full = storeRegion("eu");
  full.soldOut = true;
  full.soldOutMessage = "Full until Friday.";
  // Being out of stock everywhere is tested first, so the open region passed along does not change
  // the sentence.
  EXPECT_EQ(availabilitySentence(pro, true, storeRegion("eu"), false),
            "Pro is out of stock in every region right now. Another plan may be in stock, or check back soon.");
  EXPECT_EQ(availabilitySentence(pro, false, std::nullopt, false), "No server has room right now");
  // The region's reason follows its name, and loses its final full stop as it does on the card.
  EXPECT_EQ(availabilitySentence(pro, false, full, false), "Region eu: Full until Friday");
  EXPECT_EQ(availabilitySentence(pro, false, storeRegion("shut", false), false),
            "Region shut: No servers available right now");
  // There is nothing to explain when the region sells the plan.
  EXPECT_EQ(availabilitySentence(pro, false, storeRegion("eu"), true), std::nullopt);
}

// Out of stock everywhere wins over the rest and disables the button. A free offer and a paid one
// each have their own words, but a bonus offer keeps "Create phone" although it has a price.
// Without a region that sells, the words stay and only the enabled flag goes.
TEST(StorePage, StagedButtonPerOffer) {
  const Plan pro = storePlan("pro", "Pro");
  SpecialOffer paid{.id = "p", .priceCents = 199};
  SpecialOffer free{.id = "f", .priceCents = 0};
  SpecialOffer bonus{.bonusHours = 24, .id = "b", .priceCents = 199};
  struct Case {
    bool everywhere;
    std::optional<SpecialOffer> offer;
    bool sells;
    BuyButton expected;
  } cases[] = {
      {true, std::nullopt, false, {"Pro · Out of stock", false}},
      {false, std::nullopt, true, {"Create phone", true}},
      {false, std::nullopt, false, {"Create phone", false}},  // no region in effect
      {false, paid, true, {"Get this offer", true}},
      {false, free, true, {"Get free phone", true}},
      {false, bonus, true, {"Create phone", true}},
  };
  for (const Case& c : cases) EXPECT_EQ(stagedBuyButton(pro, c.everywhere, c.offer, c.sells), c.expected);
  EXPECT_EQ(unavailableSummaryFact(pro, false), "Choose a server with room for Pro.");
  EXPECT_EQ(unavailableSummaryButton(pro, false), "Create phone");
  EXPECT_EQ(unavailableSummaryButton(pro, true), "Pro · Out of stock");
}

// ---- The selection

struct StoreWorld {
  std::vector<Plan> plans;
  std::vector<Region> regions;
  std::vector<SpecialOffer> offers;
};

// The second plan is the starting choice. The index is limited by the number of plans passed in,
// and with no plans it is 0, so a caller must still check that the list is not empty before using
// it.
TEST(StoreSelectionModel, StartValuesAndTheClampedIndex) {
  StoreSelection selection;
  EXPECT_EQ(selection.planIndex(3), 1);
  EXPECT_EQ(selection.planIndex(1), 0);  // one plan: that plan
  EXPECT_EQ(selection.planIndex(0), 0);
  EXPECT_EQ(selection.term(), BillingTerm::month);
  EXPECT_FALSE(selection.chosenOfferId());
  EXPECT_FALSE(selection.chosenRegion());
}

// The term is kept if the new plan has it, else month is taken, else the first on the list. An
// empty list gives nothing to choose from and leaves the term alone. The offer belonged to the old
// plan and is dropped in all four cases.
TEST(StoreSelectionModel, PlanChangeKeepsOrReplacesTheTermAndClearsTheOffer) {
  const Plan basic = storePlan("basic", "Basic");
  const Plan dayOnly = storePlan("day", "Day");
  const std::vector<Region> regions{storeRegion("eu")};
  struct Case {
    BillingTerm chosen;
    std::vector<BillingTerm> newTerms;
    BillingTerm expected;
  } cases[] = {
      {BillingTerm::year, {BillingTerm::month, BillingTerm::year}, BillingTerm::year},  // kept
      {BillingTerm::year, {BillingTerm::week, BillingTerm::month}, BillingTerm::month},
      {BillingTerm::year, {BillingTerm::week, BillingTerm::day}, BillingTerm::week},  // the first
      {BillingTerm::year, {}, BillingTerm::year},
  };
  for (const Case& c : cases) {
    StoreSelection selection;
    selection.selectTerm(c.chosen);
    // Picked before the plan change, so that there is an offer to clear.
    selection.selectOffer(SpecialOffer{.id = "o1"});
    selection.selectPlan(0, dayOnly, regions, c.newTerms);
    EXPECT_EQ(selection.term(), c.expected);
    EXPECT_FALSE(selection.chosenOfferId());
    EXPECT_EQ(selection.planIndex(2), 0);
  }
}

TEST(StoreSelectionModel, RegionsOffersAndVersions) {
  const Plan pro = storePlan("pro", "Pro");
  Plan twoVersions = pro;
  twoVersions.androidVersions = {"Android 14", "Android 13"};
  SpecialOffer euOnly{.regions = std::vector<std::string>{"EU"}, .id = "eu-only"};
  SpecialOffer everywhere{.id = "any"};
  SpecialOffer appOnly{.appOnly = true, .id = "app"};
  const std::vector<SpecialOffer> offers{euOnly, everywhere, appOnly};
  // "us" is listed first but does not sell the plan, so taking the first region blindly would give
  // the wrong one.
  const std::vector<Region> regions{storeRegion("us", true, {"pro"}), storeRegion("eu"), storeRegion("ap")};

  StoreSelection selection;
  // No region chosen: the first that sells the plan.
  EXPECT_EQ(selection.regionFor(pro, regions)->code, "eu");
  // With no region that sells the plan there is no fallback to a sold-out one.
  EXPECT_FALSE(selection.regionFor(pro, {storeRegion("us", true, {"pro"})}));

  // An offer for some regions only, matched without regard to case; dropped by a region outside them.
  selection.selectOffer(euOnly);
  EXPECT_EQ(selection.offerFor(offers, selection.regionFor(pro, regions))->id, "eu-only");
  // "ap" is outside the offer's list, so the choice itself is erased and would not return with
  // "eu".
  selection.selectRegion(regions[2], pro, regions, offers);
  EXPECT_FALSE(selection.chosenOfferId());

  // An offer without a region list survives any region change, and passes without a region at all.
  selection.selectOffer(everywhere);
  selection.selectRegion(regions[1], pro, regions, offers);
  EXPECT_EQ(selection.offerFor(offers, selection.regionFor(pro, regions))->id, "any");
  EXPECT_EQ(selection.offerFor(offers, std::nullopt)->id, "any");

  // An app-only offer is never in effect, even when picked.
  selection.selectOffer(appOnly);
  EXPECT_FALSE(selection.offerFor(offers, selection.regionFor(pro, regions)));

  // A chosen region stays by code, sold out or not; gone from the list it gives none.
  selection.selectRegion(regions[0], pro, regions, offers);
  // The user's own pick is respected here even though "us" cannot sell this plan; the search for a
  // selling region is for when nothing is picked.
  EXPECT_EQ(selection.regionFor(pro, regions)->code, "us");
  EXPECT_FALSE(selection.regionFor(pro, {storeRegion("eu")}));
  // A sold-out answer clears it: the first selling region again.
  selection.soldOut();
  EXPECT_EQ(selection.regionFor(pro, regions)->code, "eu");

  // Versions: the chosen one when listed, else the plan's first; a single version is that one.
  EXPECT_EQ(selection.versionFor(twoVersions), "Android 14");
  selection.selectVersion("Android 13");
  EXPECT_EQ(selection.versionFor(twoVersions), "Android 13");
  // "Android 13" is still the picked version, but this plan does not list it, so its own version
  // is given.
  EXPECT_EQ(selection.versionFor(pro), "Android 14");
}

TEST(StoreSelectionModel, APlanChangeDropsAChosenRegionThatCannotSellIt) {
  const Plan basic = storePlan("basic", "Basic");
  const Plan pro = storePlan("pro", "Pro");
  const std::vector<Region> regions{storeRegion("eu"), storeRegion("us", true, {"pro"})};
  StoreSelection selection;
  // Picked under a plan that "us" sells, so the choice is valid until the plan changes.
  selection.selectRegion(regions[1], basic, regions, {});
  selection.selectPlan(1, pro, regions, {});
  EXPECT_FALSE(selection.chosenRegion());
  // With the choice gone, the first region that sells the new plan takes its place.
  EXPECT_EQ(selection.regionFor(pro, regions)->code, "eu");
  selection.selectRegion(regions[1], basic, regions, {});
  selection.selectPlan(0, basic, regions, {});
  EXPECT_EQ(selection.chosenRegion()->code, "us");  // still sells the new plan: kept
}

}  // namespace
}  // namespace zelvo::store
