#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "cloud/http_types.h"

namespace zelvo::fakecloud {

class FakeCloud;

// The special offers every account is shown (`GET /v1/billing/offers`), one of each kind the Store reads: on "pro"
// a free new-user trial (renewing into the month), a bonus bundle whose bonus comes with renewals, a limited
// offer with an end and a per-account limit, and a free day only the mobile app may claim ("app_only"); on
// "basic" a month below its list price and a week offered in "us-east" only.
nlohmann::json seededOffers();

// The offers `cloud` lists to every signed-in account: `seededOffers()` from the start; tests replace or edit them
// (`offersOf(cloud) = nlohmann::json::array()` for none).
nlohmann::json& offersOf(FakeCloud& cloud);

// What buying a phone under `offerId` costs, or the refusal: an offer the list does not hold for the plan is
// "offer_not_available" (409), an app-only one "free_trial_app_only" (403).
struct OfferOrder {
  std::int64_t priceCents = 0;
  std::int64_t hours = 0;
  std::optional<Answer> refusal;
};
OfferOrder offerOrder(const nlohmann::json& offers, const std::string& offerId, const std::string& plan);

}  // namespace zelvo::fakecloud
