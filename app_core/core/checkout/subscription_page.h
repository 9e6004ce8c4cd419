#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/billing_term.h"
#include "core/models/plan.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::models {
struct CloudPhone;
}

namespace zelvo::checkout {

// The words and switches of one of the user's own phones' subscription page.

// What the page reads beside the phone.
struct OwnSubscriptionFacts {
  bool emailVerified = false;
  bool changingTerm = false;
  bool catalogueLoaded = false;
  std::vector<models::Plan> plans;  // the catalogue's, in its order
};

// The "Upgrade plan" row: a trial phone names why it cannot, without an action.
struct UpgradeRowText {
  std::string value;
  bool actionable = false;

  bool operator==(const UpgradeRowText&) const = default;
};

// The bar at the foot of a running phone's page.
struct SubscriptionBarText {
  std::string label;  // "Renew early" (secondary) or "Renew" (primary)
  bool primary = false;
  bool enabled = false;

  bool operator==(const SubscriptionBarText&) const = default;
};

struct OwnSubscriptionText {
  bool expired = false;
  std::optional<std::string> bannerVerb;  // the verify-e-mail banner's
  bool gone = false;                      // the expired card's gone line instead of its button
  bool renewEnabled = false;              // the expired card's "Renew"
  std::optional<std::string> upgrading;   // the upgrading card's sentence
  std::optional<std::string> autoRenewNote;
  std::string termValue;
  std::optional<UpgradeRowText> upgrade;  // none: no row
  std::optional<SubscriptionBarText> bar;

  bool operator==(const OwnSubscriptionText&) const = default;
};
OwnSubscriptionText ownSubscriptionText(const models::CloudPhone& phone, const OwnSubscriptionFacts& facts,
                                        Instant now);

// The first bigger plan in catalogue order: "Pro from $19.99"; none without a bigger plan.
std::optional<std::string> upgradeHint(const std::vector<models::Plan>& plans, bool loaded,
                                       const models::Plan& current);

inline constexpr const char* kCancelRenewalTitle = "Cancel renewal?";
inline constexpr const char* kCancelRenewalConfirm = "Cancel renewal";
inline constexpr const char* kAutoRenewBackOn = "Auto-renew is back on";
// "Pixel keeps running until Apr 9, 2026. After that, …": what ends and what is kept.
std::string cancelRenewalMessage(const models::CloudPhone& phone, const TimeZone& zone = TimeZone::local());
// "Renewal cancelled, active until Apr 9"
std::string renewalCancelledText(const models::CloudPhone& phone, const TimeZone& zone = TimeZone::local());
// "Renewing every quarter from now on"
std::string termChangedText(models::BillingTerm term);

}  // namespace zelvo::checkout
