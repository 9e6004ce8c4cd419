/*
 * Builds the phone page's tool rows and picks what a tap on an unusable row offers. toolRows works
 * out the busy flag and the reasons once, then hands them to the rows that need them.
 * whyNotRunning is whyOutOfUse plus the demand that the phone is online, so installing and files
 * are held to more than the proxy is. offerStartStep reads the record itself and not the row's
 * reason, so a new reason may need a matching step there.
 */
#include "core/devices/phone_tools.h"

#include "core/devices/phone_taps.h"
#include "core/models/phone_condition.h"

namespace zelvo::devices {

using models::CloudPhone;
using models::DeviceStatus;
using models::PhoneCondition;

// Loading and hidden are tested first, so a failure flag set beside them shows nothing. A proxy
// that is missing or disabled reads "Direct", without a tone.
std::optional<std::pair<std::string, std::optional<PhoneTone>>> proxyRowValue(const ProxyRowState& state) {
  if (state.loading || state.hidden) return std::nullopt;
  if (state.failed) return std::pair{std::string("Not loaded"), std::optional(PhoneTone::warning)};
  if (!state.proxy || !state.proxy->enabled) return std::pair{std::string("Direct"), std::optional<PhoneTone>()};
  return std::pair{state.proxy->host, std::optional(PhoneTone::accent)};
}

std::optional<std::string> whyOutOfUse(const CloudPhone& phone, Instant now) {
  switch (models::conditionOf(phone, now)) {
    case PhoneCondition::settingUp:
      return "Still being set up";
    case PhoneCondition::expired:
      return phone.offersRenew(now) ? "Renew it first" : "Expired";
    case PhoneCondition::unpaid:
      // A user the phone is shared with is not told to load a wallet, because the debt is the
      // owner's.
      if (owingWallet(phone)) return isSharedWithMe(phone) ? "Not paid" : "Load wallet first";
      return mayRenew(phone) ? "Pay the renewal first" : "Not paid";
    case PhoneCondition::suspended:
      return "Suspended";
    case PhoneCondition::maintenance:
      return "In maintenance";
    case PhoneCondition::working:
      return models::busyWordOf(phone, now).value_or("Working");
    case PhoneCondition::online:
    case PhoneCondition::offline:
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
      break;
  }
  // Offline, starting and restarting phones are not out of use; whyNotRunning tells them apart
  // from online ones.
  return std::nullopt;
}

std::optional<std::string> whyNotRunning(const CloudPhone& phone, Instant now) {
  if (auto reason = whyOutOfUse(phone, now)) return reason;
  switch (models::conditionOf(phone, now)) {
    case PhoneCondition::online:
      return std::nullopt;
    case PhoneCondition::offline:
      return "Start the phone first";
    // Starting and restarting end here, as whyOutOfUse has already answered for set-up, working
    // and the blocked conditions.
    default:
      return models::busyWordOf(phone, now).value_or("Working");
  }
}

bool toolsBusy(const CloudPhone& phone, WalletCents wallet, Instant now) {
  switch (models::conditionOf(phone, now)) {
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::settingUp:
    case PhoneCondition::working:
      return true;
    default:
      // A notice of planned maintenance counts too, so an online phone can be busy in this sense.
      // The zone is left at its default because the notice's text is not used.
      return bannerFor(phone, wallet, now).has_value();
  }
}

ToolGroups toolRows(const CloudPhone& phone, const ToolFacts& facts, Instant now, const TimeZone& zone) {
  const bool busy = toolsBusy(phone, facts.wallet, now);
  const bool own = !isSharedWithMe(phone);
  const auto notRunning = whyNotRunning(phone, now);
  const auto outOfUse = whyOutOfUse(phone, now);
  // The trial outranks the condition: an expired trial phone gives "Not during the free trial",
  // not "Renew it first".
  const std::optional<std::string> trialOrOut =
      phone.trial ? std::optional<std::string>("Not during the free trial") : outOfUse;

  ToolGroups groups;
  // The order of the push_back calls is the order of the rows.
  groups.onPhone.push_back({.key = ToolKey::installApk, .label = "Install APK", .reason = notRunning, .busy = busy,
                            .offerWhat = "Installing an APK"});
  groups.onPhone.push_back(
      {.key = ToolKey::files, .label = "Files", .reason = notRunning, .busy = busy, .offerWhat = "Seeing its files"});
  if (own) {
    groups.onPhone.push_back(
        {.key = ToolKey::proxy, .label = "Proxy", .reason = outOfUse, .busy = busy, .offerWhat = "A proxy"});
  }

  if (phone.offersRenew(now)) {
    // An expired phone keeps this row usable although outOfUse is set for it, since renewing is
    // the way out. Passing outOfUse on unconditionally would block the renewal.
    const bool blocked = owingWallet(phone) || phone.status == DeviceStatus::provisioning;
    groups.manage.push_back({.key = ToolKey::renew,
                             .label = "Renew",
                             .value = spanLeft(phone, now, zone),
                             .valueTone = endingSoon(phone) ? std::optional(PhoneTone::warning) : std::nullopt,
                             .reason = blocked ? outOfUse : std::nullopt,
                             .busy = busy,
                             .offerWhat = "Renewing"});
  }
  // A tap on the unusable row shows its reason, since starting the phone would not end a trial.
  // The plan travels in the row, so the tap need not look it up again.
  if (own && facts.nextPlan) {
    groups.manage.push_back({.key = ToolKey::upgrade,
                             .label = "Upgrade",
                             .value = facts.nextPlan->name,
                             .reason = trialOrOut,
                             .busy = busy,
                             .unusable = UnusableTap::toastReason,
                             .targetPlan = facts.nextPlan});
  }
  // No reason is passed, so sharing stays usable whatever the phone's condition.
  if (own && facts.sharingOffered) {
    groups.manage.push_back({.key = ToolKey::sharing,
                             .label = "Sharing",
                             .value = sharingValue(phone, facts.shares, now, zone),
                             .valueTone = phone.shareCount > 0 ? std::optional(PhoneTone::accent) : std::nullopt});
  }
  if (own) {
    groups.manage.push_back({.key = ToolKey::transfer,
                             .label = "Transfer",
                             .value = facts.transferOffered ? std::optional<std::string>("Offered") : std::nullopt,
                             .valueTone = facts.transferOffered ? std::optional(PhoneTone::warning) : std::nullopt,
                             .reason = trialOrOut,
                             .busy = busy,
                             .unusable = UnusableTap::toastReason});
  }
  // Added for owned and shared phones alike, so the manage group is never empty.
  groups.manage.push_back({.key = ToolKey::settings, .label = "Settings"});
  return groups;
}

// The first match wins, so the order is the rule. An expired phone under maintenance gives renew,
// and a wallet debt is explained before the busy and held checks are reached.
OfferStep offerStartStep(const CloudPhone& phone, Instant now) {
  if (phone.status == DeviceStatus::expired) return OfferStep::renew;
  if (phone.underMaintenance(now)) return OfferStep::holdMaintenance;
  if (owingWallet(phone)) return OfferStep::explainNotPaid;
  if (phone.status == DeviceStatus::suspended && phone.suspensionReason == models::SuspensionReason::dunningExhausted) {
    return OfferStep::renew;
  }
  if (actionBusyWord(phone, now)) return OfferStep::holdBusy;
  // Suspensions for a wallet debt or an unpaid renewal have returned above, which leaves the
  // phones on hold.
  if (models::conditionOf(phone, now) == PhoneCondition::suspended) return OfferStep::sayHeld;
  return OfferStep::askStart;
}

}  // namespace zelvo::devices
