/*
 * Answers what a buyer needs to know about an offer: how many, how long, where, what it renews
 * into and what it saves. Each answer is worked out from the offer's own fields and changes
 * nothing.
 */
#include "core/models/special_offer.h"

#include <algorithm>

#include "core/util/ascii_text.h"

namespace zelvo::models {
std::optional<std::int64_t> SpecialOffer::maxQuantity() const {
  // Tested before the limit, so a free offer with a limit of 5 still gives 1.
  if (priceCents < 1) return 1;
  if (!perAccountLimit || *perAccountLimit < 1) return std::nullopt;
  return perAccountLimit;
}

std::string SpecialOffer::inWords(std::int64_t hours) {
  // The lower bound keeps 0, which also divides by 24, from reading "0 days"; 48 gives "2 days",
  // 36 stays "36 hours".
  if (hours >= 1 && hours % 24 == 0) {
    const std::int64_t days = hours / 24;
    return days == 1 ? "1 day" : std::to_string(days) + " days";
  }
  return hours == 1 ? "1 hour" : std::to_string(hours) + " hours";
}

std::optional<BillingTerm> SpecialOffer::renewsInto(const std::vector<BillingTerm>& terms) const {
  if (renewTerm) return renewTerm;
  // Whole days rounded up; for a length of 0 or less this is 0 or negative and matches no term.
  const std::int64_t days = hours > 0 ? (hours + 23) / 24 : hours / 24;
  for (BillingTerm term : terms) {
    if (term.days() == days) return term;
  }
  return std::nullopt;
}

bool SpecialOffer::availableIn(std::optional<std::string_view> regionCode) const {
  if (!regions || !regionCode) return true;
  return std::any_of(regions->begin(), regions->end(),
                     [&](const std::string& code) { return equalsIgnoringCase(code, *regionCode); });
}

std::int64_t SpecialOffer::savingPct() const { return listPriceCents ? percentOff(*listPriceCents, priceCents) : 0; }

}  // namespace zelvo::models
