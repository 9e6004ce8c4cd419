#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/models/region.h"
#include "core/models/special_offer.h"
#include "core/theme/color.h"
#include "core/theme/text_style.h"
#include "core/util/time.h"

namespace zelvo::store {

// The words and looks of the Store's special-offer cards, apart from their widgets.

// The offer's note, else its per-account limit, then how soon it ends, joined by " · "; none without any part.
std::optional<std::string> offerCondition(const models::SpecialOffer& offer, Instant now);
// "Ends in 3 days", "Ends in 1 day", "Ends in 5 hours", "Ends in 1 minute" (also once the end has passed).
std::string offerEndsIn(Instant end, Instant now);
// "then $19.99/mo", "then $4.99/3d"; none when the offer renews into none of `terms`.
std::optional<std::string> offerThenLine(const models::Plan& plan, const models::SpecialOffer& offer,
                                         const std::vector<models::BillingTerm>& terms);
// The price figure: the online colour for a free offer or one below its list price, else the default text colour.
theme::TextStyle offerPriceStyle(const models::SpecialOffer& offer, double size);
// "$0.33/day" for a priced offer of a day or more; none otherwise.
std::optional<std::string> offerPerDay(const models::SpecialOffer& offer);
// "10 days for 7" when offer and total are whole days, else "2 days for 36 hours"; none without bonus hours.
std::optional<std::string> offerBonusSum(const models::SpecialOffer& offer);
// A no-break space between each number and the unit after it ("3 days", "12 hours").
std::string withUnitsKept(const std::string& text);

// The tag's colour by kind; none for a kind without one.
std::optional<theme::Color> offerTagColor(const std::string& kind);
// The text on a tag of `color`: near-black on a light colour, white on a dark one.
theme::Color offerTagInk(theme::Color color);

// Everything one card shows and says.
struct OfferCardText {
  std::string price;                      // "$1.99" or "Free"
  std::optional<std::string> label;       // the tag's text
  std::optional<std::string> wasPrice;    // the list price above the price
  std::int64_t saving = 0;                // percent, shown from 5
  std::optional<std::string> bonusWords;  // "3 days"
  std::optional<std::string> footLine;
  std::optional<std::string> condition;
  std::string length;  // the offer's hours in words
  std::string spoken;
  bool disabled = false;  // not offered in the region in effect
  bool operator==(const OfferCardText&) const = default;
};
// `notInRegion`: the name of the region in effect when the offer is not offered there.
OfferCardText offerCardText(const models::SpecialOffer& offer, const std::optional<std::string>& notInRegion,
                            const std::optional<std::string>& thenLine, Instant now);
// The region's name when the offer lists regions and the region in effect is not among them.
std::optional<std::string> offerNotIn(const models::SpecialOffer& offer, const std::optional<models::Region>& region);

// How the cards of a row of `count` stand in `width`: side by side up to 200 each, or 158 each scrolling sideways,
// a scrolling row widened by `inset` on both sides to run under the page's margins.
struct OfferRowLayout {
  double cardWidth = 0;
  bool scrolls = false;
  double rowWidth = 0;  // the strip's width, padding included
  double padding = 0;   // before the first card and after the last
  bool operator==(const OfferRowLayout&) const = default;
};
OfferRowLayout offerRowLayout(double width, std::size_t count, double inset);

}  // namespace zelvo::store
