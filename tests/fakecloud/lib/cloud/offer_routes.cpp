// The account's special offers.
#include "cloud/offer_routes.h"

#include <map>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {

using Json = nlohmann::json;

namespace {

// Kept beside each double rather than in it; a double's list is seeded afresh when its routes are installed.
std::map<const FakeCloud*, Json>& offerLists() {
  static std::map<const FakeCloud*, Json> lists;
  return lists;
}

}  // namespace

// Built anew on each call because "ends_at" is worked out from the current time: 60 * 3600 seconds
// puts the limited offer's end sixty hours ahead.
Json seededOffers() {
  return Json::array({
      {{"id", "trial_3d"}, {"plan", "pro"}, {"kind", "new_user"}, {"hours", 72}, {"price_cents", 0},
       {"renew_term", "month"}, {"claimable", true}},
      {{"id", "bonus_week"}, {"plan", "pro"}, {"kind", "bonus"}, {"hours", 168}, {"bonus_hours", 72},
       {"bonus_on_renewals", true}, {"price_cents", 499}, {"claimable", true}},
      {{"id", "flash_2d"}, {"plan", "pro"}, {"kind", "limited"}, {"tag", "48-hour deal"}, {"hours", 48},
       {"price_cents", 199}, {"per_account_limit", 2}, {"ends_at", isoFromNow(60 * 3600)}, {"claimable", true}},
      {{"id", "app_day"}, {"plan", "pro"}, {"kind", "new_user"}, {"tag", "App trial"}, {"hours", 24},
       {"price_cents", 0}, {"claimable", false}, {"reason", "app_only"}},
      {{"id", "spring_month"}, {"plan", "basic"}, {"kind", "promo"}, {"tag", "Spring sale"}, {"hours", 720},
       {"price_cents", 699}, {"list_price_cents", 999}, {"renew_term", "month"}, {"claimable", true}},
      {{"id", "us_week"}, {"plan", "basic"}, {"kind", "promo"}, {"tag", "US launch"}, {"hours", 168},
       {"price_cents", 299}, {"regions", {"us-east"}}, {"note", "New servers in US East"}, {"claimable", true}},
  });
}

// The first entry that matches both id and plan decides, so a known offer asked for under another
// plan falls through to the 409 at the end.
OfferOrder offerOrder(const Json& offers, const std::string& offerId, const std::string& plan) {
  OfferOrder order;
  if (offers.is_array()) {
    for (const Json& offer : offers) {
      if (!offer.is_object() || offer.value("id", "") != offerId || offer.value("plan", "") != plan) continue;
      if (offer.value("reason", "") == "app_only") {
        order.refusal = Answer::error(403, "free_trial_app_only", "This trial can only be claimed in the app.");
        return order;
      }
      order.priceCents = offer.value("price_cents", std::int64_t{0});
      // Bonus hours are added to the paid ones: "bonus_week" gives 168 + 72 = 240 hours, while an
      // offer without a bonus keeps its own.
      order.hours = offer.value("hours", std::int64_t{0}) + offer.value("bonus_hours", std::int64_t{0});
      return order;
    }
  }
  order.refusal = Answer::error(409, "offer_not_available", "This offer is no longer available.");
  return order;
}

// A double without a list yet gets a null entry, which offerOrder treats as holding no offers. Map
// nodes do not move, so the reference stays good when other doubles are added.
Json& offersOf(FakeCloud& cloud) { return offerLists()[&cloud]; }

void installOfferRoutes(FakeCloud& cloud) {
  // Assigned even when an entry exists: a later double can get the address of one that is gone,
  // and would otherwise inherit its edited list.
  offersOf(cloud) = seededOffers();
  // The list is read at request time, so a test's edit shows in the next answer.
  cloud.route("GET", "/v1/billing/offers", signedIn(cloud, [&cloud](const Request&, const std::string&) {
                return Answer::json({{"offers", offersOf(cloud)}});
              }));
}

}  // namespace zelvo::fakecloud
