#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/billing_term.h"
#include "core/util/time.h"

namespace zelvo::models {

// A promotion on a plan.
struct SpecialOffer {
  bool appOnly = false;  // the service lets only the mobile app claim it
  std::int64_t bonusHours = 0;
  bool bonusOnRenewals = false;
  std::optional<std::vector<std::string>> regions;  // none: everywhere
  std::string id;
  std::string plan;
  std::string kind;  // empty when none
  std::optional<std::string> tag;
  std::optional<std::int64_t> listPriceCents;
  bool autoRenew = false;
  std::optional<std::string> note;
  std::optional<Instant> endsAt;
  std::optional<std::int64_t> perAccountLimit;
  std::int64_t hours = 0;
  std::int64_t priceCents = 0;
  std::optional<BillingTerm> renewTerm;
  std::optional<std::int64_t> renewPriceCents;

  // How many one account may take: 1 for a free offer, none for no limit.
  std::optional<std::int64_t> maxQuantity() const;
  // "2 days", "1 day", "25 hours", "1 hour", "0 hours".
  static std::string inWords(std::int64_t hours);
  std::string length() const { return inWords(hours); }
  std::string bonusLength() const { return inWords(bonusHours); }
  std::string firstLength() const { return inWords(hours + bonusHours); }
  // The stated renewal term, else the first of `terms` as long as the offer in whole days (rounded up).
  std::optional<BillingTerm> renewsInto(const std::vector<BillingTerm>& terms) const;
  // True without a region list or without a code; else when a listed code equals it ignoring letter case.
  bool availableIn(std::optional<std::string_view> regionCode) const;
  std::int64_t savingPct() const;

  bool operator==(const SpecialOffer&) const = default;
};

}  // namespace zelvo::models
