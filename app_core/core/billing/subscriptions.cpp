/*
 * Orders a user's phone subscriptions, sets their coming renewals against the wallet balance, and
 * words the results for display. The functions keep no state but build on each other:
 * subscriptionOrder gives the sequence, renewing filters without reordering, and the balance
 * functions walk that list from the front. They take the first phone as the next to renew and do
 * not sort, so callers must pass phones in renewal order. Balances are compared in whole cents,
 * while monthly totals are floating-point sums meant for text.
 */
#include "core/billing/subscriptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/util/fmt.h"

namespace zelvo::billing {
namespace {

bool isExpired(const models::CloudPhone& phone) { return phone.status == models::DeviceStatus::expired; }

std::int64_t addedCents(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // A sum that is too large sticks at the highest value and so still exceeds the balance; wrapped
  // to a negative number it would look affordable.
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
  return sum;
}

}  // namespace

std::vector<const models::CloudPhone*> subscriptionOrder(
    const std::vector<models::CloudPhone>& phones, const std::function<bool(const models::CloudPhone&)>& settled) {
  std::vector<const models::CloudPhone*> own;
  for (const models::CloudPhone& phone : phones) {
    // The shared check comes first, so settled is asked only about the user's own phones.
    if (!phone.sharedFrom && settled(phone)) own.push_back(&phone);
  }
  // Phones equal in expiry, renewal instant and name keep their input order. Only pointers into
  // the caller's vector are moved here, no phones.
  std::stable_sort(own.begin(), own.end(), [](const models::CloudPhone* a, const models::CloudPhone* b) {
    // When exactly one of the two is expired, that one goes first whatever the dates: an expired
    // phone dated Mar 9 stands before an active one dated Mar 7.
    if (isExpired(*a) != isExpired(*b)) return isExpired(*a);
    if (a->renews != b->renews) return a->renews < b->renews;
    return a->name < b->name;
  });
  return own;
}

std::vector<models::CloudPhone> subscriptionsByEnd(const std::vector<models::CloudPhone>& phones,
                                                   const std::function<bool(const models::CloudPhone&)>& settled) {
  std::vector<models::CloudPhone> own;
  for (const models::CloudPhone* phone : subscriptionOrder(phones, settled)) own.push_back(*phone);
  return own;
}

std::vector<models::CloudPhone> renewing(const std::vector<models::CloudPhone>& phones) {
  std::vector<models::CloudPhone> kept;
  for (const models::CloudPhone& phone : phones) {
    // An expired phone may still have autoRenew set, so both are checked.
    if (!isExpired(phone) && phone.autoRenew) kept.push_back(phone);
  }
  return kept;
}

double monthlyCost(const std::vector<models::CloudPhone>& phones) {
  double total = 0;
  // Counts whatever it is given, at the plan's monthly price rather than the price of the term, so
  // leaving out phones that do not renew is up to the caller.
  for (const models::CloudPhone& phone : phones) total += phone.plan.monthlyPrice;
  return total;
}

std::int64_t renewalCents(const models::CloudPhone& phone) {
  const double cents = phone.termPrice() * 100;
  // llround has no defined result for a value outside 64 bits, and the bound stays a little below
  // that limit. Such a price, or one that is not a number, counts as costing nothing.
  if (!std::isfinite(cents) || std::abs(cents) >= 9.0e18) return 0;
  return std::llround(cents);
}

// Adds renewals in list order until the sum passes the balance. With 1500 cents and two renewals
// of 999 the sum reaches 1998 at position 1, which is 498 short; a sum equal to the balance is
// still covered.
std::optional<RunsShort> balanceRunsShort(const std::vector<models::CloudPhone>& renewingPhones,
                                          std::int64_t balanceCents) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < renewingPhones.size(); ++i) {
    total = addedCents(total, renewalCents(renewingPhones[i]));
    if (total <= balanceCents) continue;
    // A shortage at the very first phone is not reported here, because lowBalanceOf tests that
    // case itself before calling.
    if (i == 0) return std::nullopt;
    return RunsShort{total - balanceCents, i, renewingPhones[i]};
  }
  return std::nullopt;
}

std::optional<LowBalance> lowBalanceOf(const std::vector<models::CloudPhone>& renewingPhones,
                                       std::optional<std::int64_t> balanceCents) {
  // A balance not yet read is not the same as a balance of zero: only the latter can run short.
  if (renewingPhones.empty() || !balanceCents) return std::nullopt;
  const models::CloudPhone& first = renewingPhones.front();
  const std::int64_t price = renewalCents(first);
  // With 500 cents and a first renewal of 999, 499 are missing on that phone's date. Later
  // renewals are not added in, so the banner asks just for what the earliest shortage needs.
  if (price > *balanceCents) return LowBalance{price - *balanceCents, first.renews};
  const std::optional<RunsShort> later = balanceRunsShort(renewingPhones, *balanceCents);
  if (!later) return std::nullopt;
  return LowBalance{later->shortCents, later->phone.renews};
}

