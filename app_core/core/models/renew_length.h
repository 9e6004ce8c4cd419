#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/util/time.h"

namespace zelvo::models {

class BillingFacts;
struct CloudPhone;

// One length a phone can be renewed or extended by.
struct RenewLength {
  BillingTerm term = BillingTerm::month;
  std::int64_t days = 0;
  std::int64_t priceCents = 0;
  std::optional<std::int64_t> listPriceCents;  // only when above the price

  // The lengths offered for the phone: the service's renew options; none for a phone shared with the user; the
  // phone's own term at its renewal price once expired; else one per term the plan is sold for.
  static std::vector<RenewLength> of(const BillingFacts& facts, const CloudPhone& phone);

  // "$9.99"
  std::string price() const;
  // "$0.67/day": the price over the days (a length without days counts as one), to the cent.
  std::string perDay() const;

  bool operator==(const RenewLength&) const = default;
};

// The end of the paid time after `length`: counted from now for an expired phone, else from the end of its paid time.
Instant runsTo(const CloudPhone& phone, const RenewLength& length, Instant now);

}  // namespace zelvo::models
