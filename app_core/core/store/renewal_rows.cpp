/*
 * Decides what each phone in the renewals panel needs and how its row reads. renewalNeed
 * classifies the phone first; its result then selects the colour, the status line and the action
 * pill, while the dates and the countdown ring are worked out from the phone and the time given.
 * The functions keep no state, so a row must be computed again as time passes.
 */
#include "core/store/renewal_rows.h"

#include <algorithm>
#include <cmath>

#include "core/models/cloud_phone.h"
#include "core/util/fmt.h"

namespace zelvo::store {
namespace {

bool expired(const models::CloudPhone& phone) { return phone.status == models::DeviceStatus::expired; }

}  // namespace

RenewalNeed renewalNeed(const models::CloudPhone& phone, std::int64_t shortCents, bool canTopUp) {
  // Expiry is tested first, so a stopped phone stays stopped whatever its auto-renew flag or the
  // wallet says.
  if (expired(phone)) return RenewalNeed::stopped;
  if (!phone.autoRenew) return RenewalNeed::act;
  if (shortCents < 1) return RenewalNeed::none;
  return canTopUp ? RenewalNeed::topUp : RenewalNeed::act;
}

theme::Color renewalTone(RenewalNeed need, const theme::AppPalette& palette) {
  switch (need) {
    case RenewalNeed::stopped:
      return palette.error;
    case RenewalNeed::act:
    case RenewalNeed::topUp:
      return palette.warning;
    case RenewalNeed::none:
      break;
  }
  return palette.accent;
}

RenewalNeed mostPressing(const std::vector<RenewalNeed>& needs) {
  RenewalNeed most = RenewalNeed::none;
  // The enumerators compare by their declared order, so that order is the ranking and rearranging
  // RenewalNeed would change the result. Starting from none, the last one, also settles the empty
  // list.
  for (RenewalNeed need : needs) most = std::min(most, need);
  return most;
}

std::string renewalDates(const models::CloudPhone& phone, const RenewalRowFacts& facts, Instant now,
                         const TimeZone& zone) {
  if (expired(phone)) {
    if (phone.dataRemoved(now)) return "Data removed, so it cannot be renewed";
    if (phone.retainedUntil && *phone.retainedUntil > now)
      return "Data kept until " + Fmt::date(*phone.retainedUntil, zone);
    return "Its data has been removed";
  }
  // A trial the wallet cannot carry on shows the exact time it ends instead of a price.
  if (phone.trial && facts.shortCents >= 1) {
    return "Free trial ends " + Fmt::date(phone.renews, zone) + ", " + Fmt::clock(phone.renews, zone);
  }
  const std::string line = std::string(phone.autoRenew ? "Renews" : "Ends") + " " + Fmt::date(phone.renews, zone);
  // A phone shared by someone else gets the date without the price.
  if (phone.sharedFrom) return line;
  return line + " · " + Fmt::price(phone.termPrice());
}

std::optional<RenewalStatus> renewalStatus(const models::CloudPhone& phone, const RenewalRowFacts& facts) {
  using Mark = RenewalStatus::Mark;
  if (facts.need == RenewalNeed::stopped) return std::nullopt;
  // The need is also act when auto-renew is on but the wallet is short and cannot be topped up;
  // that case goes on to the balance texts below.
  if (facts.need == RenewalNeed::act && !phone.autoRenew)
    return RenewalStatus{Mark::exclamation, true, "Auto-renew off"};
  // With no known balance the row says nothing about money, because shortCents alone would read as
  // "covers it" at its default of 0.
  if (!facts.balanceCents) return std::nullopt;
  if (facts.shortCents >= 1 && phone.trial) {
    return RenewalStatus{Mark::exclamation, true, "Add " + Fmt::priceCents(facts.shortCents) + " to keep it"};
  }
  if (facts.shortCents < 1) return RenewalStatus{Mark::check, false, "Balance covers it"};
  return RenewalStatus{Mark::exclamation, true, Fmt::priceCents(facts.shortCents) + " short"};
}

std::optional<RenewalPill> renewalPill(const models::CloudPhone& phone, RenewalNeed need, Instant now) {
  if ((need == RenewalNeed::stopped || need == RenewalNeed::act) && phone.offersRenew(now)) return RenewalPill::renew;
  if (need == RenewalNeed::topUp) return RenewalPill::loadWallet;
  return std::nullopt;
}

CountdownReading countdownReading(const models::CloudPhone& phone, Instant now) {
  using std::chrono::duration_cast;
  if (expired(phone)) {
    if (phone.retainedUntil) {
      // Whole hours are counted before dividing, so 60 hours left is 2.5 days: the ring is 2.5 / 7
      // full and the text rounds up to "3d". Less than one hour counts as 0 and falls through to
      // the stopped reading.
      const double days =
          static_cast<double>(duration_cast<std::chrono::hours>(*phone.retainedUntil - now).count()) / 24;
      if (days > 0) {
        return {std::clamp(days / 7, 0.0, 1.0), std::to_string(static_cast<long long>(std::ceil(days))) + "d", "left"};
      }
    }
    return {0, "!", "stopped"};
  }
  const std::int64_t days = models::wholeDaysLeft(phone.renews, now);
  if (days > 0) {
    // The ring is full from three days upwards and drops by a third for each day below that.
    return {std::clamp(static_cast<double>(days) / 3, 0.0, 1.0), std::to_string(days), days == 1 ? "day" : "days"};
  }
  const std::int64_t minutes =
      std::max<std::int64_t>(duration_cast<std::chrono::minutes>(phone.renews - now).count(), 0);
  // The divisor 72 below is the same three-day scale in hours. With 90 minutes left the text is
  // "1h" and the ring 1.5 / 72 full; once the time has passed, the ring is empty and the text
  // stays at "1m".
  const double hours = static_cast<double>(minutes) / 60;
  const std::string big = hours >= 1 ? std::to_string(static_cast<long long>(std::floor(hours))) + "h"
                                     : std::to_string(std::max<std::int64_t>(minutes, 1)) + "m";
  return {std::clamp(hours / 72, 0.0, 1.0), big, "left"};
}

bool countsMinutes(const models::CloudPhone& phone, Instant now) {
  // Matches the point where countdownReading leaves whole days, so the two must change together.
  return !expired(phone) && models::wholeDaysLeft(phone.renews, now) <= 0;
}

std::optional<std::string> moreRenewalsText(std::size_t visible) {
  // Returning here also keeps the unsigned subtraction below from wrapping round.
  if (visible <= kRenewalRows) return std::nullopt;
  const std::size_t more = visible - kRenewalRows;
  if (more == 1) return "And 1 more phone";
  return "And " + std::to_string(more) + " more phones";
}

bool renewalColumns(double width, std::size_t rows) { return width >= 1000 && rows >= 2; }

}  // namespace zelvo::store
