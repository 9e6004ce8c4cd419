/*
 * Words a phone's remaining time, subscription state and refunds for its owner and for people it
 * is shared with. exactLeft decides whether the clock can be used; timeLeftParts and
 * activeCardText build on it and fall back to the phone's own day count or cycle fraction. The
 * refund functions read one RefundQuote, in which money for unused terms is kept apart from the
 * larger total returned when the phone is ended. The time now and the zone come in as arguments,
 * so the same input gives the same text.
 */
#include "core/checkout/paid_time.h"

#include <algorithm>

#include "core/models/cloud_phone.h"
#include "core/models/special_offer.h"
#include "core/util/fmt.h"

namespace zelvo::checkout {
namespace {

using namespace std::chrono_literals;

TimeLeftPart part(std::int64_t number, const char* unit) {
  // Only exactly 1 is singular, so 0 reads "0 days".
  return {number, std::string(unit) + (number == 1 ? "" : "s")};
}

std::string dollars(std::int64_t cents) { return Fmt::priceCents(cents); }

std::string endsOnOf(const models::RefundQuote& quote, const TimeZone& zone) {
  // A quote without an end date gives an empty string, which the sentences using it insert as it
  // is.
  return quote.endsOn ? Fmt::dateLong(*quote.endsOn, zone) : std::string();
}

}  // namespace

std::optional<std::chrono::microseconds> exactLeft(const models::CloudPhone& phone, Instant now) {
  const std::chrono::microseconds left = phone.renews - now;
  // A renewal time already past gives no exact time, so callers use the day count instead.
  if (left < 0us) return std::nullopt;
  // The exact time is trusted only while its whole days lie within one of daysLeft. With 5 days
  // and 20 hours left, a count of 4, 5 or 6 passes, but 9 means the two disagree and none is
  // returned.
  const std::int64_t off = std::chrono::duration_cast<std::chrono::days>(left).count() - phone.daysLeft;
  if (off < -1 || off > 1) return std::nullopt;
  return left;
}

std::vector<TimeLeftPart> timeLeftParts(const models::CloudPhone& phone, Instant now) {
  const std::optional<std::chrono::microseconds> left = exactLeft(phone, now);
  if (!left) return {part(phone.daysLeft, "day")};
  const std::int64_t days = std::chrono::duration_cast<std::chrono::days>(*left).count();
  const std::int64_t hours = std::chrono::duration_cast<std::chrono::hours>(*left).count();
  // From a day upwards, hours are added only when some are left over: 51 hours read "2 days 3
  // hours", and 48 hours read "2 days". Below a day a single unit is shown, so 5 hours 40 minutes
  // read "5 hours".
  if (days > 0) {
    std::vector<TimeLeftPart> parts{part(days, "day")};
    if (hours % 24 > 0) parts.push_back(part(hours % 24, "hour"));
    return parts;
  }
  if (hours == 0) {
    // Under a minute still reads as one: "0 minutes" would say it is over.
    return {part(std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::minutes>(*left).count(), 1), "minute")};
  }
  return {part(hours, "hour")};
}

std::string timeLeftWords(const models::CloudPhone& phone, Instant now) {
  std::string words;
  for (const TimeLeftPart& each : timeLeftParts(phone, now)) {
    if (!words.empty()) words += ' ';
    words += std::to_string(each.number) + " " + each.unit;
  }
  return words;
}

SubscriptionLine subscriptionLine(const models::CloudPhone& phone, Instant now, const TimeZone& zone) {
  // Expiry is tested before sharing, so an expired phone shows its expiry and data lines even to
  // someone it was shared with.
  if (phone.status == models::DeviceStatus::expired) {
    std::string text = "Expired " + Fmt::date(phone.renews, zone) + ". ";
    // A missing date, or one equal to now, counts as data already removed.
    if (!phone.retainedUntil || *phone.retainedUntil <= now) {
      text += "Its data has been removed.";
    } else {
      text += "Data kept until " + Fmt::date(*phone.retainedUntil, zone) + ".";
    }
    return {std::move(text), true};
  }
  if (phone.sharedFrom) {
    if (!phone.sharedFrom->expiresAt) return {"Shared with you", false};
    return {"Shared with you, your access ends " + Fmt::date(*phone.sharedFrom->expiresAt, zone), false};
  }
  return {Fmt::price(phone.termPrice()) + " every " + std::string(phone.term.cadence()), false};
}

