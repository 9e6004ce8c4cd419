/*
 * Decides what the store page says about a plan and which region, offer, term and version are in
 * effect. The free functions keep no state: they turn plans, regions and flags such as
 * `everywhere` and `sells`, worked out by the caller, into words. StoreSelection stores the raw
 * choices and resolves them against the lists passed in. An offer can depend on the region, so
 * regionFor has to run before offerFor.
 */
#include "core/store/store_page.h"

#include <algorithm>
#include <cmath>

#include "core/util/fmt.h"

namespace zelvo::store {

using models::Plan;
using models::Region;
using models::SpecialOffer;

namespace {

constexpr const char* kNoServersNow = "No servers available right now";

}  // namespace

bool outOfStockEverywhere(const Plan& plan, const std::vector<Region>& regions) {
  // Closed regions are skipped, so an empty list, or one with every region closed, gives false
  // rather than sold out.
  bool anyAvailable = false;
  for (const Region& region : regions) {
    if (!region.available) continue;
    anyAvailable = true;
    if (region.sells(plan)) return false;
  }
  return anyAvailable;
}

std::vector<Region> regionsInPillOrder(const Plan& plan, const std::vector<Region>& regions) {
  std::vector<Region> ordered;
  ordered.reserve(regions.size());
  // Three passes keep the list's order inside each group. Each region lands in one group as long
  // as sells() holds for available regions alone.
  for (const Region& region : regions)
    if (region.sells(plan)) ordered.push_back(region);
  for (const Region& region : regions)
    if (region.available && !region.sells(plan)) ordered.push_back(region);
  for (const Region& region : regions)
    if (!region.available) ordered.push_back(region);
  return ordered;
}

std::string regionReason(const Region& region, const Plan& plan) {
  if (region.available) return region.outOfStockText(plan);
  if (region.unavailableMessage && !region.unavailableMessage->empty()) return *region.unavailableMessage;
  return kNoServersNow;
}

std::string regionPillSubline(const Region& region) { return region.available ? "Out of stock" : "No servers yet"; }

NoRegionsText noRegionsText(const std::optional<Plan>& plan) {
  if (!plan) {
    return {"Phone creation is temporarily unavailable",
            "No region has servers right now. Check back soon; new capacity appears here automatically."};
  }
  return {plan->name + " is out of stock right now",
          "No region has room for a " + plan->name +
              " at the moment. Another plan may be in stock, or check back soon; new capacity appears here "
              "automatically."};
}

PingText pingText(const std::optional<models::RegionLatency>& latency, const std::string& regionName) {
  // A figure measured earlier stays on show while a new measurement runs; the ellipsis is for no
  // entry or a first measurement without a result.
  if (!latency || (latency->measuring && !latency->ms)) return {PingText::Kind::waiting, "…", ""};
  if (!latency->ms) return {PingText::Kind::noAnswer, "No answer", ""};
  const std::string ms = std::to_string(*latency->ms);
  return {PingText::Kind::measured, ms + " ms", regionName + ", " + ms + " milliseconds"};
}

TabBadge tabBadgeOf(const Plan& plan, bool outOfStock) {
  if (outOfStock) return TabBadge::outOfStock;
  return plan.popular ? TabBadge::popular : TabBadge::none;
}

std::string tabBadgeText(TabBadge badge) {
  switch (badge) {
    case TabBadge::popular: return "Popular";
    case TabBadge::outOfStock: return "Out of stock";
    case TabBadge::none: break;
  }
  return "";
}

std::string planTabSpokenLabel(const Plan& plan, bool outOfStock) {
  const std::optional<models::TermOffer> month = plan.offer("month");
  // A plan without a month offer is priced through BillingTerm instead, so the label still carries
  // a price.
  const std::int64_t cents = month ? month->priceCents : models::BillingTerm(models::BillingTerm::month).priceCentsFor(plan);
  std::string label = plan.name + ", " + Fmt::priceCents(cents) + "/mo";
  if (plan.popular) label += ", most popular";
  if (outOfStock) label += ", out of stock";
  return label;
}

// At position 1.25 tab 1 gets 0.75, tab 2 gets 0.25 and tab 0 is clamped to 0.
double tabLabelBlend(double position, int index) { return std::clamp(1.0 - std::abs(position - index), 0.0, 1.0); }

std::optional<std::string> availabilitySentence(const Plan& plan, bool everywhere, const std::optional<Region>& region,
                                                bool sells) {
  // Checked before the region, because regionFor also gives no region when nothing sells the plan,
  // and this sentence is the more exact one.
  if (everywhere) {
    return plan.name + " is out of stock in every region right now. Another plan may be in stock, or check back soon.";
  }
  if (!region) return std::string("No server has room right now");
  if (sells) return std::nullopt;
  return region->name + ": " + regionReason(*region, plan);
}

std::string unavailableSummaryFact(const Plan& plan, bool everywhere) {
  if (everywhere) {
    return plan.name + " is out of stock in every region right now. Another plan may be in stock, or check back soon.";
  }
  return "Choose a server with room for " + plan.name + ".";
}

std::string unavailableSummaryButton(const Plan& plan, bool everywhere) {
  return everywhere ? plan.name + " · Out of stock" : std::string("Create phone");
}

BuyButton stagedBuyButton(const Plan& plan, bool everywhere, const std::optional<SpecialOffer>& offer, bool sells) {
  if (everywhere) return {plan.name + " · Out of stock", false};
  std::string label = "Create phone";
  // An offer with bonus hours keeps the plain label; without them a price above 0 reads "Get this
  // offer", and anything else reads as free.
  if (offer && offer->bonusHours <= 0) label = offer->priceCents > 0 ? "Get this offer" : "Get free phone";
  return {label, sells};
}

// ---- StoreSelection

int StoreSelection::planIndex(std::size_t planCount) const {
  if (planCount == 0) return 0;
  // The stored index is left alone and clamped on reading: index 1 with a single plan gives 0, and
  // gives 1 again once the list has two.
  return std::clamp(index_, 0, static_cast<int>(planCount) - 1);
}

std::optional<Region> StoreSelection::regionFor(const Plan& plan, const std::vector<Region>& regions) const {
  // Without a pick the first region selling the plan is taken. A pick is looked up by its code, so
  // the list's current entry is returned, even if it does not sell the plan; a pick that left the
  // list gives nothing, not a substitute.
  if (!region_) {
    for (const Region& region : regions)
      if (region.sells(plan)) return region;
    return std::nullopt;
  }
  for (const Region& region : regions)
    if (region.code == region_->code) return region;
  return std::nullopt;
}

std::optional<SpecialOffer> StoreSelection::offerFor(const std::vector<SpecialOffer>& offers,
                                                     const std::optional<Region>& region) const {
  // The id stays stored when a check below fails, so the offer takes effect again if a later list
  // or region allows it.
  if (!offerId_) return std::nullopt;
  for (const SpecialOffer& offer : offers) {
    if (offer.id != *offerId_) continue;
    if (offer.appOnly) return std::nullopt;
    if (!offer.availableIn(region ? std::optional<std::string_view>(region->code) : std::nullopt)) return std::nullopt;
    return offer;
  }
  return std::nullopt;
}

std::string StoreSelection::versionFor(const Plan& plan) const {
  // A chosen version the plan lacks is passed over but kept, and counts again for a plan that has
  // it.
  if (version_ && std::find(plan.androidVersions.begin(), plan.androidVersions.end(), *version_) !=
                      plan.androidVersions.end()) {
    return *version_;
  }
  return plan.androidVersions.empty() ? std::string() : plan.androidVersions.front();
}

void StoreSelection::selectPlan(int index, const Plan& newPlan, const std::vector<Region>& regions,
                                const std::vector<models::BillingTerm>& newTerms) {
  index_ = index;
  offerId_.reset();
  // An empty term list leaves the term as it is. Otherwise a term the new plan lacks falls back to
  // month, or to the plan's first term when it has no month.
  if (!newTerms.empty() && std::find(newTerms.begin(), newTerms.end(), term_) == newTerms.end()) {
    const bool hasMonth = std::find(newTerms.begin(), newTerms.end(), models::BillingTerm::month) != newTerms.end();
    term_ = hasMonth ? models::BillingTerm(models::BillingTerm::month) : newTerms.front();
  }
  // The pick survives if its current entry sells the new plan; clearing it lets regionFor take the
  // first selling region again.
  if (region_) {
    const std::optional<Region> effective = regionFor(newPlan, regions);
    if (!effective || !effective->sells(newPlan)) region_.reset();
  }
}

void StoreSelection::selectRegion(const Region& region, const Plan& plan, const std::vector<Region>& regions,
                                  const std::vector<SpecialOffer>& offers) {
  // Must be read before region_ changes, since regionFor resolves the old pick. An offer that was
  // not in effect keeps its id, even if the new region does not have it.
  const std::optional<SpecialOffer> before = offerFor(offers, regionFor(plan, regions));
  region_ = region;
  if (before && !before->availableIn(region.code)) offerId_.reset();
}

void StoreSelection::selectTerm(models::BillingTerm term) {
  term_ = term;
  offerId_.reset();
}

// Nothing is checked here; offerFor decides on reading whether the offer holds.
void StoreSelection::selectOffer(const SpecialOffer& offer) { offerId_ = offer.id; }

void StoreSelection::selectVersion(std::string version) { version_ = std::move(version); }

void StoreSelection::soldOut() { region_.reset(); }

}  // namespace zelvo::store
