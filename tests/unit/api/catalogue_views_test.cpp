/*
 * Checks how offers, regions, plans and coupon previews are read from loosely typed JSON. Getters
 * try a preferred key first and then a second key or a default, and the tests pin that order. For
 * regions and plans the result is also passed on to the model conversion, which normalises values
 * further and drops incomplete entries.
 */
#include "core/api/dto/catalogue_views.h"

#include <gtest/gtest.h>

#include "core/models/catalogue_from_views.h"

namespace zelvo::api {
namespace {

TEST(ApiOffer, HoursFromHoursDaysOrItsId) {
  // Hours win if they are a number above zero, then days times 24, then the end of the id.
  // {"hours": 0, "days": 2} gives 48 and "bundle_3d" gives 72. The id needs an underscore, digits
  // and a lower-case "h" or "d" at its very end. Hours given as text are skipped, so "x_2h"
  // decides and gives 2.
  const std::pair<const char*, std::int64_t> cases[] = {
      {R"({"hours": 0, "days": 2})", 48},
      {R"({"hours": 5.9})", 5},
      {R"({"id": "trial_36h"})", 36},
      {R"({"id": "bundle_3d"})", 72},
      {R"({"id": "trial_36H"})", 0},
      {R"({"id": "trial_3dx"})", 0},
      {R"({"id": "trial36h"})", 0},
      {R"({"hours": "12", "id": "x_2h"})", 2},
      {R"({})", 0},
  };
  for (const auto& [text, hours] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ApiOffer(Json::parse(text)).hours(), hours);
  }
}

TEST(ApiOffer, LooseReadings) {
  // Texts are trimmed, and blank ones count as missing. The two flags fall back in opposite
  // directions: claimable is true unless it is the boolean false, while auto-renewal given as text
  // is false.
  const ApiOffer offer(Json::parse(R"({
      "regions": ["  us ", "", 5, "EU"], "claimable": null, "auto_renew": "true", "list_price_cents": "900",
      "kind": "  bonus ", "tag": "   ", "renew_term": "", "renew_price_cents": 499})"));
  EXPECT_EQ(offer.regions(), (std::vector<std::string>{"us", "EU"}));
  EXPECT_TRUE(offer.claimable());
  EXPECT_FALSE(offer.autoRenew());
  EXPECT_EQ(offer.listPriceCents(), std::nullopt);
  EXPECT_EQ(offer.kind(), "bonus");
  EXPECT_EQ(offer.tag(), std::nullopt);
  EXPECT_EQ(offer.renewTerm(), std::nullopt);
  EXPECT_EQ(offer.renewPriceCents(), 499);

  // An empty list reads as no list at all, so callers see a single "not given" case.
  EXPECT_EQ(ApiOffer(Json::parse(R"({"regions": []})")).regions(), std::nullopt);
  EXPECT_TRUE(ApiOffer(Json::parse(R"({"claimable": "false"})")).claimable());
  const ApiOffer appOnly(Json::parse(R"({"claimable": false, "reason": "app_only"})"));
  EXPECT_FALSE(appOnly.claimable());
  EXPECT_TRUE(appOnly.isAppOnly());
}

TEST(ApiOffer, ListFromAnAnswer) {
  // Offers are read from the "offers" key only, not from a bare array. An entry needs a non-empty
  // id and a plan key, but the plan may be empty: "b" has no plan and is dropped, while "c" has an
  // empty one and stays.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"([{"id": "a", "plan": "x"}])", {}},
      {R"({"items": []})", {}},
      {R"({"offers": [{"id": "", "plan": "x"}, {"id": "b"}, {"id": "c", "plan": ""}, 7, {"id": "d", "plan": "p"}]})",
       {"c", "d"}},
  };
  for (const auto& [text, ids] : cases) {
    SCOPED_TRACE(text);
    std::vector<std::string> read;
    for (const ApiOffer& offer : ApiOffer::listFrom(Json::parse(text))) read.push_back(offer.id());
    EXPECT_EQ(read, ids);
  }
}

