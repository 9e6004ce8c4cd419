#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/sharing.h"
#include "core/theme/icons/icon_spec.h"
#include "core/util/local_time.h"

namespace zelvo::devices {

// The texts the phone page shows about a phone's state, time and money. Each is a pure function of the record,
// the wallet balance as last read (none before the wallet was loaded), and `now` in `zone`; nothing is kept.

// The palette role a notice or a button is drawn in; the screens turn it into the current palette's colour.
enum class PhoneTone { error, warning, maintenance, accent };

// The state banner above the phone page's body.
struct PhoneNotice {
  std::string title;
  std::string body;
  PhoneTone tone = PhoneTone::accent;
  const IconSpec* icon = nullptr;  // a long-lived constant

  bool operator==(const PhoneNotice&) const = default;
};

// The time chip's content on the drawn phone.
struct PhoneTag {
  std::string text;
  bool urgent = false;

  bool operator==(const PhoneTag&) const = default;
};

using WalletCents = std::optional<std::int64_t>;

// A phone shared with this account by another (as opposed to the user's own).
inline bool isSharedWithMe(const models::CloudPhone& phone) { return phone.sharedFrom.has_value(); }
// The user owns the phone or the owner lets them renew it.
inline bool mayRenew(const models::CloudPhone& phone) { return !phone.sharedFrom || phone.canRenew == true; }
// Suspended because the owner's wallet went below zero.
bool owingWallet(const models::CloudPhone& phone);

std::optional<PhoneNotice> bannerFor(const models::CloudPhone& phone, WalletCents wallet, Instant now,
                                     const TimeZone& zone = TimeZone::local());
// The expiry sentences of an expired phone's banner.
std::string expiredBody(const models::CloudPhone& phone, Instant now, const TimeZone& zone = TimeZone::local());
// "<Start> to <end>." of a planned window: the end as a clock time alone when it falls on the start's local date.
std::string plannedWindowWords(const models::MaintenanceWindow& window, Instant now,
                               const TimeZone& zone = TimeZone::local());

// Why a tap on a phone that cannot be run by this user does nothing: the toast of an expired phone that offers no
// renewal, and of a phone shared with the user whose owner has not paid ("Lab phone is stopped: the owner's balance
// is not paid"); none for any other phone.
std::optional<std::string> expiredHeldWords(const models::CloudPhone& phone, Instant now,
                                            const TimeZone& zone = TimeZone::local());
std::optional<std::string> ownerNotPaidWords(const models::CloudPhone& phone);

std::string unpaidWords(const models::CloudPhone& phone, WalletCents wallet, Instant now,
                        const TimeZone& zone = TimeZone::local());
// Whole cents the user owes for the phone; none when nothing counts as an amount.
std::optional<std::int64_t> owedCents(const models::CloudPhone& phone, WalletCents wallet);
// `compact` when the drawn phone is narrower than `kCompactTagBelow`.
inline constexpr double kCompactTagBelow = 150;
std::optional<PhoneTag> tagFor(const models::CloudPhone& phone, WalletCents wallet, bool compact, Instant now,
                               const TimeZone& zone = TimeZone::local());
// "3 days", "1 day", "5 hours", "1 hour", "under an hour": days from the service's count, hours from `span`.
std::string leftInWords(std::chrono::microseconds span, const models::CloudPhone& phone);
// "Expired", or by local calendar dates "Expired today", "Expired yesterday", "Expired 4 days ago".
std::string expiredWords(Instant renews, Instant now, bool compact, const TimeZone& zone = TimeZone::local());
// The Renew row's value: "3d 4h", "12d", or none.
std::optional<std::string> spanLeft(const models::CloudPhone& phone, Instant now,
                                    const TimeZone& zone = TimeZone::local());
bool endingSoon(const models::CloudPhone& phone);
// The shared-phone sheet's "Time left": none without an end, "Ended", "3 days", … "Less than an hour".
std::optional<std::string> shareTimeLeft(std::optional<Instant> end, Instant now);
// The Sharing row's value; `shares` are the phone's loaded shares, null when not loaded.
std::string sharingValue(const models::CloudPhone& phone, const std::vector<models::DeviceShare>* shares, Instant now,
                         const TimeZone& zone = TimeZone::local());

// When a share ends, in local time: "today, 3:05 PM", "tomorrow, 9:00 AM", "Mar 9, 8:15 AM" two days ahead, else
// (three days or more, or an earlier date) the long date alone.
std::string shareEnd(Instant end, Instant now, const TimeZone& zone = TimeZone::local());
// "No end date", or "Until " and `shareEnd`.
std::string shareUntil(std::optional<Instant> end, Instant now, const TimeZone& zone = TimeZone::local());

// Whole days between the local calendar dates of `from` and `to` (a daylight-saving change does not count).
std::int64_t calendarDaysBetween(Instant from, Instant to, const TimeZone& zone);

}  // namespace zelvo::devices
