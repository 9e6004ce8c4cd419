#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"

namespace zelvo::store {

// The Store page's words and choices, apart from its widgets.

// True when some region takes orders and none of those sells the plan; false when no region takes orders at all.
bool outOfStockEverywhere(const models::Plan& plan, const std::vector<models::Region>& regions);

// The regions in the order the pills show them: those selling the plan, then the other available ones, then those
// taking no orders; the list's order kept within each group.
std::vector<models::Region> regionsInPillOrder(const models::Plan& plan, const std::vector<models::Region>& regions);

// Why a region cannot take the plan: its out-of-stock text, else its unavailable message or the default sentence.
std::string regionReason(const models::Region& region, const models::Plan& plan);
// The pill's second line for a region that cannot take the plan: "Out of stock" or "No servers yet".
std::string regionPillSubline(const models::Region& region);

// The card over the pills when no region sells the plan; without a plan no region takes orders at all.
struct NoRegionsText {
  std::string title;
  std::string body;
  bool operator==(const NoRegionsText&) const = default;
};
NoRegionsText noRegionsText(const std::optional<models::Plan>& plan);

// The latency readout: "…" while unmeasured, "No answer", or the bars with "<ms> ms".
struct PingText {
  enum class Kind { waiting, noAnswer, measured };
  Kind kind = Kind::waiting;
  std::string text;    // "…", "No answer" or "42 ms"
  std::string spoken;  // measured only: "Europe West, 42 milliseconds"
  bool operator==(const PingText&) const = default;
};
PingText pingText(const std::optional<models::RegionLatency>& latency, const std::string& regionName);

// A plan tab's badge: "Out of stock" wins over "Popular".
enum class TabBadge { none, popular, outOfStock };
TabBadge tabBadgeOf(const models::Plan& plan, bool outOfStock);
std::string tabBadgeText(TabBadge badge);
// "Pro, $19.99/mo, most popular, out of stock".
std::string planTabSpokenLabel(const models::Plan& plan, bool outOfStock);
// The label colour's blend toward the accent for tab `index` at the animated position.
double tabLabelBlend(double position, int index);

// The summary bar's warning line; none when the plan can be bought in the region shown.
std::optional<std::string> availabilitySentence(const models::Plan& plan, bool outOfStockEverywhere,
                                                const std::optional<models::Region>& region, bool sells);

// The one-page summary's fact line when the plan cannot be bought there.
std::string unavailableSummaryFact(const models::Plan& plan, bool outOfStockEverywhere);
// The disabled button under it: "Pro · Out of stock" or "Create phone".
std::string unavailableSummaryButton(const models::Plan& plan, bool outOfStockEverywhere);

// The staged layout's buy button.
struct BuyButton {
  std::string label;
  bool enabled = false;
  bool operator==(const BuyButton&) const = default;
};
BuyButton stagedBuyButton(const models::Plan& plan, bool outOfStockEverywhere,
                          const std::optional<models::SpecialOffer>& offer, bool sells);

// The page's choices and what follows from them over the current catalogue. The plan, region and offer lists are
// handed in at each call, so a refreshed list changes the effective region or offer at once.
class StoreSelection {
 public:
  struct Lists {
    const std::vector<models::Plan>& plans;
    const std::vector<models::Region>& regions;
    // The current plan's offers (not ended, shortest first).
    const std::vector<models::SpecialOffer>& offers;
    // The current plan's terms, in order.
    const std::vector<models::BillingTerm>& terms;
  };

  // Within the plan list; 0 for an empty list.
  int planIndex(std::size_t planCount) const;
  models::BillingTerm term() const { return term_; }
  const std::optional<std::string>& chosenOfferId() const { return offerId_; }
  const std::optional<models::Region>& chosenRegion() const { return region_; }
  const std::optional<std::string>& chosenVersion() const { return version_; }

  std::optional<models::Region> regionFor(const models::Plan& plan, const std::vector<models::Region>& regions) const;
  std::optional<models::SpecialOffer> offerFor(const std::vector<models::SpecialOffer>& offers,
                                               const std::optional<models::Region>& region) const;
  std::string versionFor(const models::Plan& plan) const;

  // `newTerms` are the terms of the plan at `index`.
  void selectPlan(int index, const models::Plan& newPlan, const std::vector<models::Region>& regions,
                  const std::vector<models::BillingTerm>& newTerms);
  // `offers` and `regions` as they are now, for the offer in effect before the change.
  void selectRegion(const models::Region& region, const models::Plan& plan,
                    const std::vector<models::Region>& regions, const std::vector<models::SpecialOffer>& offers);
  void selectTerm(models::BillingTerm term);
  void selectOffer(const models::SpecialOffer& offer);
  void selectVersion(std::string version);
  // The embedded checkout found the region sold out: the first region selling the plan is taken again.
  void soldOut();

 private:
  int index_ = 1;
  models::BillingTerm term_ = models::BillingTerm::month;
  std::optional<std::string> offerId_;
  std::optional<models::Region> region_;
  std::optional<std::string> version_;
};

}  // namespace zelvo::store
