#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/catalogue_views.h"
#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/special_offer.h"

namespace zelvo::models {

class BillingFacts;

// The prices and sentences every checkout shares. Money in whole cents; texts through Fmt::priceCents.

// One phone of an order: the offer's price, else the coupon's total, else the term's price in the plan.
std::int64_t orderCents(const Plan& plan, BillingTerm term, const std::optional<api::ApiCouponPreview>& preview,
                        const std::optional<SpecialOffer>& offer);
// What the wallet lacks for one phone (no coupon), never below 0. An unread, missing or empty wallet covers nothing.
std::int64_t shortfallCents(const BillingFacts& facts, const Plan& plan, BillingTerm term,
                            const std::optional<SpecialOffer>& offer);
// The plan's terms in the service's order (an unknown id reads as a month); the supported terms without any.
std::vector<BillingTerm> termsOf(const BillingFacts& facts, const Plan& plan);

// The renewal sentence of an order without an offer: "Renews monthly at $9.99 · Save 10%".
std::string renewalLine(const std::optional<api::ApiCouponPreview>& preview, const Plan& plan, BillingTerm term);
// "$1.99 for 3 days, then $4.99 for 1 week"; "$1.99 every 3 days while the offer runs" when the bonus renews too.
std::string offerRenewalLine(const Plan& plan, const SpecialOffer& offer, const std::vector<BillingTerm>& terms);
// What the offer renews into: "$0.99 per day", "$4.99 for 1 week"; none when it renews into none of `terms`.
std::optional<std::string> offerRenewsAt(const Plan& plan, const SpecialOffer& offer,
                                         const std::vector<BillingTerm>& terms);
// The offer's renewal price for `term`: its own renew price when it has one, else the term's price in the plan.
std::string _offerRenewPrice(const Plan& plan, const SpecialOffer& offer, BillingTerm term);
// "$1.99", or "Free" at 0 cents or less.
std::string offerPrice(const SpecialOffer& offer);
// "2 days", or with bonus hours "3 days +1 day".
std::string offerOrderLength(const SpecialOffer& offer);

// `count` names for new phones of the plan ("Pro 4", "Pro 5"), none of them a name already in the list.
std::vector<std::string> defaultDeviceNames(const BillingFacts& facts, const Plan& plan, int count);
std::string defaultDeviceName(const BillingFacts& facts, const Plan& plan);

}  // namespace zelvo::models
