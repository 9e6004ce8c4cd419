/*
 * Derives what a user's own subscription page says and enables from the phone, a few page facts
 * and the given time. Expiry splits the page: an expired phone gets either the gone line or a
 * renew button, while the others get the auto-renew note and the bottom bar. The remaining
 * functions word the cancel dialog and the messages about renewal and term. Nothing is stored, so
 * the texts must be built again when the phone or the facts change.
 */
#include "core/checkout/subscription_page.h"

#include "core/devices/phone_primary.h"
#include "core/models/cloud_phone.h"
#include "core/util/fmt.h"

namespace zelvo::checkout {

std::optional<std::string> upgradeHint(const std::vector<models::Plan>& plans, bool loaded,
                                       const models::Plan& current) {
  // The loaded flag goes straight to biggerPlans, and an empty result means no hint and therefore
  // no upgrade row.
  const std::vector<models::Plan> bigger = devices::biggerPlans(plans, loaded, current);
  if (bigger.empty()) return std::nullopt;
  return bigger.front().name + " from " + Fmt::price(bigger.front().monthlyPrice);
}

OwnSubscriptionText ownSubscriptionText(const models::CloudPhone& phone, const OwnSubscriptionFacts& facts,
                                        Instant now) {
  OwnSubscriptionText text;
  text.expired = phone.status == models::DeviceStatus::expired;
  const bool removed = phone.dataRemoved(now);
  // Verification is asked for only while the phone's data remains, since after removal there is
  // nothing left to renew or extend.
  if (!facts.emailVerified && !removed) text.bannerVerb = text.expired ? "renew" : "extend";
  text.gone = text.expired && removed;
  // Needs the data still present, so it can't be true together with the gone line. A term change
  // in progress also holds it back.
  text.renewEnabled = text.expired && !removed && facts.emailVerified && !facts.changingTerm;
  if (phone.status == models::DeviceStatus::upgrading) {
    text.upgrading = "Upgrading to the " + phone.plan.name + " plan. " + phone.name +
                     " is being rebuilt with more power and will be back online in a few minutes. Nothing on it is "
                     "lost.";
  }
  if (!text.expired)
    text.autoRenewNote = phone.autoRenew ? "Turn off to cancel renewal" : "Off. Turn on to keep it running";
  text.termValue = std::string(phone.term.label());
  // The trial is checked inside the hint, so a trial phone without a bigger plan shows no row at
  // all.
  if (const std::optional<std::string> hint = upgradeHint(facts.plans, facts.catalogueLoaded, phone.plan)) {
    text.upgrade = phone.trial ? UpgradeRowText{.value = "Not during the free trial"}
                               : UpgradeRowText{.value = *hint, .actionable = true};
  }
  if (!text.expired) {
    // With auto-renew on, paying by hand is optional and the button is secondary; with it off, it
    // becomes the primary action.
    text.bar = SubscriptionBarText{.label = phone.autoRenew ? "Renew early" : "Renew",
                                   .primary = !phone.autoRenew,
                                   .enabled = facts.emailVerified};
  }
  return text;
}

std::string cancelRenewalMessage(const models::CloudPhone& phone, const TimeZone& zone) {
  std::string message = phone.name + " keeps running until " + Fmt::dateLong(phone.renews, zone) + ". ";
  const Retention kept = phone.retention();
  // Less than one day of retention means no copy is kept, so the message must warn of erasure
  // instead of naming a period.
  if (retentionDays(kept) < 1) {
    return message +
           "After that, the phone and everything on it is erased \u2014 this one has not bought enough time to keep a "
           "copy.";
  }
  return message + "After that, your data is kept for " + std::string(retentionLabel(kept)) +
         " in case you change your mind.";
}

std::string renewalCancelledText(const models::CloudPhone& phone, const TimeZone& zone) {
  return "Renewal cancelled, active until " + Fmt::date(phone.renews, zone);
}

std::string termChangedText(models::BillingTerm term) {
  return "Renewing every " + std::string(term.cadence()) + " from now on";
}

}  // namespace zelvo::checkout
