#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/subscription_views.h"
#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/util/time.h"

namespace zelvo::models {

// One renew choice of a phone.
struct RenewOption {
  BillingTerm term = BillingTerm::month;
  std::int64_t days = 0;
  std::int64_t priceCents = 0;
  std::optional<std::int64_t> listPriceCents;  // only when above the price

  // None unless the option's term id is exactly one of the terms' own service ids.
  static std::optional<RenewOption> from(const api::ApiRenewOption& option);

  bool operator==(const RenewOption&) const = default;
};

// One paid term of a refund quote.
struct RefundItem {
  BillingTerm term = BillingTerm::month;
  std::int64_t paidCents = 0;
  std::int64_t purchasedDays = 0;
  double remainingDays = 0;
  std::int64_t refundCents = 0;
  std::optional<Instant> startsOn;

  // `phoneTerm` stands in when the item names no term.
  static RefundItem from(const api::ApiRefundItem& item, BillingTerm phoneTerm);

  // Purchased minus remaining, within 0 … purchased.
  double usedDays() const;
  // "3 days", "1 day", "less than a day"; whole days rounded down, or up with `up`.
  static std::string daysLabel(double days, bool up = false);

  bool operator==(const RefundItem&) const = default;
};

// What a phone's owner is facing in the phone's own state when refunding.
struct PhoneBilling {
  BillingTerm term = BillingTerm::month;
  bool autoRenew = false;
  std::optional<Instant> renews;
};

// The refund quote of one phone.
struct RefundQuote {
  std::optional<RefundItem> current;
  bool turnsOffAutoRenew = false;
  std::int64_t unusedDaysNotRefundable = 0;
  std::int64_t heldDays = 0;  // of those, paid by someone the phone is shared with
  std::optional<Instant> retainedUntilIfEnded;
  std::vector<RefundItem> unused;
  bool refundable = true;
  std::optional<std::string> reason;
  std::optional<Instant> endsOn;

  // Automatic renewal turns off only when the service says false and the phone renews automatically now;
  // the service saying nothing keeps it as it is.
  static RefundQuote from(const api::ApiRefundQuote& quote, const PhoneBilling& phone);

  bool hasUnused() const { return !unused.empty(); }
  std::int64_t unusedRefundCents() const;
  std::int64_t totalRefundCents() const;

  bool operator==(const RefundQuote&) const = default;
};

// One plan a phone can move to.
struct UpgradeOption {
  Plan plan;
  std::int64_t creditCents = 0;
  std::int64_t remainingPriceCents = 0;
  std::int64_t dueCents = 0;
  std::int64_t leftoverCents = 0;
  std::int64_t nextPeriodPriceCents = 0;

  // The catalogue's plan with the option's plan id, else the plan the option itself describes.
  static UpgradeOption from(const api::ApiUpgradeOption& option, const std::vector<Plan>& catalogue);

  bool operator==(const UpgradeOption&) const = default;
};

// The upgrade quote of one phone.
struct UpgradeQuote {
  BillingTerm term = BillingTerm::month;
  std::optional<Instant> periodEnd;
  double remainingDays = 0;
  bool upgradable = true;
  std::vector<UpgradeOption> options;

  static UpgradeQuote from(const api::ApiUpgradeQuote& quote, const std::vector<Plan>& catalogue,
                           const PhoneBilling& phone);

  // "3 days", "1 day", "less than a day"; whole days rounded up.
  std::string remainingDaysLabel() const;

  bool operator==(const UpgradeQuote&) const = default;
};

}  // namespace zelvo::models