ActiveCardText activeCardText(const models::CloudPhone& phone, Instant now, const TimeZone& zone) {
  ActiveCardText text;
  text.renewing = phone.autoRenew;
  text.chip = phone.autoRenew ? "Active" : "Ending";
  const std::int64_t termDays = phone.term.days();
  // The meter is the share of the term still left, from minutes: 10 days of a 30-day term are
  // 14400 / 43200, about 0.33. The clamp keeps the bar full when more than one term is paid ahead.
  // A term of 0 days must not reach the division, so it takes the phone's own fraction.
  if (const std::optional<std::chrono::microseconds> left = exactLeft(phone, now); left && termDays > 0) {
    const double minutes = static_cast<double>(std::chrono::duration_cast<std::chrono::minutes>(*left).count());
    text.meter = std::clamp(minutes / (static_cast<double>(termDays) * 1440.0), 0.0, 1.0);
  } else {
    text.meter = phone.cycleFraction();
  }
  // The tone follows the day count and not the meter: 8 days or more are accent, 4 to 7 warning, 3
  // or fewer error.
  text.meterTone = phone.daysLeft > 7   ? ActiveCardText::Tone::accent
                   : phone.daysLeft >= 4 ? ActiveCardText::Tone::warning
                                         : ActiveCardText::Tone::error;
  text.renewalLine =
      (phone.autoRenew ? "Renews automatically on " : "Ends ") + Fmt::dateLong(phone.renews, zone);
  if (phone.sharedFrom) text.every = "Every " + std::string(phone.term.cadence());
  if (phone.bonusHours > 0) {
    std::string words = models::SpecialOffer::inWords(phone.bonusHours);
    // Only the first blank is replaced, so "3 days" would become "3 bonus days"; words without a
    // blank stay unchanged.
    if (const std::size_t blank = words.find(' '); blank != std::string::npos) words.replace(blank, 1, " bonus ");
    text.bonus = "Includes " + words;
  }
  // Without a known reason no suspension text is set. A wallet that owes is handled first, because
  // extending does not restart the phone then. For other reasons the advice depends on who reads
  // it: the owner, a guest who may renew, or a guest who may not.
  if (phone.status == models::DeviceStatus::suspended && phone.suspensionReason) {
    const bool shared = phone.sharedFrom.has_value();
    if (*phone.suspensionReason == models::SuspensionReason::walletOwing) {
      text.suspension = shared ? "Stopped: the owner's balance is not paid. The owner needs to settle their balance "
                                 "first."
                               : "Stopped: your balance is not paid. Load your wallet and " + phone.name +
                                     " starts again on its own. Extending does not restart it.";
    } else if (!shared) {
      text.suspension =
          "Stopped: the renewal was not paid. Load your wallet, then extend below and " + phone.name + " starts again.";
    } else if (phone.canRenew == true) {
      text.suspension = "Stopped: the renewal was not paid. Renew it below from your own balance and " + phone.name +
                        " starts again.";
    } else {
      text.suspension = "Stopped: the renewal was not paid. The owner can extend it to start it again.";
    }
  }
  return text;
}

std::string goneLineText() { return "It can no longer be renewed. Get a new phone from the Store instead."; }

GuestFlags guestFlags(const models::CloudPhone& phone, bool emailVerified, Instant now) {
  GuestFlags flags;
  flags.expired = phone.status == models::DeviceStatus::expired;
  // An absent suspension reason compares unequal, so only a suspension known to be about the
  // owner's balance blocks renewal here.
  const bool owing = phone.status == models::DeviceStatus::suspended &&
                     phone.suspensionReason == models::SuspensionReason::walletOwing;
  flags.canRenewHere = phone.offersRenew(now) && !owing;
  // Starting a renewal needs more than being allowed one: a verified email and at least one loaded
  // renewal option. Until the options arrive, the renewal is offered but cannot be started.
  flags.canStart = flags.canRenewHere && emailVerified && phone.renewOptions && !phone.renewOptions->empty();
  if (flags.canRenewHere && !emailVerified) flags.bannerVerb = flags.expired ? "renew" : "extend";
  flags.bottomBar = !flags.expired && flags.canRenewHere;
  flags.giftNote = flags.canRenewHere;
  // An unknown canRenew is treated like a refusal. A guest who may renew but is blocked by an
  // owing wallet gets neither the gift note nor the owner note.
  flags.ownerNote = !flags.canRenewHere && phone.canRenew != true;
  return flags;
}

std::optional<GuestExpiredText> guestExpiredText(const models::CloudPhone& phone, bool loading, bool canStart,
                                                 Instant now) {
  // Removed data is checked first, as a phone that is gone must not show a renew button even when
  // canRenew is true.
  if (phone.dataRemoved(now)) return GuestExpiredText{.gone = true};
  if (phone.canRenew != true) return std::nullopt;
  return GuestExpiredText{.button = loading ? "Checking price…" : "Renew", .enabled = canStart};
}

std::optional<std::string> unusedTimeSubtitle(const std::optional<models::RefundQuote>& quote, bool offerRefund) {
  // The amount is checked as well as hasUnused, so a quote with unused terms worth 0 cents does
  // not offer "$0.00".
  if (!offerRefund || !quote || !quote->refundable || !quote->hasUnused() || quote->unusedRefundCents() < 1) {
    return std::nullopt;
  }
  return dollars(quote->unusedRefundCents()) + " from terms not yet started can come back to your balance";
}

