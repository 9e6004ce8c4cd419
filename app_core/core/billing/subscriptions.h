#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/wallet_entry.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo::billing {

// The user's own phones whose state is known, in the order their paid time ends: expired ones first, then by
// renewal instant, then by name. Phones shared from another account are left out.
std::vector<models::CloudPhone> subscriptionsByEnd(const std::vector<models::CloudPhone>& phones,
                                                   const std::function<bool(const models::CloudPhone&)>& settled);
// The same order without copies: valid while `phones` is unchanged.
std::vector<const models::CloudPhone*> subscriptionOrder(
    const std::vector<models::CloudPhone>& phones, const std::function<bool(const models::CloudPhone&)>& settled);
// Those of `phones` that renew by themselves, in the same order.
std::vector<models::CloudPhone> renewing(const std::vector<models::CloudPhone>& phones);
// The plans' monthly prices added up, in currency units.
double monthlyCost(const std::vector<models::CloudPhone>& phones);
// A phone's next renewal in whole cents, rounded half away from zero.
std::int64_t renewalCents(const models::CloudPhone& phone);

// The first renewing phone after which the renewals so far cost more than the balance, when it is not the first.
struct RunsShort {
  std::int64_t shortCents = 0;
  std::size_t position = 0;
  models::CloudPhone phone;
};
std::optional<RunsShort> balanceRunsShort(const std::vector<models::CloudPhone>& renewingPhones,
                                          std::int64_t balanceCents);

// What the low-balance banner says: the amount missing and the day it is needed; none when nothing runs short or
// the balance is not read yet.
struct LowBalance {
  std::int64_t cents = 0;
  Instant date;
  bool operator==(const LowBalance&) const = default;
};
std::optional<LowBalance> lowBalanceOf(const std::vector<models::CloudPhone>& renewingPhones,
                                       std::optional<std::int64_t> balanceCents);
// "Low balance for Mar 7"
std::string lowBalanceText(const LowBalance& low, const TimeZone& zone = TimeZone::local());
// "Add $4.99"
std::string lowBalanceAddText(const LowBalance& low);

// "Next renewal: Work, $9.99 on Mar 7"; none without a renewing phone or a read balance.
std::optional<std::string> nextRenewalLine(const std::vector<models::CloudPhone>& renewingPhones,
                                           std::optional<std::int64_t> balanceCents,
                                           const TimeZone& zone = TimeZone::local());
// "$29.98/month"
std::string monthlyCostText(const std::vector<models::CloudPhone>& renewingPhones);

// The subscriptions page's summary: "$29.98/month across 2 of 3 phones", or "None set to renew".
std::string subscriptionsSummary(const std::vector<models::CloudPhone>& subscriptions);
std::string subscriptionsSummary(const std::vector<const models::CloudPhone*>& subscriptions);
inline constexpr const char* kSubscriptionsFooter =
    "Tap a subscription to extend it, change its term, stop the renewal, or renew an expired phone. Deleting a phone "
    "ends its subscription with it.";

// Every blank of `text` made a no-break space (U+00A0), so a date phrase never breaks across lines.
std::string keptTogether(std::string text);
// "Pro · 1 month · Renews Mar 7": plan and term, then how the paid time ends (the renewal's date only when asked or
// when the phone renews), or the expiry and what became of its data.
std::string subscriptionLine(const models::CloudPhone& phone, bool withDate, const TimeZone& zone = TimeZone::local());

// How one subscription row reads.
enum class SubscriptionTone { muted, warning, error, primary };
struct SubscriptionRowLook {
  std::string subtitle;
  SubscriptionTone subtitleTone = SubscriptionTone::muted;
  std::string value;  // "Ends Mar 7" while ending, else "$9.99/mo"
  SubscriptionTone valueTone = SubscriptionTone::primary;
  bool plainValue = false;  // the ending date, not tabular figures
  bool operator==(const SubscriptionRowLook&) const = default;
};
SubscriptionRowLook subscriptionRowLook(const models::CloudPhone& phone, Instant now,
                                        const TimeZone& zone = TimeZone::local());

// The wallet page shows two panes from this width on.
inline constexpr int kWalletTwoPanesFrom = 820;
inline bool walletInTwoPanes(int width) { return width >= kWalletTwoPanesFrom; }

inline constexpr const char* kOwedNote = "Owed from a refund; adding money clears it.";
inline constexpr const char* kWalletNotAvailable = "The wallet is not available on this account yet.";
inline constexpr const char* kSubscriptionsUnchecked = "Your subscriptions show here once your phones have been checked.";
inline constexpr const char* kNoSubscriptions = "No subscriptions yet. Your first phone starts one.";
// The wallet page's recent activity and "Coming up" show this many before a view-all row.
inline constexpr std::size_t kRecentActivityShown = 5;
inline constexpr std::size_t kComingUpShown = 3;

// A wallet entry's value: "+$10.00" in, "−$9.99" otherwise (U+2212).
std::string walletEntryValue(std::int64_t cents);
// "Mar 7 · Work": the short date and the entry's detail when it has one.
std::string walletEntrySubtitle(const models::WalletEntry& entry, const TimeZone& zone = TimeZone::local());

}  // namespace zelvo::billing
