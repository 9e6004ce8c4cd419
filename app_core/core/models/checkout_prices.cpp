/*
 * Works out what an order costs, what the wallet leaves unpaid, and the sentences and default
 * names shown with it. The amount comes from orderCents, which shortfallCents reuses without a
 * coupon; the sentences take a term's price from the plan or the offer's own figures. Offers have
 * their own set of texts, built up from offerPrice and offerRenewsAt into offerRenewalLine.
 * Nothing is stored here: wallet, phones and supported terms are read from BillingFacts on each
 * call.
 */
#include "core/models/checkout_prices.h"

#include <algorithm>
#include <set>

#include "core/models/billing_facts.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::models {

std::int64_t orderCents(const Plan& plan, BillingTerm term, const std::optional<api::ApiCouponPreview>& preview,
                        const std::optional<SpecialOffer>& offer) {
  // An offer wins even when a coupon preview is also given, so the two never combine.
  if (offer) return offer->priceCents;
  if (preview) return preview->totalCents();
  return term.priceCentsIn(plan);
}

std::int64_t shortfallCents(const BillingFacts& facts, const Plan& plan, BillingTerm term,
                            const std::optional<SpecialOffer>& offer) {
  const std::int64_t order = orderCents(plan, term, std::nullopt, offer);
  const std::optional<std::int64_t> balance = facts.balanceCents();
  // A balance of 0 or below is ignored, so a negative one can't raise the shortfall above the
  // order itself.
  const bool counts = facts.walletOffered() && balance && *balance >= 1;
  // With an order of 999, a balance of 400 leaves 599 to pay; a balance of 1500 covers 999 and
  // leaves 0.
  const std::int64_t covered = counts ? std::min(*balance, order) : 0;
  return std::max<std::int64_t>(order - covered, 0);
}

std::vector<BillingTerm> termsOf(const BillingFacts& facts, const Plan& plan) {
  if (plan.terms.empty()) return facts.supportedTerms();
  std::vector<BillingTerm> terms;
  terms.reserve(plan.terms.size());
  // Entries map one to one, so two unknown ids both become `month` and the result can hold the
  // same term twice.
  for (const TermOffer& offer : plan.terms) terms.push_back(BillingTerm::fromApiId(offer.id));
  return terms;
}

std::string renewalLine(const std::optional<api::ApiCouponPreview>& preview, const Plan& plan, BillingTerm term) {
  const std::string price = Fmt::priceCents(term.priceCentsIn(plan));
  const std::string unit(term.cadence());
  if (preview) {
    if (preview->isLifetime()) return "Today, and every " + unit + " after";
    return "Today, then " + price + " every " + unit;
  }
  // Reached only without a coupon preview, whose wording takes precedence for short terms as well.
  // The short-term sentence leaves out any saving.
  if (term.days() < 30) return "Short-term rate: " + price + " every " + unit;
  std::string line =
      term == BillingTerm::month ? "Renews monthly at " + price : "Renews every " + unit + " at " + price;
  if (const std::int64_t saving = term.savingsIn(plan); saving >= 1) {
    line += " · Save " + std::to_string(saving) + "%";
  }
  return line;
}

std::string _offerRenewPrice(const Plan& plan, const SpecialOffer& offer, BillingTerm term) {
  // A renewal price of 0 cents counts as the offer's own price; only an absent one falls back to
  // the plan.
  return Fmt::priceCents(offer.renewPriceCents.value_or(term.priceCentsIn(plan)));
}

std::optional<std::string> offerRenewsAt(const Plan& plan, const SpecialOffer& offer,
                                         const std::vector<BillingTerm>& terms) {
  const std::optional<BillingTerm> term = offer.renewsInto(terms);
  if (!term) return std::nullopt;
  const std::string price = _offerRenewPrice(plan, offer, *term);
  if (term->days() == 1) return price + " per day";
  return price + " for " + std::string(term->label());
}

std::string offerPrice(const SpecialOffer& offer) {
  return offer.priceCents > 0 ? Fmt::priceCents(offer.priceCents) : "Free";
}

std::string offerRenewalLine(const Plan& plan, const SpecialOffer& offer, const std::vector<BillingTerm>& terms) {
  // The bonus comes with each renewal here, so one recurring price says it all and `terms` isn't
  // consulted.
  if (offer.bonusHours > 0 && offer.bonusOnRenewals) {
    return offerPrice(offer) + " every " + offer.firstLength() + " while the offer runs";
  }
  std::string line = offerPrice(offer) + " for " + offer.firstLength();
  if (std::optional<std::string> then = offerRenewsAt(plan, offer, terms)) line += ", then " + *then;
  return line;
}

std::string offerOrderLength(const SpecialOffer& offer) {
  if (offer.bonusHours <= 0) return offer.length();
  return offer.length() + " +" + offer.bonusLength();
}

std::vector<std::string> defaultDeviceNames(const BillingFacts& facts, const Plan& plan, int count) {
  std::set<std::string, std::less<>> taken;
  // Numbering starts one past the phones already on this plan: with three of them the first
  // candidate ends in 4.
  std::int64_t k = 1;
  for (const CloudPhone& phone : facts.phones()) {
    // Names of phones on other plans block a candidate too, and trimming makes "Pro 4 " block "Pro
    // 4".
    taken.emplace(trimWhitespace(phone.name));
    if (phone.plan.id == plan.id) ++k;
  }
  std::vector<std::string> names;
  // `k` grows on each pass, so the new names differ from one another without being added to
  // `taken`. If "Pro 4" is taken, a count of 2 gives "Pro 5" and "Pro 6"; a count of 0 or less
  // gives an empty list.
  while (std::ssize(names) < count) {
    std::string candidate = plan.name + " " + std::to_string(k++);
    if (!taken.contains(candidate)) names.push_back(std::move(candidate));
  }
  return names;
}

std::string defaultDeviceName(const BillingFacts& facts, const Plan& plan) {
  return defaultDeviceNames(facts, plan, 1).front();
}

}  // namespace zelvo::models
