/*
 * Checks the catalogue's data and rules: the built-in plans and regions, the reading of a plan
 * from the service's JSON, which special offers are shown, and which latency figures are kept.
 * Offers pass through two steps, offersToShow() for the whole list and then offersOn() for one
 * plan at one moment. The fallback catalogue also serves as sample data for the latency test.
 */
#include "core/state/catalogue.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"
#include "core/models/catalogue_from_views.h"

namespace zelvo {
namespace {

using Json = nlohmann::json;

TEST(FallbackCatalogue, FourPlansWithTheirSpecsAndPrices) {
  struct Row {
    const char* id;
    const char* name;
    std::int64_t vcpu, ramGb, storageGb;
    std::int64_t monthlyCents;
    bool popular;
    std::vector<std::string> android;
    std::int64_t fps;
  };
  const std::vector<std::string> both{"Android 15", "Android 14"};
  const Row rows[] = {
      {"lite", "Lite", 2, 2, 16, 599, false, {"Android 14"}, 30},
      {"cloud", "Cloud", 3, 4, 32, 999, true, both, 30},
      {"pro", "Pro", 6, 8, 64, 1799, false, both, 30},
      {"gaming", "Gaming", 8, 12, 128, 3199, false, both, 60},
  };
  const std::vector<models::Plan>& plans = fallbackCatalogue().plans;
  // Stops here on a different count, since the loop indexes rows by the position of the plan.
  ASSERT_EQ(plans.size(), std::size(rows));
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const Row& row = rows[i];
    const models::Plan& plan = plans[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(plan.id, row.id);
    EXPECT_EQ(plan.name, row.name);
    EXPECT_EQ(plan.vcpu, row.vcpu);
    EXPECT_EQ(plan.ramGb, row.ramGb);
    EXPECT_EQ(plan.storageGb, row.storageGb);
    // Prices are compared in whole cents, so 599 means 5.99 and no rounding enters the comparison.
    EXPECT_EQ(plan.monthlyCents(), row.monthlyCents);
    EXPECT_EQ(plan.popular, row.popular);
    EXPECT_EQ(plan.androidVersions, row.android);
    EXPECT_EQ(plan.streamFps, row.fps);
    EXPECT_TRUE(plan.terms.empty());
  }
}

TEST(FallbackCatalogue, OnlyTheUsRegionTakesOrders) {
  const std::vector<models::Region>& regions = fallbackCatalogue().regions;
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].code, "US");
  EXPECT_EQ(regions[0].name, "USA");
  EXPECT_EQ(regions[0].zone, "US-EAST");
  EXPECT_TRUE(regions[0].available);
  EXPECT_EQ(regions[0].probeUrl, "demo");
  EXPECT_EQ(regions[0].unavailableMessage, std::nullopt);
  const std::pair<const char*, const char*> closed[] = {{"EU", "Europe"}, {"SG", "Singapore"}};
  for (std::size_t i = 0; i < std::size(closed); ++i) {
    // The first region is the open one checked above, so the closed ones start one place later.
    const models::Region& region = regions[i + 1];
    SCOPED_TRACE(closed[i].first);
    EXPECT_EQ(region.code, closed[i].first);
    EXPECT_EQ(region.name, closed[i].second);
    EXPECT_FALSE(region.available);
    // Closed is not the same as sold out: the region has its own message for being unavailable,
    // and the sold-out fields stay unset.
    EXPECT_FALSE(region.soldOut);
    EXPECT_EQ(region.soldOutMessage, std::nullopt);
    EXPECT_EQ(region.probeUrl, std::nullopt);
    EXPECT_EQ(region.unavailableMessage, "Servers aren't available in this region right now.");
  }
}

