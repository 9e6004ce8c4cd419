/*
 * Works out what a phone's main button shows and, separately, what a tap on it leads to. The two
 * answers come from their own chains of checks over the same phone and time, so a change to one
 * usually needs a matching change in the other, or the label will promise something the tap does
 * not do. The plan helpers at the end stand apart from this and pick more expensive plans from the
 * catalogue. Nothing here keeps state or carries out an action.
 */
#include "core/devices/phone_primary.h"

#include <algorithm>

#include "core/devices/phone_taps.h"
#include "core/models/phone_condition.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/phone_action_icons.h"

namespace zelvo::devices {

using models::PhoneCondition;

// Each condition returns its own button except offline, which breaks out to the code after the
// switch. The last two values of each result are `acts` and `busy`, and no result sets both.
PhonePrimary primaryFor(const models::CloudPhone& phone, Instant now) {
  switch (models::conditionOf(phone, now)) {
    case PhoneCondition::expired:
      if (phone.offersRenew(now)) return {"Renew", &icons::calendar, PhoneTone::error, true, false};
      return {"Expired", &icons::calendar, PhoneTone::error, false, false};
    case PhoneCondition::unpaid:
      // An owed wallet is looked at before a renewal. Only a user the phone is not shared with
      // gets a button for it; a shared phone gets a pill that does not act.
      if (owingWallet(phone)) {
        if (!isSharedWithMe(phone)) return {"Load wallet", &icons::wallet, PhoneTone::accent, true, false};
        return {"Not paid", &icons::wallet, PhoneTone::accent, false, false};
      }
      if (mayRenew(phone)) return {"Pay renewal", &icons::calendar, PhoneTone::accent, true, false};
      return {"Not paid", &icons::calendar, PhoneTone::accent, false, false};
    case PhoneCondition::suspended:
      return {"Suspended", &icons::warningMark, PhoneTone::accent, false, false};
    case PhoneCondition::maintenance:
      return {"Maintenance", &icons::clock, PhoneTone::accent, false, false};
    case PhoneCondition::settingUp:
    case PhoneCondition::starting:
    case PhoneCondition::restarting:
    case PhoneCondition::working:
      return {models::busyWordOf(phone, now).value_or("Working"), &icons::clock, PhoneTone::accent, false, true};
    case PhoneCondition::online:
      return {"Open phone", &icons::expandArrows, PhoneTone::accent, true, false};
    case PhoneCondition::offline:
      break;
  }
  // On its way down: a start now would be refused, or undone by the stop still running.
  if (auto word = actionBusyWord(phone, now)) return {*word, &icons::clock, PhoneTone::accent, false, true};
  return {"Start phone", &icons::power, PhoneTone::accent, true, false};
}

// The first matching check wins, so the order is the rule: setup, maintenance and busy holds come
// before any question of money, and `start` is what remains when nothing else applies.
PrimaryRoute primaryRoute(const models::CloudPhone& phone, WalletCents wallet, Instant now, const TimeZone& zone) {
  if (phone.status == models::DeviceStatus::provisioning) return {PrimaryStep::holdSetup};
  if (phone.underMaintenance(now)) return {PrimaryStep::holdMaintenance};
  if (actionBusyWord(phone, now)) return {PrimaryStep::holdBusy};
  const PhoneCondition condition = models::conditionOf(phone, now);
  if (condition == PhoneCondition::suspended) return {PrimaryStep::saySuspended};
  if (owingWallet(phone) && !isSharedWithMe(phone)) {
    PrimaryRoute route{PrimaryStep::topUp};
    // A wallet of -250 gives a shortfall of 250. An unknown wallet, or one at zero or above,
    // leaves it empty, and the route is still `topUp`.
    if (wallet && *wallet < 0) route.shortfall = -*wallet;
    return route;
  }
  // The helper's words serve as the test as well: no words means this case does not apply and the
  // chain goes on.
  if (auto words = ownerNotPaidWords(phone)) return {.step = PrimaryStep::sayNotPaid, .words = std::move(words)};
  if (auto words = expiredHeldWords(phone, now, zone)) {
    return {.step = PrimaryStep::sayExpired, .words = std::move(words)};
  }
  // Must stay after the `expiredHeldWords` check, which takes out the expired phones that only get
  // an explanation. Placed earlier, this line would send them to the renew page too.
  if (phone.status == models::DeviceStatus::expired) return {PrimaryStep::renew};
  if (condition == PhoneCondition::online) return {PrimaryStep::open};
  return {PrimaryStep::start};
}

std::vector<models::Plan> biggerPlans(const std::vector<models::Plan>& catalogue, bool loaded,
                                      const models::Plan& current) {
  std::vector<models::Plan> bigger;
  if (!loaded) return bigger;
  for (const models::Plan& plan : catalogue) {
    // The comparison is strict, so the current plan and others at its price are left out. With a
    // current price of 500 and a catalogue of 500, 900, 700, the result is 900, 700, not sorted by
    // price.
    if (plan.monthlyCents() > current.monthlyCents()) bigger.push_back(plan);
  }
  return bigger;
}

std::optional<models::Plan> nextPlan(const std::vector<models::Plan>& catalogue, bool loaded,
                                     const models::Plan& current) {
  const auto bigger = biggerPlans(catalogue, loaded, current);
  // min_element keeps the first of equal prices, which is the catalogue's order.
  const auto cheapest = std::min_element(bigger.begin(), bigger.end(), [](const auto& a, const auto& b) {
    return a.monthlyCents() < b.monthlyCents();
  });
  // An unloaded catalogue and a phone already on the dearest plan both end here, since `bigger` is
  // empty in either case. Otherwise the plan is returned as a copy, because `bigger` dies with the
  // call.
  if (cheapest == bigger.end()) return std::nullopt;
  return *cheapest;
}

}  // namespace zelvo::devices
