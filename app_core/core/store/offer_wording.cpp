/*
 * Turns a special offer into the words, colours and row geometry of its card. offerCardText
 * gathers the card: it picks one foot line from several candidates, adds the condition line and
 * builds the spoken sentence from the finished parts. Its region name and follow-on price arrive
 * as arguments, in the form offerNotIn and offerThenLine return them. Nothing here keeps state,
 * and the current time is passed in, so equal inputs give equal text.
 */
#include "core/store/offer_wording.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include <glib.h>

#include "core/models/checkout_prices.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/checkout_text.h"
#include "core/util/fmt.h"

namespace zelvo::store {

using models::SpecialOffer;
using theme::AppColors;
using theme::Color;

namespace {

constexpr double kOfferCardGap = 10;
constexpr double kOfferCardMin = 150;
constexpr double kOfferCardMax = 200;
constexpr double kOfferCardScrolling = 158;
constexpr std::int64_t kOfferSavingShown = 5;

// The separator is written only once the line has text, so absent or empty parts leave no stray
// separator at the start or in the middle.
void joinOfferPart(std::string& line, const std::optional<std::string>& part, const char* separator) {
  if (!part || part->empty()) return;
  if (!line.empty()) line += separator;
  line += *part;
}

}  // namespace

std::string offerEndsIn(Instant end, Instant now) {
  using namespace std::chrono;
  const auto left = end - now;
  // Both casts truncate: 47 hours left gives one whole day and falls through to "1 day" below,
  // while 48 hours gives "2 days".
  const auto wholeDays = duration_cast<hours>(left).count() / 24;
  if (wholeDays > 1) return "Ends in " + std::to_string(wholeDays) + " days";
  const auto wholeHours = duration_cast<hours>(left).count();
  if (wholeHours > 23) return "Ends in 1 day";
  if (wholeHours > 1) return "Ends in " + std::to_string(wholeHours) + " hours";
  if (wholeHours == 1) return "Ends in 1 hour";
  // Under a minute, or an end already past, counts as zero or less and is raised to 1.
  const auto minutes = std::max<std::int64_t>(duration_cast<std::chrono::minutes>(left).count(), 1);
  return minutes == 1 ? "Ends in 1 minute" : "Ends in " + std::to_string(minutes) + " minutes";
}

std::optional<std::string> offerCondition(const SpecialOffer& offer, Instant now) {
  std::optional<std::string> limit;
  // A note replaces the quantity limit even when it is empty; joinOfferPart then drops it and only
  // the end time can remain.
  if (offer.note) {
    limit = *offer.note;
  } else if (const std::optional<std::int64_t> most = offer.maxQuantity()) {
    limit = *most == 1 ? std::string("One per account") : "Up to " + std::to_string(*most) + " per account";
  }
  std::string line;
  joinOfferPart(line, limit, " · ");
  if (offer.endsAt) joinOfferPart(line, offerEndsIn(*offer.endsAt, now), " · ");
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> offerThenLine(const models::Plan& plan, const SpecialOffer& offer,
                                         const std::vector<models::BillingTerm>& terms) {
  const std::optional<models::BillingTerm> term = offer.renewsInto(terms);
  if (!term) return std::nullopt;
  const std::int64_t days = term->days();
  // Terms of two to six days are written by their length, so three days gives "/3d"; other lengths
  // use the term's own suffix.
  const std::string suffix = days >= 2 && days <= 6 ? "/" + std::to_string(days) + "d" : std::string(term->suffix());
  return "then " + models::_offerRenewPrice(plan, offer, *term) + suffix;
}

theme::TextStyle offerPriceStyle(const SpecialOffer& offer, double size) {
  // The list price must be strictly higher; one equal to the price is no reduction. offerCardText
  // uses the same test for the old price.
  const bool below = offer.listPriceCents && *offer.listPriceCents > offer.priceCents;
  const bool green = offer.priceCents <= 0 || below;
  return theme::displayFigure(size).withColor(green ? AppColors::online() : AppColors::textPrimary());
}

std::optional<std::string> offerPerDay(const SpecialOffer& offer) {
  if (offer.priceCents <= 0 || offer.hours < 24) return std::nullopt;
  // Cents become dollars and hours become days: 700 cents for 168 hours is 7.00 / 7, or 1.00 a
  // day. Bonus hours are not counted. The check above also keeps the divisor at one day or more.
  const double perDay = static_cast<double>(offer.priceCents) / 100.0 / (static_cast<double>(offer.hours) / 24.0);
  return Fmt::price(perDay) + "/day";
}

std::optional<std::string> offerBonusSum(const SpecialOffer& offer) {
  if (offer.bonusHours <= 0) return std::nullopt;
  const std::int64_t total = offer.hours + offer.bonusHours;
  // With 168 hours plus 72, the total of 240 is 10 whole days and the paid part is written as a
  // bare 7. With 36 plus 12 the paid part is not whole days, so both sides are spelled out with
  // their units.
  if (offer.hours % 24 == 0 && total % 24 == 0) {
    return SpecialOffer::inWords(total) + " for " + std::to_string(offer.hours / 24);
  }
  return SpecialOffer::inWords(total) + " for " + SpecialOffer::inWords(offer.hours);
}

// Scanned by hand: the line can carry a region's name from the service, and std::regex recurses per character.
std::string withUnitsKept(const std::string& text) {
  static constexpr std::string_view kUnits[] = {"hours", "hour", "days", "day", "weeks", "week",
                                                "months", "month", "years", "year"};
  auto wordChar = [](char c) { return g_ascii_isalnum(c) || c == '_'; };
  std::string kept;
  // A no-break space takes two bytes where the plain one took one, so the spare 8 covers eight
  // replacements without another allocation.
  kept.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool spaceAfterDigit = text[i] == ' ' && i > 0 && g_ascii_isdigit(text[i - 1]);
    bool unitFollows = false;
    if (spaceAfterDigit) {
      const std::string_view rest = std::string_view(text).substr(i + 1);
      for (std::string_view unit : kUnits) {
        // The unit must end at a word boundary, so "3 days" matches but "3 daylight" does not.
        // This also makes the order of kUnits irrelevant.
        if (rest.substr(0, unit.size()) == unit && (rest.size() == unit.size() || !wordChar(rest[unit.size()]))) {
          unitFollows = true;
          break;
        }
      }
    }
    // Other bytes are copied one at a time in order, so multi-byte UTF-8 characters come through
    // intact.
    kept += unitFollows ? std::string("\xC2\xA0") : std::string(1, text[i]);
  }
  return kept;
}

std::optional<Color> offerTagColor(const std::string& kind) {
  if (kind == "new_user") return Color::fromArgb(0xFFD2B667);
  if (kind == "limited") return AppColors::warning();
  if (kind == "promo") return AppColors::accent();
  if (kind == "bonus") return AppColors::online();
  return std::nullopt;
}

// Light when (L + 0.05)² is above 0.15, L the colour's relative luminance.
Color offerTagInk(Color color) {
  const double lifted = theme::relativeLuminance(color) + 0.05;
  // The square root of 0.15 is about 0.387, so a luminance above roughly 0.337 gets the dark ink.
  return lifted * lifted > 0.15 ? Color::fromArgb(0xFF1B2113) : Color::fromArgb(0xFFFFFFFF);
}

std::optional<std::string> offerNotIn(const SpecialOffer& offer, const std::optional<models::Region>& region) {
  // An offer without a region list is treated as unrestricted, and with no region in effect there
  // is nothing to compare.
  if (!region || !offer.regions || offer.availableIn(region->code)) return std::nullopt;
  return region->name;
}

OfferCardText offerCardText(const SpecialOffer& offer, const std::optional<std::string>& notInRegion,
                            const std::optional<std::string>& thenLine, Instant now) {
  OfferCardText text;
  text.price = models::offerPrice(offer);
  // The offer's own tag wins. Only two kinds have a stock label, and other untagged offers show
  // none.
  if (offer.tag) {
    text.label = *offer.tag;
  } else if (offer.kind == "new_user") {
    text.label = "New user offer";
  } else if (offer.kind == "bonus") {
    text.label = "Bonus days";
  }
  if (offer.listPriceCents && *offer.listPriceCents > offer.priceCents) {
    text.wasPrice = Fmt::price(static_cast<double>(*offer.listPriceCents) / 100.0);
  }
  // A smaller saving leaves the field at 0, which also keeps it out of the spoken text.
  if (const std::int64_t saving = offer.savingPct(); saving >= kOfferSavingShown) text.saving = saving;
  if (offer.bonusHours >= 1) text.bonusWords = offer.bonusLength();
  text.length = offer.length();
  // The first match wins: being unavailable here outranks everything, then the app-only notice,
  // the bonus sum and the daily price. The follow-on price is the last resort, and may itself be
  // absent.
  if (notInRegion) {
    text.footLine = "Not in " + *notInRegion;
  } else if (offer.appOnly) {
    text.footLine = "In the app";
  } else if (std::optional<std::string> sum = offerBonusSum(offer)) {
    text.footLine = sum;
  } else if (std::optional<std::string> perDay = offerPerDay(offer)) {
    text.footLine = perDay;
  } else {
    text.footLine = thenLine;
  }
  // Done after the choice so that every candidate is covered, and before the spoken text, which
  // therefore carries the same no-break spaces.
  if (text.footLine) text.footLine = withUnitsKept(*text.footLine);
  text.condition = offerCondition(offer, now);
  text.disabled = notInRegion.has_value();

  std::string spoken;
  joinOfferPart(spoken, text.label, ", ");
  joinOfferPart(spoken, text.length, ", ");
  if (text.bonusWords) joinOfferPart(spoken, "plus " + *text.bonusWords, ", ");
  joinOfferPart(spoken, text.price, ", ");
  if (text.wasPrice) joinOfferPart(spoken, "was " + *text.wasPrice, ", ");
  if (text.saving > 0) joinOfferPart(spoken, "save " + std::to_string(text.saving) + " per cent", ", ");
  joinOfferPart(spoken, text.footLine, ", ");
  // The condition stays on a disabled card but is not spoken, since the offer cannot be taken in
  // this region.
  if (!notInRegion) joinOfferPart(spoken, text.condition, ", ");
  text.spoken = std::move(spoken);
  return text;
}

OfferRowLayout offerRowLayout(double width, std::size_t count, double inset) {
  OfferRowLayout layout;
  // Returns before the division by the count below.
  if (count == 0) return layout;
  const double n = static_cast<double>(count);
  // The width left after the gaps, split evenly. Three cards in 500 get (500 - 20) / 3 = 160 each
  // and stand side by side. Two in 600 would get 295, are capped at 200, and make a row of 410.
  const double share = (width - kOfferCardGap * (n - 1)) / n;
  if (share >= kOfferCardMin) {
    layout.cardWidth = std::min(share, kOfferCardMax);
    layout.rowWidth = layout.cardWidth * n + kOfferCardGap * (n - 1);
    return layout;
  }
  // Four cards in 500 would get only 117.5 each, below the minimum, so they scroll at the fixed
  // width. With an inset of 16 the strip is 632 + 30 + 32 = 694 wide.
  layout.cardWidth = kOfferCardScrolling;
  layout.scrolls = true;
  layout.padding = inset;
  layout.rowWidth = kOfferCardScrolling * n + kOfferCardGap * (n - 1) + 2 * inset;
  return layout;
}

}  // namespace zelvo::store
