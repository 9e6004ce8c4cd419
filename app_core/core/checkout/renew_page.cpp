/*
 * Works out what the renew page shows and allows for one phone: the preselected length, whether
 * renewing and paying are possible, the checkout wording and the sentences after success or
 * refusal. The functions keep no state; each answer follows from the phone, the facts and the time
 * passed in, so callers should use the same `now` for flags and text that appear together. Three
 * situations steer most of the choices: an expired phone, a phone shared with the user (guest),
 * and the user's own phone that has not expired. renewCheckoutText brings most of it together and
 * uses renewThenLine for the auto-renew sentence.
 */
#include "core/checkout/renew_page.h"

#include <algorithm>
#include <cmath>

#include "core/checkout/paid_time.h"
#include "core/models/cloud_phone.h"
#include "core/util/fmt.h"

namespace zelvo::checkout {

// Tries the tapped term, then the phone's current term, then the first length of at least 30 days,
// then the first of all. With lengths of 7, 30 and 90 days, nothing tapped and a current term not
// on offer, the 30-day one is chosen. List order decides, so the caller's sorting matters.
std::optional<models::RenewLength> chosenRenewLength(const std::vector<models::RenewLength>& lengths,
                                                     std::optional<models::BillingTerm> tapped,
                                                     models::BillingTerm current) {
  if (lengths.empty()) return std::nullopt;
  auto withTerm = [&](models::BillingTerm term) -> std::optional<models::RenewLength> {
    for (const models::RenewLength& length : lengths)
      if (length.term == term) return length;
    return std::nullopt;
  };
  if (tapped) {
    // A tapped term that is no longer offered falls through to the current one instead of giving
    // none.
    if (auto found = withTerm(*tapped)) return found;
  }
  if (auto found = withTerm(current)) return found;
  for (const models::RenewLength& length : lengths)
    if (length.days >= 30) return length;
  return lengths.front();
}

RenewPageFlags renewPageFlags(const models::CloudPhone& phone, const RenewPageFacts& facts, Instant now) {
  RenewPageFlags flags;
  flags.expired = phone.status == models::DeviceStatus::expired;
  // Only a shared phone can set this. It blocks canRenew, and through it canPay, even when the
  // phone itself offers renewal.
  flags.ownerOwes = phone.sharedFrom && phone.status == models::DeviceStatus::suspended &&
                    phone.suspensionReason == models::SuspensionReason::walletOwing;
  flags.canRenew = phone.offersRenew(now) && !flags.ownerOwes;
  // An expired phone can't be paid for while its term is being changed; a running one can.
  flags.canPay = flags.canRenew && facts.emailVerified && facts.lengthChosen && !facts.busy &&
                 !(flags.expired && facts.changingTerm);
  return flags;
}

RenewStanding renewStanding(const models::CloudPhone& phone, Instant now, const TimeZone& zone) {
  // The expiry and sharing words are the subscription heading's; an own running phone counts its time down.
  if (phone.status != models::DeviceStatus::expired && !phone.sharedFrom) {
    return {timeLeftWords(phone, now) + " left", false};
  }
  const SubscriptionLine line = subscriptionLine(phone, now, zone);
  return {line.text, line.expired};
}

std::optional<std::string> renewSuspensionNote(const models::CloudPhone& phone) {
  if (phone.status != models::DeviceStatus::suspended || !phone.suspensionReason) return std::nullopt;
  switch (*phone.suspensionReason) {
    case models::SuspensionReason::dunningExhausted:
      return "Stopped: the renewal was not paid. Renewing starts it again.";
    case models::SuspensionReason::walletOwing:
      if (phone.sharedFrom) {
        return "Stopped: the owner's balance is not paid. The owner needs to settle their balance first.";
      }
      return "Stopped: your balance is not paid. Load your wallet and " + phone.name +
             " starts again on its own. Renewing does not restart it.";
  }
  // A reason without a case above gives no note.
  return std::nullopt;
}

std::string renewGateReason(bool expired) { return expired ? "renew" : "extend"; }

std::string renewThenLine(models::BillingTerm term, const std::optional<api::ApiCouponPreview>& preview,
                          const models::RenewLength& length) {
  // A lifetime coupon also lowers later renewals; any other counts for this payment only. With a
  // price of 1000 cents and a preview total of 800, the line names 800 for a lifetime coupon and
  // 1000 otherwise.
  const std::int64_t cents = preview && preview->isLifetime() ? preview->totalCents() : length.priceCents;
  const std::string amount = Fmt::priceCents(cents);
  if (term == models::BillingTerm::month) return "Then renews monthly at " + amount;
  return "Then renews every " + std::string(term.cadence()) + " at " + amount;
}

RenewCheckoutText renewCheckoutText(const models::CloudPhone& phone, const models::RenewLength& length,
                                    const RenewCheckoutFacts& facts, Instant now, const TimeZone& zone) {
  RenewCheckoutText text;
  const bool expired = phone.status == models::DeviceStatus::expired;
  const bool guest = phone.sharedFrom.has_value();
  const bool ownRunning = !guest && !expired;
  // Coupons count only for the user's own phone that has not expired. Dropping the preview here
  // keeps the amount due, the coupon lines and the renewal line in step, so code below must read
  // this local and not facts.preview.
  const std::optional<api::ApiCouponPreview> preview = ownRunning ? facts.preview : std::nullopt;

  text.dueCents = preview ? preview->totalCents() : length.priceCents;
  text.dueText = Fmt::priceCents(text.dueCents);
  // An unknown balance is not treated as zero: the button waits, and no shortfall is reported.
  text.checkingBalance = facts.walletOffered && !facts.balanceCents;
  if (facts.balanceCents) {
    text.shortfallCents = text.dueCents - std::max<std::int64_t>(*facts.balanceCents, 0);
  }
  text.isShort = facts.walletOffered && facts.balanceCents && text.shortfallCents > 0;
  // Enough money leaves a negative difference, 500 due less 800 held being -300, which is reset to
  // 0 so that the field holds only real shortfalls.
  if (!text.isShort) text.shortfallCents = 0;

  text.amountText = length.price();
  if (preview) {
    text.couponLabel = "Coupon " + preview->code();
    // The discount is the list entry's price less the amount due: 1000 - 800 shows 200 cents off.
    text.couponValue = "-" + Fmt::priceCents(length.priceCents - text.dueCents);
    if (preview->isLifetime()) text.lifetimeCode = preview->code();
  }

  const std::string runs = Fmt::dateLong(models::runsTo(phone, length, now), zone);
  if (expired) {
    text.runLine = "Starts now and runs to " + runs;
  } else if (guest) {
    text.runLine = "Phone runs to " + runs + ". A gift to the owner, not refundable.";
  } else {
    text.runLine = "Runs to " + runs;
  }
  text.couponBox = ownRunning;
  text.autoRenew = !guest;
  // A choice made on the page wins over the phone's stored setting, even when that choice is off.
  text.autoRenewValue = facts.autoRenewChoice.value_or(phone.autoRenew);
  text.autoRenewLine = text.autoRenewValue ? renewThenLine(length.term, preview, length)
                                           : "Ends " + runs + ", no renewal";
  // Paying extends the phone but not the guest's access, so the warning appears when access ends
  // strictly before the new end date. Access without an end date needs none.
  if (guest && phone.sharedFrom->expiresAt && *phone.sharedFrom->expiresAt < models::runsTo(phone, length, now)) {
    text.accessWarning = "This adds time to the owner's phone. Your access still ends " +
                         Fmt::date(*phone.sharedFrom->expiresAt, zone) + ": ask the owner to extend it.";
  }

  if (text.checkingBalance) {
    text.buttonLabel = "Checking balance…";
  } else if (facts.panel) {
    text.buttonLabel = expired ? "Renew and start" : "Renew";
  } else {
    text.buttonLabel = "Pay " + text.dueText + (expired ? " and start" : "");
  }
  // facts.canPay is consulted only when facts.panel is set.
  text.enabled = facts.emailVerified && !text.checkingBalance && !text.isShort && (!facts.panel || facts.canPay);
  // A guest's payment carries no wish, leaving the owner's auto-renew setting out of it.
  if (!guest) text.autoRenewWish = text.autoRenewValue;

  if (guest) {
    text.facts = {"Owner's phone"};
  } else {
    text.facts = {phone.region.name};
    if (!phone.android.empty()) text.facts.push_back(phone.android);
  }
  text.head = phone.plan.name + " · " + std::string(length.term.label());
  // A sale takes precedence over the term's saving, so at most one percentage is set. A list price
  // of 1200 and a price of 900 give 100 - 75 = 25. Guests get no term saving, and a saving below 1
  // is not shown.
  if (length.listPriceCents && *length.listPriceCents > length.priceCents) {
    text.salePercent = std::llround(100.0 - static_cast<double>(length.priceCents) * 100.0 /
                                                static_cast<double>(*length.listPriceCents));
  } else if (const std::int64_t saving = guest ? 0 : length.term.savingsIn(phone.plan); saving >= 1) {
    text.savingsPercent = saving;
  }
  return text;
}

// Reports a code that was accepted but brings nothing: a preview total equal to the price already
// counts, and a lower one gives no text.
std::optional<std::string> couponRefusedText(const std::optional<api::ApiCouponPreview>& preview,
                                             const models::RenewLength& length, const std::string& phoneName,
                                             const std::string& dueText) {
  if (!preview || preview->totalCents() < length.priceCents) return std::nullopt;
  return "That code doesn't lower the price: " + phoneName + " already pays " + dueText;
}

std::string expiredMeanwhileText(const std::string& name) {
  return name + " has expired. Renew it on its own term from this page";
}

std::string renewDoneText(bool expired, models::BillingTerm term, const std::string& name, const std::string& suffix) {
  if (expired) return name + " renewed, starting up" + suffix;
  return std::string(term.label()) + " added to " + name + suffix;
}

// Gives a sentence only to guests; none for an own phone leaves the caller to handle the shortfall
// another way.
std::optional<std::string> renewShortMessage(bool guest, std::int64_t dueCents) {
  if (!guest) return std::nullopt;
  return "Your balance does not cover " + Fmt::priceCents(dueCents) + ". Load your own wallet first";
}

std::string renewRefusalText(const std::string& code, const std::string& message, const std::string& name,
                             bool guest) {
  if (code == "owner_balance_owing") return "The owner needs to settle their balance first.";
  // The owner wording applies to guests only; for an own phone this code falls through to the
  // service's message.
  if (code == "device_suspended" && guest) {
    return "This phone's owner account is suspended, so it can't be renewed right now.";
  }
  if (code == "device_expired") return expiredMeanwhileText(name);
  if (code == "retention_elapsed") return name + "'s data has been removed. " + goneLineText();
  return message;
}

}  // namespace zelvo::checkout