RefundSheetText refundSheetText(const models::RefundQuote& quote, const std::string& name, const TimeZone& zone) {
  RefundSheetText text;
  // The running term is shown as three lines that add up: 999 paid with 400 refundable gives
  // "−$5.99" used and "$4.00" unused. That unused part is muted because it is not part of what
  // this sheet pays back.
  if (const std::optional<models::RefundItem>& current = quote.current) {
    text.lines.push_back({.label = "This " + std::string(current->term.cadence()),
                          .note = dollars(current->paidCents) + " paid for " + std::to_string(current->purchasedDays) +
                                  " days",
                          .amount = dollars(current->paidCents)});
    text.lines.push_back({.label = "Used " + models::RefundItem::daysLabel(current->usedDays(), true),
                          .amount = "\u2212" + dollars(current->paidCents - current->refundCents)});
    text.lines.push_back({.label = "Unused " + models::RefundItem::daysLabel(current->remainingDays),
                          .note = "Back only if the phone ends, through support",
                          .amount = dollars(current->refundCents),
                          .tone = RefundLine::Tone::muted});
  }
  for (const models::RefundItem& item : quote.unused) {
    RefundLine line{.amount = dollars(item.refundCents), .tone = RefundLine::Tone::online};
    // An item without purchased days is an upgrade, so its note refers to the quote's end date and
    // not to a start date or length.
    if (item.purchasedDays > 0) {
      line.label = std::string(item.term.label()) + " not yet started";
      line.note = item.startsOn ? "From " + Fmt::dateLong(*item.startsOn, zone) + ", paid in full"
                                : std::to_string(item.purchasedDays) + " days, paid in full";
    } else {
      line.label = "Upgrade, for time not yet started";
      line.note = "Its share of the days after " + endsOnOf(quote, zone);
    }
    text.lines.push_back(std::move(line));
  }
  const std::int64_t unused = quote.unusedRefundCents();
  const std::int64_t total = quote.totalRefundCents();
  // The total shows only the unused terms. When ending the phone would return more, the note gives
  // that larger sum, so 999 against 1399 reads "returns $13.99".
  text.total = {.label = "Back on your balance", .amount = dollars(unused), .emphasis = true};
  if (unused < total) text.total.note = "Keeping the phone. Ending it through support returns " + dollars(total);

  if (quote.heldDays == 1) {
    text.heldNote = "1 day was paid for by someone you share this phone with, so it can't be refunded.";
  } else if (quote.heldDays > 1) {
    text.heldNote = std::to_string(quote.heldDays) +
                    " days were paid for by someone you share this phone with, so they can't be refunded.";
  }
  // Days paid for by others are already covered by the held note, so they are taken off here: 5
  // days not refundable with 2 held leave 3. Nothing is said at 0 or below.
  if (const std::int64_t kept = quote.unusedDaysNotRefundable - quote.heldDays; kept > 0) {
    text.keptNote = models::RefundItem::daysLabel(static_cast<double>(kept)) +
                    " were bought before this phone came to you, so they stay with it and are not refunded.";
  }

  text.refundable = quote.refundable;
  // Returning here leaves the refund button, the keeps-running line and the support note unset, so
  // a sheet that cannot refund carries only the lines, notes and warning.
  if (!quote.refundable) {
    text.warning = quote.reason.value_or("Nothing paid is left to give back.");
    return text;
  }
  if (quote.hasUnused()) {
    text.refundButton = "Refund unused · " + dollars(unused);
    text.keepsRunning = name + " keeps running until " + endsOnOf(quote, zone) +
                        (quote.turnsOffAutoRenew ? ". Auto-renew turns off." : ".");
  }
  // The sum is named only when support would return more than the button above does; otherwise the
  // sentence stays general.
  text.supportNote = unused < total ? "Support ends " + name + " and puts " + dollars(total) +
                                          " back on your balance. The phone is already on the message."
                                    : "Support ends " + name +
                                          " and puts what is left back on your balance. The phone is already on the "
                                          "message.";
  return text;
}

std::string refundConfirmMessage(const models::RefundQuote& quote, const std::string& name, const TimeZone& zone) {
  // Says that the phone runs on until its end date, and mentions auto-renew only when the quote
  // says the refund turns it off.
  return dollars(quote.unusedRefundCents()) + " goes back on your balance now. " + name + " keeps running until " +
         endsOnOf(quote, zone) +
         (quote.turnsOffAutoRenew ? ", and auto-renew turns off, so it ends then unless you turn it back on." : ".");
}

std::string refundDoneText(std::int64_t refundedCents, bool autoRenewWentOff) {
  return dollars(refundedCents) + (autoRenewWentOff ? " back on your balance. Auto-renew is off" : " back on your balance");
}

std::string refundRefusalText(const std::string& code, const std::string& message, const std::string& name) {
  // Codes with a clearer sentence are matched exactly; only the busy case needs the phone's name.
  if (code == "refund_in_progress") return "Another refund of this went through first. Open it again to see what is left";
  if (code == "subscription_ended") return "This subscription has already ended";
  if (code == "device_busy") return "Wait until " + name + " is online or off, then try again";
  return message;  // "nothing_to_refund" and anything else: the service's own words
}

EndPhoneTicket endPhoneTicket(const std::string& name) {
  // The message ends with a blank line so that the user can write on below the prepared sentence.
  return {.category = "billing",
          .subject = "Refund everything on " + name,
          .message = "I would like to end " + name + " and have the whole subscription refunded to my balance.\n\n"};
}

}  // namespace zelvo::checkout