std::string lowBalanceText(const LowBalance& low, const TimeZone& zone) {
  return "Low balance for " + Fmt::date(low.date, zone);
}

std::string lowBalanceAddText(const LowBalance& low) { return "Add " + Fmt::priceCents(low.cents); }

std::optional<std::string> nextRenewalLine(const std::vector<models::CloudPhone>& renewingPhones,
                                           std::optional<std::int64_t> balanceCents, const TimeZone& zone) {
  // The balance serves only as a sign that the wallet has been read; its amount does not enter the
  // text.
  if (renewingPhones.empty() || !balanceCents) return std::nullopt;
  const models::CloudPhone& first = renewingPhones.front();
  return "Next renewal: " + first.name + ", " + Fmt::price(first.termPrice()) + " on " + Fmt::date(first.renews, zone);
}

std::string monthlyCostText(const std::vector<models::CloudPhone>& renewingPhones) {
  return Fmt::price(monthlyCost(renewingPhones)) + "/month";
}

std::string subscriptionsSummary(const std::vector<const models::CloudPhone*>& subscriptions) {
  std::size_t renewingCount = 0;
  double cost = 0;
  for (const models::CloudPhone* phone : subscriptions) {
    // Phones skipped here add no cost but stay in the total count, which is what makes the "2 of
    // 3" wording possible.
    if (isExpired(*phone) || !phone->autoRenew) continue;
    ++renewingCount;
    cost += phone->plan.monthlyPrice;
  }
  if (renewingCount == 0) return "None set to renew";
  std::string line = Fmt::price(cost) + "/month across ";
  if (renewingCount < subscriptions.size()) line += std::to_string(renewingCount) + " of ";
  // The noun follows the full count, not the renewing one, hence "1 of 3 phones". When all of them
  // renew, the "of" part is left out.
  line += std::to_string(subscriptions.size()) + (subscriptions.size() == 1 ? " phone" : " phones");
  return line;
}

std::string subscriptionsSummary(const std::vector<models::CloudPhone>& subscriptions) {
  std::vector<const models::CloudPhone*> all;
  for (const models::CloudPhone& phone : subscriptions) all.push_back(&phone);
  return subscriptionsSummary(all);
}

std::string keptTogether(std::string text) {
  std::string out;
  // Going byte by byte is enough for UTF-8, where a space byte never occurs inside a longer
  // character.
  for (char c : text) {
    if (c == ' ') {
      out += "\u00A0";
    } else {
      out += c;
    }
  }
  return out;
}

std::string subscriptionLine(const models::CloudPhone& phone, bool withDate, const TimeZone& zone) {
  std::string line = phone.plan.name + " · " + std::string(phone.term.label());
  if (isExpired(phone)) {
    // Without a retention date the data is described as already gone.
    if (!phone.retainedUntil) return line + " · Expired, data removed";
    return line + " · Expired, data kept until " + Fmt::date(*phone.retainedUntil, zone);
  }
  if (!phone.autoRenew && !withDate) return line;
  // Only the closing date phrase is bound together, so a narrow row can still break at the dots
  // before it.
  return line + " · " + keptTogether((phone.autoRenew ? "Renews " : "Ends ") + Fmt::date(phone.renews, zone));
}

SubscriptionRowLook subscriptionRowLook(const models::CloudPhone& phone, Instant now, const TimeZone& zone) {
  const bool expired = isExpired(phone);
  // Ending means still running but not renewing. Such a row carries its date in the value, so the
  // subtitle is asked to leave it out.
  const bool ending = !expired && !phone.autoRenew;
  const bool soon = models::wholeDaysLeft(phone.renews, now) <= 3;
  SubscriptionRowLook look;
  look.subtitle = subscriptionLine(phone, !ending, zone);
  // Expiry outranks nearness. For an ending phone the warning goes to the value beside the date,
  // and the subtitle stays muted.
  look.subtitleTone = expired ? SubscriptionTone::error
                              : (soon && !ending ? SubscriptionTone::warning : SubscriptionTone::muted);
  if (ending) {
    look.value = keptTogether("Ends " + Fmt::date(phone.renews, zone));
    look.valueTone = soon ? SubscriptionTone::warning : SubscriptionTone::muted;
    look.plainValue = true;
  } else {
    look.value = Fmt::price(phone.termPrice()) + std::string(phone.term.suffix());
    look.valueTone = expired ? SubscriptionTone::error : SubscriptionTone::primary;
  }
  return look;
}

std::string walletEntryValue(std::int64_t cents) {
  if (cents > 0) return "+" + Fmt::priceCents(cents);
  // The size is made positive because the minus sign is written separately in front; the lowest
  // 64-bit value cannot be negated and becomes the highest.
  const std::int64_t size = cents == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                               : -cents;
  return "\u2212" + Fmt::priceCents(size);
}

std::string walletEntrySubtitle(const models::WalletEntry& entry, const TimeZone& zone) {
  std::string line = Fmt::date(entry.at, zone);
  if (!entry.detail.empty()) line += " · " + entry.detail;
  return line;
}

}  // namespace zelvo::billing