TEST(ApiRegion, DefaultsAndSecondKeys) {
  const ApiRegion bare(Json::parse(R"({"code": "US"})"));
  EXPECT_EQ(bare.name(), "US");
  EXPECT_EQ(bare.zone(), "");
  EXPECT_TRUE(bare.available());
  EXPECT_FALSE(bare.soldOut());
  EXPECT_TRUE(bare.plansSoldOut().empty());
  EXPECT_EQ(bare.probeUrl(), std::nullopt);

  // A null in the first key passes the question on to the second, so "active" decides the
  // availability. A false in the first key is an answer and wins over "out_of_stock".
  const ApiRegion pairs(Json::parse(R"({"code": "EU", "available": null, "active": false, "sold_out": false,
      "out_of_stock": true, "plans_sold_out": null, "plans_out_of_stock": ["pro", "", 3], "probe_url": ""})"));
  EXPECT_FALSE(pairs.available());
  EXPECT_FALSE(pairs.soldOut());
  EXPECT_EQ(pairs.plansSoldOut(), std::vector<std::string>{"pro"});
  EXPECT_EQ(pairs.probeUrl(), std::nullopt);
  EXPECT_TRUE(ApiRegion(Json::parse(R"({"code": "SG", "plans_sold_out": "pro"})")).plansSoldOut().empty());
  // The code has no default, unlike the name, which falls back to it.
  EXPECT_THROW(ApiRegion(Json::parse(R"({"name": "Nowhere"})")).code(), JsonTypeError);

  const models::Region region = models::regionFrom(pairs);
  EXPECT_EQ(region.code, "EU");
  EXPECT_FALSE(region.available);
  EXPECT_EQ(region.plansSoldOut, std::vector<std::string>{"pro"});
}

TEST(ApiPlan, TermPricesAndThePlanRecord) {
  const ApiTermPrice flat(Json::parse(R"({"term_id": "week", "price_cents": 349})"));
  EXPECT_EQ(flat.termId(), "week");
  EXPECT_EQ(flat.days(), 0);
  // Without a numeric list price the price itself is used, so a comparison of the two shows no
  // discount.
  EXPECT_EQ(flat.listPriceCents(), 349);
  // The id inside a "term" object comes before the flat "term_id".
  EXPECT_EQ(ApiTermPrice(Json::parse(R"({"term": {"id": "year"}, "term_id": "week"})")).termId(), "year");
  EXPECT_EQ(ApiTermPrice(Json::parse(R"({"price_cents": 5, "list_price_cents": "9"})")).listPriceCents(), 5);

  const ApiPlan plan(Json::parse(R"({"id": "cloud", "price_cents": 999, "stream_fps": 59.94, "popular": true,
      "android_versions": ["14", "android 15"],
      "terms": [{"term": {"id": "month", "days": 30}, "price_cents": 999, "display": "$9.99", "savings_pct": 0},
                {"term_id": "week", "price_cents": 349},
                {"term": {"id": "", "days": 7}, "price_cents": 349}]})"));
  EXPECT_EQ(plan.name(), "cloud");
  EXPECT_EQ(plan.streamFps(), 59);
  const models::Plan record = models::planFrom(plan);
  EXPECT_DOUBLE_EQ(record.monthlyPrice, 9.99);
  // The later version comes first although it is listed second. Only the bare "14" gets the
  // prefix; a text that already has one keeps its own spelling.
  EXPECT_EQ(record.androidVersions, (std::vector<std::string>{"android 15", "Android 14"}));
  ASSERT_EQ(record.terms.size(), 1u);  // entries without an id or a day count are left out
  EXPECT_EQ(record.terms[0].id, "month");
  EXPECT_EQ(record.terms[0].listPriceCents, 999);
}

TEST(ApiCouponPreview, Lifetime) {
  EXPECT_TRUE(ApiCouponPreview(Json::parse(R"({"duration": "lifetime"})")).isLifetime());
  EXPECT_FALSE(ApiCouponPreview(Json::parse(R"({"duration": "once"})")).isLifetime());
  EXPECT_FALSE(ApiCouponPreview(Json::parse(R"({})")).isLifetime());
}

}  // namespace
}  // namespace zelvo::api