TEST(PlanFrom, VersionsReversedAndLabelledTermsWithoutIdOrDaysSkipped) {
  // Of the three terms one survives. The first has an id but no days, the last has 7 days but an
  // empty id, and the middle one carries both in its nested term.
  const models::Plan plan = models::planFrom(api::ApiPlan(Json::parse(R"({
      "id": "pro", "price_cents": 1799, "android_versions": ["14", "Android 15"],
      "terms": [{"term_id": "month", "price_cents": 1799},
                {"term": {"id": "year", "days": 365}, "price_cents": 14999, "on_sale": true},
                {"term": {"days": 7}, "term_id": "", "price_cents": 499}]})")));
  // With no name in the JSON the id takes its place.
  EXPECT_EQ(plan.name, "pro");
  // The bare 14 gains the "Android" label and "Android 15" isn't labelled twice; the list is then
  // in reverse of the order sent.
  EXPECT_EQ(plan.androidVersions, (std::vector<std::string>{"Android 15", "Android 14"}));
  ASSERT_EQ(plan.terms.size(), 1u);
  EXPECT_EQ(plan.terms[0].id, "year");
  EXPECT_EQ(plan.terms[0].days, 365);
  EXPECT_EQ(plan.terms[0].listPriceCents, 14999);
  EXPECT_TRUE(plan.terms[0].onSale);
}

std::vector<api::ApiOffer> offerViews(const Json& list) {
  std::vector<api::ApiOffer> views;
  for (const Json& offer : list) views.emplace_back(offer);
  return views;
}

TEST(SpecialOffers, ShownOffersAndThoseOfAPlan) {
  const auto views = offerViews(Json::parse(R"([
      {"id": "trial_24h", "plan": "pro", "hours": 24, "price_cents": 0},
      {"id": "week_7d", "plan": "pro", "hours": 168, "price_cents": 299, "per_account_limit": "2"},
      {"id": "short", "plan": "pro", "hours": 0, "price_cents": 99},
      {"id": "ended_48h", "plan": "pro", "hours": 48, "price_cents": 99, "ends_at": "2026-04-01T00:00:00Z"},
      {"id": "lite_24h", "plan": "lite", "hours": 24, "price_cents": 99},
      {"id": "refused_12h", "plan": "pro", "hours": 12, "price_cents": 99}])"));
  auto ids = [](const std::vector<models::SpecialOffer>& offers) {
    std::vector<std::string> out;
    for (const auto& offer : offers) out.push_back(offer.id);
    return out;
  };
  const std::set<std::string> refused{"refused_12h"};
  // Two offers fall out here: short, for its zero hours, and refused_12h, through the refused set.
  // ended_48h is still listed, because this step is given no current time.
  const auto shown = offersToShow(views, false, refused);
  EXPECT_EQ(ids(shown), (std::vector<std::string>{"trial_24h", "week_7d", "ended_48h", "lite_24h"}));
  // The limit was sent as the text "2", which reads as no limit given rather than being converted.
  EXPECT_EQ(shown[1].perAccountLimit, std::nullopt);
  // With the flag set, the free trial disappears and the paid offers keep their order.
  EXPECT_EQ(ids(offersToShow(views, true, refused)), (std::vector<std::string>{"week_7d", "ended_48h", "lite_24h"}));

  models::Plan pro;
  pro.id = "pro";
  const Instant now = *api::parseInstant("2026-05-01T12:00:00Z");
  // The end date counts now, so ended_48h goes, and lite_24h goes because it belongs to another
  // plan.
  EXPECT_EQ(ids(offersOn(shown, pro, now)), (std::vector<std::string>{"trial_24h", "week_7d"}));
}

TEST(RegionLatency, OnlyAvailableRegionsKeepTheirFigures) {
  std::map<std::string, models::RegionLatency> latency{{"US", {false, 40}}, {"EU", {false, 90}}, {"SG", {true, {}}}};
  std::vector<models::Region> regions = fallbackCatalogue().regions;
  // Opens the EU, which the fallback keeps closed, so two of the three figures should survive and
  // SG's should go.
  regions[1].available = true;
  keepLatencyOfAvailable(latency, regions);
  // Checked before the lookups below, since operator[] on a map would add a missing entry.
  EXPECT_EQ(latency.size(), 2u);
  EXPECT_EQ(latency["US"].ms, 40);
  EXPECT_EQ(latency["EU"].ms, 90);
}

}  // namespace
}  // namespace zelvo
