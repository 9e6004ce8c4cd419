#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/plan.h"

namespace zelvo::models {

// A term a phone is bought or renewed for, from a day to a year. Values compare by length.
class BillingTerm {
 public:
  enum Value { day, threeDays, week, twoWeeks, month, twoMonths, threeMonths, sixMonths, nineMonths, year };

  constexpr BillingTerm(Value value) : value_(value) {}  // NOLINT: a term is its value

  static const std::array<BillingTerm, 10>& all();
  // "month", every unknown id, another letter case and no id at all give `month`.
  static BillingTerm fromApiId(std::optional<std::string_view> id);
  // The term whose own service id is exactly `id`; none for an id that `fromApiId` would only default.
  static std::optional<BillingTerm> exactly(std::string_view id);

  constexpr Value value() const { return value_; }
  std::string_view name() const;     // "threeDays"
  std::string_view label() const;    // "3 days"
  std::string_view cadence() const;  // the word after "every"
  std::string_view suffix() const;   // "/mo"
  std::int64_t days() const;
  double priceFactor() const;
  std::optional<std::string_view> apiId() const;  // none for twoMonths and nineMonths
  std::string logName() const;                    // "BillingTerm.month"

  // The service's offer for this term: by service id, else the first of the same length.
  std::optional<TermOffer> offerIn(const Plan& plan) const;
  // The quoted price when there is one, else the list price; in currency units and in cents.
  double priceIn(const Plan& plan) const;
  std::int64_t priceCentsIn(const Plan& plan) const;
  // The list price from the monthly price, ending in .49 or .99; in currency units and in cents.
  double priceFor(const Plan& plan) const;
  std::int64_t priceCentsFor(const Plan& plan) const;
  // Whole percent saved against the undiscounted share of the monthly price.
  std::int64_t savingsIn(const Plan& plan) const;
  std::int64_t savingsFor(const Plan& plan) const;
  // The service's wording of the price when it gives one, else the price formatted.
  std::string displayIn(const Plan& plan) const;

  friend constexpr bool operator==(BillingTerm a, BillingTerm b) { return a.value_ == b.value_; }
  friend constexpr auto operator<=>(BillingTerm a, BillingTerm b) { return a.value_ <=> b.value_; }

 private:
  Value value_;
};

}  // namespace zelvo::models
