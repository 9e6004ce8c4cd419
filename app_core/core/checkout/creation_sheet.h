#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"

namespace zelvo::checkout {

// The rules of the new-phone checkout, apart from its widgets. Money in whole cents.

// What the store hands the checkout; a change of any of it is a new order.
struct CreationInputs {
  models::Plan plan;
  models::BillingTerm term = models::BillingTerm::month;
  models::Region region;
  std::optional<models::SpecialOffer> offer;
  std::optional<std::string> androidVersion;  // the one chosen in the store

  // Offers compare by id, regions by code.
  bool sameOrder(const CreationInputs& other) const;
};

// 10 phones at most; fewer under an offer's per-account limit (1 for a free offer).
int creationMaxQuantity(const std::optional<models::SpecialOffer>& offer);
// The price of one phone: the offer's, else the term's price in the plan in whole cents.
std::int64_t creationUnitCents(const models::Plan& plan, models::BillingTerm term,
                               const std::optional<models::SpecialOffer>& offer);
// The names of the phones to make: a typed name (not the default) as it is for one phone, numbered for several;
// otherwise `defaults`.
std::vector<std::string> creationNames(const std::string& typed, const std::string& defaultName, int quantity,
                                       const std::vector<std::string>& defaults);
// "Numbered in order: your 3 phones will be called Lab 1, Lab 2 and Lab 3."
std::string creationNamesLine(const std::vector<std::string>& names);
// "Create phone", "Create 3 phones", "Buy for $1.99" or "Get free phone".
std::string creationButtonLabel(const std::optional<models::SpecialOffer>& offer, int quantity,
                                std::int64_t totalCents);
// The card's sentence when the region cannot sell the plan.
std::string creationRegionCard(const models::Region& region, const models::Plan& plan);
// The renewal line with auto-renew off.
std::string creationNoRenewalLine(const std::optional<models::SpecialOffer>& offer, models::BillingTerm term,
                                  std::int64_t totalCents);
// "Amount" or "Amount · 3 × $9.99".
std::string creationAmountLabel(int quantity, std::int64_t unitCents);

}  // namespace zelvo::checkout
