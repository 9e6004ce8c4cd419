/*
 * Works out the limits, names, prices and labels of an order for new phones. A special offer, when
 * present, replaces the term's price and can lower the number of phones allowed. The quantity then
 * decides between singular and numbered wording, and the total is passed in by the caller, not
 * calculated here. Nothing is stored between calls.
 */
#include "core/checkout/creation_sheet.h"

#include "core/models/checkout_prices.h"
#include "core/store/store_page.h"
#include "core/util/fmt.h"

namespace zelvo::checkout {

namespace {

constexpr int kCreationMostPhones = 10;

// Strips spaces, tabs and line breaks at both ends and keeps those inside. Text made only of
// blanks ends with both indexes equal and gives an empty name, which creationNames treats as
// nothing typed.
std::string trimmedCreationName(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

}  // namespace

bool CreationInputs::sameOrder(const CreationInputs& other) const {
  // Two missing offers match, one missing does not. As only ids are compared, an offer whose price
  // changed under the same id is still the same offer.
  const bool sameOffer = (!offer && !other.offer) || (offer && other.offer && offer->id == other.offer->id);
  return plan == other.plan && term == other.term && sameOffer && region.code == other.region.code &&
         androidVersion == other.androidVersion;
}

int creationMaxQuantity(const std::optional<models::SpecialOffer>& offer) {
  if (!offer) return kCreationMostPhones;
  const std::optional<std::int64_t> limit = offer->maxQuantity();
  // A limit of 3 gives 3, while 25 or no limit gives 10.
  if (limit && *limit < kCreationMostPhones) return static_cast<int>(*limit);
  return kCreationMostPhones;
}

std::int64_t creationUnitCents(const models::Plan& plan, models::BillingTerm term,
                               const std::optional<models::SpecialOffer>& offer) {
  return offer ? offer->priceCents : term.priceCentsIn(plan);
}

std::vector<std::string> creationNames(const std::string& typed, const std::string& defaultName, int quantity,
                                       const std::vector<std::string>& defaults) {
  const std::string name = trimmedCreationName(typed);
  // The comparison uses the trimmed text, so the default name with a space after it still counts
  // as untouched. The defaults are returned as they are, so the caller must supply one for each
  // phone.
  if (name.empty() || name == defaultName) return defaults;
  if (quantity <= 1) return {name};
  std::vector<std::string> names;
  // " Lab " for 3 phones gives "Lab 1", "Lab 2" and "Lab 3".
  for (int i = 1; i <= quantity; ++i) names.push_back(name + " " + std::to_string(i));
  return names;
}

std::string creationNamesLine(const std::vector<std::string>& names) {
  std::string list;
  // Four or more names are shortened to the first two and the last: five phones read "Lab 1, Lab 2
  // and so on to Lab 5".
  if (names.size() > 3) {
    list = names[0] + ", " + names[1] + " and so on to " + names.back();
  } else {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
      list += names[i];
    }
  }
  return "Numbered in order: your " + std::to_string(names.size()) + " phones will be called " + list + ".";
}

std::string creationButtonLabel(const std::optional<models::SpecialOffer>& offer, int quantity,
                                std::int64_t totalCents) {
  // An offer with bonus hours is worded like an ordinary purchase; only one without them reads as
  // bought or free.
  if (!offer || offer->bonusHours > 0) {
    return quantity <= 1 ? std::string("Create phone") : "Create " + std::to_string(quantity) + " phones";
  }
  return offer->priceCents > 0 ? "Buy for " + Fmt::priceCents(totalCents) : std::string("Get free phone");
}

std::string creationRegionCard(const models::Region& region, const models::Plan& plan) {
  return region.name + ": " + store::regionReason(region, plan) + ". Go back and choose another server.";
}

std::string creationNoRenewalLine(const std::optional<models::SpecialOffer>& offer, models::BillingTerm term,
                                  std::int64_t totalCents) {
  if (offer) {
    // Bonus hours count towards the time bought: 24 hours with 12 more are worded as 36. The
    // offer's own price is shown and the total is not used.
    return models::offerPrice(*offer) + " for " + models::SpecialOffer::inWords(offer->hours + offer->bonusHours) +
           ", no renewal";
  }
  return Fmt::priceCents(totalCents) + " for " + std::string(term.label()) + ", no renewal";
}

std::string creationAmountLabel(int quantity, std::int64_t unitCents) {
  if (quantity <= 1) return "Amount";
  return "Amount · " + std::to_string(quantity) + " × " + Fmt::priceCents(unitCents);
}

}  // namespace zelvo::checkout
