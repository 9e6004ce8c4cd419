/*
 * Describes the billing terms from one table and works out what each costs on a plan. Methods
 * ending in "In" prefer the plan's own offer, found by offerIn, and otherwise fall back on those
 * ending in "For", which compute from the monthly price. Sums are done in whole cents, and the
 * methods returning double divide by 100 at the end.
 */
#include "core/models/billing_term.h"

#include <cmath>

#include "core/util/fmt.h"

namespace zelvo::models {
namespace {

struct TermFacts {
  std::string_view name;
  std::string_view label;
  std::string_view cadence;
  std::string_view suffix;
  std::int64_t days;
  std::int64_t factorPercent;  // the price factor × 100, kept whole so the price arithmetic stays in integers
  std::string_view apiId;      // empty: the term has no service id
};

// Rows are looked up by the term's value(), so their order must follow those values.
constexpr std::array<TermFacts, 10> kFacts{{
    {"day", "1 day", "day", "/day", 1, 185, "day"},
    {"threeDays", "3 days", "3 days", "/3 days", 3, 160, "3days"},
    {"week", "1 week", "week", "/week", 7, 140, "week"},
    {"twoWeeks", "2 weeks", "2 weeks", "/2 weeks", 14, 120, "2weeks"},
    {"month", "1 month", "month", "/mo", 30, 100, "month"},
    {"twoMonths", "2 months", "2 months", "/2 mo", 60, 97, ""},
    {"threeMonths", "3 months", "3 months", "/3 mo", 90, 95, "quarter"},
    {"sixMonths", "6 months", "6 months", "/6 mo", 180, 88, "halfyear"},
    {"nineMonths", "9 months", "9 months", "/9 mo", 270, 85, ""},
    {"year", "1 year", "year", "/yr", 365, 80, "year"},
}};

const TermFacts& facts(BillingTerm term) { return kFacts[static_cast<std::size_t>(term.value())]; }

}  // namespace

const std::array<BillingTerm, 10>& BillingTerm::all() {
  static constexpr std::array<BillingTerm, 10> kAll{day,       threeDays,   week,      twoWeeks,   month,
                                                    twoMonths, threeMonths, sixMonths, nineMonths, year};
  return kAll;
}

std::optional<BillingTerm> BillingTerm::exactly(std::string_view id) {
  // Without this test an empty id would match the first row that has no service id, the two-month
  // one.
  if (id.empty()) return std::nullopt;
  for (BillingTerm term : all()) {
    if (facts(term).apiId == id) return term;
  }
  return std::nullopt;
}

BillingTerm BillingTerm::fromApiId(std::optional<std::string_view> id) {
  return id ? exactly(*id).value_or(month) : month;
}

std::string_view BillingTerm::name() const { return facts(*this).name; }
std::string_view BillingTerm::label() const { return facts(*this).label; }
std::string_view BillingTerm::cadence() const { return facts(*this).cadence; }
std::string_view BillingTerm::suffix() const { return facts(*this).suffix; }
std::int64_t BillingTerm::days() const { return facts(*this).days; }
double BillingTerm::priceFactor() const { return static_cast<double>(facts(*this).factorPercent) / 100.0; }
std::string BillingTerm::logName() const { return "BillingTerm." + std::string(name()); }

std::optional<std::string_view> BillingTerm::apiId() const {
  std::string_view id = facts(*this).apiId;
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<TermOffer> BillingTerm::offerIn(const Plan& plan) const {
  // The id decides first; comparing days also lets terms without a service id find an offer.
  if (std::optional<TermOffer> byId = plan.offer(apiId())) return byId;
  for (const TermOffer& offer : plan.terms) {
    if (offer.days == days()) return offer;
  }
  return std::nullopt;
}

std::int64_t BillingTerm::priceCentsIn(const Plan& plan) const {
  if (std::optional<TermOffer> offer = offerIn(plan)) return offer->priceCents;
  return priceCentsFor(plan);
}

double BillingTerm::priceIn(const Plan& plan) const { return static_cast<double>(priceCentsIn(plan)) / 100.0; }

std::int64_t BillingTerm::priceCentsFor(const Plan& plan) const {
  // All in integers, division rounding toward zero: the term's exact price in cents is q / 3000.
  const std::int64_t monthly = plan.monthlyCents();
  const std::int64_t factor = facts(*this).factorPercent;
  const std::int64_t d = days();
  const std::int64_t q = d * monthly * factor;
  if (d < 30) {
    // A half unit is 50 cents, or 150000 in q. For 1000 cents a month, a week gives q = 7 * 1000 *
    // 140 = 980000, so 7 halves and a price of 349.
    const std::int64_t halves = (q + 149999) / 150000;  // up to the next half unit
    // A free plan gives 0 halves; the special case returns 49 where the formula would give -1.
    return halves == 0 ? 49 : halves * 50 - 1;
  }
  // Rounds to the nearest whole unit, 300000 in q. For 1000 cents a month, a year gives q =
  // 29200000, so 97 units and 9699 cents. The minimum of 1 keeps the next line from going
  // negative.
  const std::int64_t whole = std::max<std::int64_t>((q + 150000) / 300000, 1);
  const std::int64_t rounded = whole * 100 - 1;
  if (factor > 100) return rounded;
  // A long term never costs more than its undiscounted share of the monthly price, brought down to .49 or .99.
  const std::int64_t shareHalves = ((d * monthly) / 30 + 1) / 50;
  // At 150 cents a month, the month term rounds up to 2 units, 199, but its share is 151 / 50 = 3
  // halves, 149, so 149 is returned.
  const std::int64_t share = shareHalves == 0 ? 49 : shareHalves * 50 - 1;
  return share < rounded ? share : rounded;
}

double BillingTerm::priceFor(const Plan& plan) const { return static_cast<double>(priceCentsFor(plan)) / 100.0; }

std::int64_t BillingTerm::savingsIn(const Plan& plan) const {
  if (std::optional<TermOffer> offer = offerIn(plan)) return offer->savingsPct;
  return savingsFor(plan);
}

std::int64_t BillingTerm::savingsFor(const Plan& plan) const {
  const double undiscounted = plan.monthlyPrice / 30 * static_cast<double>(days());
  const double price = priceFor(plan);
  // Returning early on a zero monthly price also avoids the division below.
  if (undiscounted <= 0 || price >= undiscounted) return 0;
  // Rounds down so the saving is not overstated: 96.99 against 121.67 is 20.28%, shown as 20. The
  // tiny addend keeps floating-point error from turning an exact whole percentage into the one
  // below.
  return static_cast<std::int64_t>(std::floor((1 - price / undiscounted) * 100 + 0.000000001));
}

std::string BillingTerm::displayIn(const Plan& plan) const {
  std::optional<TermOffer> offer = offerIn(plan);
  // An offer with an empty display text still supplies the price, which is then formatted here.
  if (offer && !offer->display.empty()) return offer->display;
  return Fmt::priceCents(priceCentsIn(plan));
}

}  // namespace zelvo::models
