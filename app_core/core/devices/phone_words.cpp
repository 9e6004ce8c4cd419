/*
 * Turns a phone record, the wallet balance and the time into the phone page's banner, chip, row
 * values and sentences. bannerFor and tagFor choose by the phone's condition and leave the wording
 * to smaller functions, with owedCents supplying the amount to both. Day wording comes from two
 * sources: local calendar dates for expiry and share ends, and the service's own daysLeft for the
 * time to a renewal. They can differ by a day, so one should not be swapped for the other.
 */
#include "core/devices/phone_words.h"

#include <algorithm>
#include <cctype>

#include "core/models/phone_condition.h"
#include "core/models/phone_notes.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/fmt.h"

namespace zelvo::devices {
namespace {

using namespace std::chrono_literals;
using models::CloudPhone;
using models::DeviceStatus;
using models::PhoneCondition;

// Drops the time of day in `zone`. Subtracting two results counts dates, so a day of 23 or 25
// hours still counts as one.
std::chrono::sys_days localDate(Instant at, const TimeZone& zone) {
  const CivilTime civil = zone.civil(at);
  return std::chrono::sys_days{std::chrono::year{civil.year} / civil.month / civil.day};
}

std::string capitalised(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char of a non-ASCII text can hold.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// Zero takes the plural: "0 days".
std::string counted(std::int64_t n, const char* one, const char* many) {
  return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
}

std::string withMessage(std::string text, const std::string& message) {
  if (message.empty()) return text;
  return text + " " + message;
}

}  // namespace

// From 23:30 to 00:15 the next morning is 1, though 45 minutes passed. The result is negative when
// `to` falls on an earlier date.
std::int64_t calendarDaysBetween(Instant from, Instant to, const TimeZone& zone) {
  return (localDate(to, zone) - localDate(from, zone)).count();
}

bool owingWallet(const CloudPhone& phone) {
  return phone.status == DeviceStatus::suspended && phone.suspensionReason == models::SuspensionReason::walletOwing;
}

// Joins an optional sentence about the data with one about the renewal. Removed data decides both,
// ahead of any kept-until date or right to renew.
std::string expiredBody(const CloudPhone& phone, Instant now, const TimeZone& zone) {
  const bool removed = phone.dataRemoved(now);
  std::optional<std::string> first;
  if (removed) {
    first = "The data on this phone has been removed.";
  } else if (phone.retainedUntil && *phone.retainedUntil > now) {
    first = "Your data is kept until " + Fmt::date(*phone.retainedUntil, zone) + ".";
  }
  std::string second;
  if (removed) {
    second = "It can no longer be renewed. Get a new phone from the Store instead.";
  } else if (mayRenew(phone)) {
    // "Before then" points at the date in the first sentence, so it is used only when that
    // sentence exists.
    second = first ? "Renew before then to keep it." : "Renew it to start it again.";
  } else {
    second = "Only the owner can renew it.";
  }
  return first ? *first + " " + second : second;
}

std::optional<std::string> expiredHeldWords(const CloudPhone& phone, Instant now, const TimeZone& zone) {
  if (phone.status != DeviceStatus::expired || phone.offersRenew(now)) return std::nullopt;
  return phone.name + " has expired. " + expiredBody(phone, now, zone);
}

std::optional<std::string> ownerNotPaidWords(const CloudPhone& phone) {
  if (phone.status != DeviceStatus::suspended || !isSharedWithMe(phone)) return std::nullopt;
  if (owingWallet(phone)) return phone.name + " is stopped: the owner's balance is not paid";
  // A user who may renew gets none here, because paying is open to them. The wallet case above has
  // no such exception.
  if (phone.suspensionReason == models::SuspensionReason::dunningExhausted && !mayRenew(phone)) {
    return phone.name + " is stopped: the owner's renewal is not paid";
  }
  return std::nullopt;
}

std::string plannedWindowWords(const models::MaintenanceWindow& window, Instant now, const TimeZone& zone) {
  // The whole local date decides, not its day of the month: a window a month long is not a one-day window.
  const bool sameDate = localDate(window.startsAt, zone) == localDate(window.endsAt, zone);
  // On a shared date the start has already named the day, so the clock time is enough.
  const std::string end = sameDate ? Fmt::clock(window.endsAt, zone) : models::maintenanceEnd(window.endsAt, now, zone);
  return capitalised(models::maintenanceEnd(window.startsAt, now, zone)) + " to " + end + ".";
}

// Conditions that stop the phone come first, then an upgrade, then planned maintenance, so a
// planned window never covers a more pressing notice. toolsBusy tests whether there is a result,
// so a new banner here also hides the reasons on the tool rows.
std::optional<PhoneNotice> bannerFor(const CloudPhone& phone, WalletCents wallet, Instant now, const TimeZone& zone) {
  if (phone.fromSnapshot) return std::nullopt;
  const PhoneCondition condition = models::conditionOf(phone, now);
  switch (condition) {
    case PhoneCondition::expired:
      return PhoneNotice{"Expired", expiredBody(phone, now, zone), PhoneTone::error, &icons::warningMark};
    case PhoneCondition::unpaid:
      return PhoneNotice{"Not paid", unpaidWords(phone, wallet, now, zone), PhoneTone::warning, &icons::warningMark};
    case PhoneCondition::maintenance: {
      const auto window = models::activeMaintenanceOf(phone, now);
      // The condition can hold without a window to quote, and the body then falls back to "Back
      // soon."
      std::string body = window ? withMessage("Expected to be up by " + models::maintenanceEnd(window->endsAt, now, zone) + ".",
                                              window->message)
                                : "Back soon.";
      return PhoneNotice{"Maintenance", std::move(body), PhoneTone::maintenance, &icons::clock};
    }
    default:
      break;
  }
  // Matches the busy word's exact text; if that word is changed where it is made, this banner
  // stops showing. Other work gives no banner of its own.
  if (condition == PhoneCondition::working && models::busyWordOf(phone, now) == "Upgrading") {
    return PhoneNotice{"Upgrading", "Back in a few minutes.", PhoneTone::accent, &icons::clock};
  }
  if (const auto window = models::upcomingMaintenanceOf(phone, now)) {
    return PhoneNotice{"Maintenance planned", withMessage(plannedWindowWords(*window, now, zone), window->message),
                       PhoneTone::maintenance, &icons::clock};
  }
  return std::nullopt;
}

std::optional<std::int64_t> owedCents(const CloudPhone& phone, WalletCents wallet) {
  if (owingWallet(phone)) {
    // A debt is a negative balance: -250 gives 250. For a shared phone the balance read is not the
    // owner's, and before the wallet is loaded there is nothing to count.
    if (!isSharedWithMe(phone) && wallet && *wallet < 0) return -*wallet;
    return std::nullopt;
  }
  if (mayRenew(phone) && phone.renewalCents > 0) return phone.renewalCents;
  return std::nullopt;
}

std::string unpaidWords(const CloudPhone& phone, WalletCents wallet, Instant now, const TimeZone& zone) {
  const auto owed = owedCents(phone, wallet);
  const std::optional<std::string> amount = owed ? std::optional(Fmt::priceCents(*owed)) : std::nullopt;
  std::optional<Instant> deadline = phone.graceUntil;
  // graceUntil wins whenever it is set; retainedUntil stands in only while it is still ahead.
  if (!deadline && phone.retainedUntil && *phone.retainedUntil > now) deadline = phone.retainedUntil;
  const std::optional<std::string> by = deadline ? std::optional("by " + Fmt::date(*deadline, zone)) : std::nullopt;

  // A wallet debt and a missed renewal need different remedies. Loading the wallet restarts the
  // phone by itself, while a renewal has to be paid for this phone.
  if (owingWallet(phone)) {
    if (isSharedWithMe(phone)) return "Stopped because the owner's balance is not paid.";
    const std::string owes = amount ? "You owe " + *amount + "." : "Your balance is below zero.";
    return owes + " " + (by ? "Load your wallet " + *by + " and it starts again on its own."
                            : "Load your wallet and it starts again on its own.");
  }
  if (isSharedWithMe(phone) && phone.canRenew != true) return "Stopped because the owner's renewal was not paid.";
  const std::string missed = amount ? "The renewal of " + *amount + " was not paid." : "A renewal was not paid.";
  return missed + " " + (by ? "Pay it " + *by + " to keep this phone." : "Paying it starts the phone again.");
}

// Hours are rounded down: with daysLeft 0, a span of 5 h 40 min gives "5 hours". A span below one
// hour, negative ones included, gives "under an hour".
std::string leftInWords(std::chrono::microseconds span, const CloudPhone& phone) {
  if (phone.daysLeft >= 1) return counted(phone.daysLeft, "day", "days");
  const auto hours = std::chrono::floor<std::chrono::hours>(span).count();
  if (hours >= 1) return counted(hours, "hour", "hours");
  return "under an hour";
}

std::string expiredWords(Instant renews, Instant now, bool compact, const TimeZone& zone) {
  if (compact) return "Expired";
  const auto days = calendarDaysBetween(renews, now, zone);
  // Calendar dates decide: an expiry at 23:00 reads "Expired yesterday" at 01:00. A renewal time
  // still ahead of `now` also lands here.
  if (days < 1) return "Expired today";
  if (days == 1) return "Expired yesterday";
  return "Expired " + std::to_string(days) + " days ago";
}

// True from three days down, and only where the user can act: a phone that renews itself, or that
// they may not renew, is not urgent.
bool endingSoon(const CloudPhone& phone) {
  if (!mayRenew(phone) || phone.autoRenew) return false;
  if (phone.status == DeviceStatus::provisioning || phone.status == DeviceStatus::expired) return false;
  return phone.daysLeft < 4;
}

// The first fact that applies fills the chip: money owed, expiry, the end of the share, the
// renewal, then plain "Shared". A share with an end date therefore shows that date even when the
// user may renew the phone.
std::optional<PhoneTag> tagFor(const CloudPhone& phone, WalletCents wallet, bool compact, Instant now,
                               const TimeZone& zone) {
  if (phone.fromSnapshot) return std::nullopt;
  const PhoneCondition condition = models::conditionOf(phone, now);
  if (condition == PhoneCondition::unpaid) {
    const auto owed = owedCents(phone, wallet);
    return PhoneTag{owed ? Fmt::priceCents(*owed) + " owed" : "Not paid", true};
  }
  if (condition == PhoneCondition::expired) return PhoneTag{expiredWords(phone.renews, now, compact, zone), true};
  if (phone.sharedFrom && phone.sharedFrom->expiresAt) {
    const std::string date = Fmt::date(*phone.sharedFrom->expiresAt, zone);
    if (compact) return PhoneTag{"Till " + date, false};
    return PhoneTag{(phone.sharedFrom->fromTransfer ? "Kept until " : "Shared until ") + date, false};
  }
  if (mayRenew(phone) && !phone.listed) {
    const std::string word = phone.autoRenew ? "Renews" : "Ends";
    const bool urgent = endingSoon(phone);
    // Both tests are needed: with daysLeft 0 but the renewal still hours ahead, the chip counts
    // the hours instead.
    if (phone.daysLeft < 1 && phone.renews <= now) return PhoneTag{compact ? "Today" : word + " today", urgent};
    const std::string left = leftInWords(phone.renews - now, phone);
    return PhoneTag{compact ? left : word + " in " + left, urgent};
  }
  // Reached by a shared phone without an end date that the user may not renew, or that is listed.
  if (phone.sharedFrom) return PhoneTag{"Shared", false};
  return std::nullopt;
}

std::optional<std::string> spanLeft(const CloudPhone& phone, Instant now, const TimeZone& zone) {
  if (phone.status == DeviceStatus::expired || phone.status == DeviceStatus::provisioning) return std::nullopt;
  // The exact span is shown only if it agrees with the service's count to within a day. If the
  // dates give 9 days and daysLeft is 12, the difference is 3 and the result is "12d".
  if (phone.renews >= now && std::abs(models::wholeDaysLeft(phone.renews, now) - phone.daysLeft) <= 1) {
    return Fmt::span(now, phone.renews, zone);
  }
  if (phone.daysLeft > 0) return std::to_string(phone.daysLeft) + "d";
  return std::nullopt;
}

// Units are rounded down: 47 hours left is "1 day", 59 minutes "Less than an hour". An end equal
// to `now` is already "Ended".
std::optional<std::string> shareTimeLeft(std::optional<Instant> end, Instant now) {
  if (!end) return std::nullopt;
  if (*end <= now) return "Ended";
  const auto left = *end - now;
  const auto days = std::chrono::floor<std::chrono::days>(left).count();
  if (days >= 1) return counted(days, "day", "days");
  const auto hours = std::chrono::floor<std::chrono::hours>(left).count();
  if (hours >= 1) return counted(hours, "hour", "hours");
  return "Less than an hour";
}

std::string sharingValue(const CloudPhone& phone, const std::vector<models::DeviceShare>* shares, Instant now,
                         const TimeZone& zone) {
  if (phone.shareCount == 0) return "Only you";
  if (shares) {
    const auto live = [](const models::DeviceShare& share) {
      return share.status == models::ShareStatus::pending || share.status == models::ShareStatus::active;
    };
    // A time can stand for the whole row only when exactly one share is pending or active. The
    // count also guarantees that find_if below finds one, so the dereference is valid.
    if (std::count_if(shares->begin(), shares->end(), live) == 1) {
      const auto share = std::find_if(shares->begin(), shares->end(), live);
      if (share->expiresAt) return Fmt::span(now, *share->expiresAt, zone) + " left";
    }
  }
  // Also the answer when the shares are not loaded or the single live one has no end, so the row
  // has a value before the list arrives.
  return phone.shareCount == 1 ? "1 person" : std::to_string(phone.shareCount) + " people";
}

std::string shareEnd(Instant end, Instant now, const TimeZone& zone) {
  const auto days = calendarDaysBetween(now, end, zone);
  // Seen on the 7th, an end on the 9th keeps its clock time, while one on the 10th is 3 days off
  // and gets the long date alone. An earlier date must leave here, or it would be worded as a
  // coming one.
  if (days >= 3 || days < 0) return Fmt::dateLong(end, zone);
  const std::string day = days == 0 ? "today" : days == 1 ? "tomorrow" : Fmt::date(end, zone);
  return day + ", " + Fmt::clock(end, zone);
}

std::string shareUntil(std::optional<Instant> end, Instant now, const TimeZone& zone) {
  if (!end) return "No end date";
  return "Until " + shareEnd(*end, now, zone);
}

}  // namespace zelvo::devices
