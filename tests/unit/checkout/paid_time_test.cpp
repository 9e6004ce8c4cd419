/*
 * Checks the texts and flags that a phone's paid time produces, from the words for time left to
 * the lines of a refund sheet. The instant and time zone are passed into the calls, so the results
 * here depend on kNow and not on the real clock. Many tests keep one phone or quote and alter it
 * between assertions, so their statements depend on the order they stand in. Expected texts are
 * written out in full and whole structs are compared, so a new field or a changed word shows up as
 * a failure here.
 */
#include "core/checkout/paid_time.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"

namespace zelvo::checkout {
namespace {

using namespace std::chrono_literals;
using models::BillingTerm;
using models::CloudPhone;
using models::DeviceStatus;
using models::RefundItem;
using models::RefundQuote;

// Must stay above kNow: at() reads it while kNow is being initialised, and constants of one source
// file are initialised from top to bottom.
const TimeZone kUtc = TimeZone::utc();

// Noon is the default so that a shift of a few hours stays on the same date. Tests that need a
// date to change with the zone pass a late hour instead.
Instant at(int month, int day, int hour = 12) {
  return kUtc.instant({.year = 2026, .month = month, .day = day, .hour = hour});
}
// Noon UTC on March 10, 2026. The dates in the expected texts count from here, so moving it
// changes them: 72 hours earlier is March 7, 15 days later is March 25.
const Instant kNow = at(3, 10);

// The end instant and the service's day count are set separately, so a test can make them agree or
// contradict each other. A negative duration puts the end in the past.
CloudPhone phoneEnding(std::chrono::microseconds ahead, std::int64_t days) {
  CloudPhone phone;
  phone.id = "p1";
  phone.name = "Pixel";
  phone.status = DeviceStatus::online;
  phone.renews = kNow + ahead;
  phone.daysLeft = days;
  return phone;
}

// The exact end is used while it lies ahead and its whole days are within one of the service's
// count. 77 hours is 3 whole days against a count of 2, so the exact time stands. 240 hours is 10
// days against 3, so the words fall back to "3 days".
TEST(PaidTime, TimeLeftInWords) {
  const struct {
    const char* name;
    std::chrono::microseconds ahead;
    std::int64_t days;
    // Units are cut off, not rounded: 17 hours 40 minutes reads "17 hours" and 1 hour 59 minutes
    // reads "1 hour". The exception is the last minute, where 20 seconds is lifted to "1 minute".
    const char* words;
    bool exact;
  } cases[] = {
      {"days and hours", 51h, 2, "2 days 3 hours", true},
      {"whole days have no hour part", 48h, 2, "2 days", true},
      {"one day, one hour: singulars", 25h, 1, "1 day 1 hour", true},
      {"hours alone under a day", 17h + 40min, 0, "17 hours", true},
      {"one hour", 1h + 59min, 0, "1 hour", true},
      {"minutes under an hour", 30min, 0, "30 minutes", true},
      {"under a minute reads as one", 20s, 0, "1 minute", true},
      {"the day counts differ by more than a day: the service's count", 240h, 3, "3 days", false},
      {"a day's difference is still trusted", 72h + 5h, 2, "3 days 5 hours", true},
      {"the end has passed", -5h, 0, "0 days", false},
      {"a single day from the service's count", -1h, 1, "1 day", false},
  };
  for (const auto& c : cases) {
    const CloudPhone phone = phoneEnding(c.ahead, c.days);
    EXPECT_EQ(timeLeftWords(phone, kNow), c.words) << c.name;
    // The words and exactLeft must follow the same rule: where it returns nothing, the words above
    // come from the day count alone.
    EXPECT_EQ(exactLeft(phone, kNow).has_value(), c.exact) << c.name;
  }
  // The parts carry the same split as the words, 51 hours being 2 days and 3 hours, with the
  // plural already chosen in the unit.
  EXPECT_EQ(timeLeftParts(phoneEnding(51h, 2), kNow),
            (std::vector<TimeLeftPart>{{2, "days"}, {3, "hours"}}));
}

TEST(PaidTime, TheHeadingLineForExpiredOwnAndSharedPhones) {
  // The status is set apart from the end instant, and the date in the text comes from the end: 72
  // hours before noon on March 10 is March 7.
  CloudPhone expired = phoneEnding(-72h, 0);
  expired.status = DeviceStatus::expired;
  // With retainedUntil unset, the data counts as removed. The second member is true for this
  // expired line and false for the running phone further down.
  EXPECT_EQ(subscriptionLine(expired, kNow, kUtc),
            (SubscriptionLine{"Expired Mar 7. Its data has been removed.", true}));
  expired.retainedUntil = kNow;
  EXPECT_EQ(subscriptionLine(expired, kNow, kUtc).text, "Expired Mar 7. Its data has been removed.")
      << "kept until now is kept no longer";
  expired.retainedUntil = at(3, 14);
  EXPECT_EQ(subscriptionLine(expired, kNow, kUtc).text, "Expired Mar 7. Data kept until Mar 14.");

  // A running phone of one's own shows price and term, not the time left: 2499 cents every three
  // months becomes "$24.99 every 3 months".
  CloudPhone own = phoneEnding(240h, 10);
  own.term = BillingTerm::threeMonths;
  own.renewalCents = 2499;
  EXPECT_EQ(subscriptionLine(own, kNow, kUtc), (SubscriptionLine{"$24.99 every 3 months", false}));

  // The copy still holds the price and term, which proves that sharing takes precedence and the
  // guest is not shown what the owner pays.
  CloudPhone shared = own;
  shared.sharedFrom = models::SharedFrom{.id = "s1", .owner = "owner@example.com"};
  EXPECT_EQ(subscriptionLine(shared, kNow, kUtc).text, "Shared with you");
  // 23:00 UTC on April 1 is already 08:00 on April 2 in Tokyo, nine hours ahead, so the same
  // instant must give two different dates below.
  shared.sharedFrom->expiresAt = at(4, 1, 23);
  EXPECT_EQ(subscriptionLine(shared, kNow, kUtc).text, "Shared with you, your access ends Apr 1");
  // The access end is a local date.
  const std::optional<TimeZone> tokyo = TimeZone::named("Asia/Tokyo");
  // Stops the test if the zone can't be found, because the next line dereferences the optional.
  ASSERT_TRUE(tokyo);
  EXPECT_EQ(subscriptionLine(shared, kNow, *tokyo).text, "Shared with you, your access ends Apr 2");
}

TEST(PaidTime, TheActiveCard) {
  // End and count agree on 15 days, so the exact time feeds the meter: 21,600 minutes left of a
  // 30-day term's 43,200 gives 0.5. autoRenew is not set, so the renewal line also depends on its
  // default.
  CloudPhone phone = phoneEnding(15 * 24h, 15);
  phone.term = BillingTerm::month;
  ActiveCardText card = activeCardText(phone, kNow, kUtc);
  EXPECT_EQ(card.chip, "Active");
  EXPECT_DOUBLE_EQ(card.meter, 0.5) << "exact minutes over the term's";
  EXPECT_EQ(card.renewalLine, "Renews automatically on Mar 25, 2026");
  EXPECT_FALSE(card.every);
  EXPECT_FALSE(card.bonus);
  EXPECT_FALSE(card.suspension);

  phone.autoRenew = false;
  phone.daysLeft = 12;  // off by more than a day: the service's days over the term's
  card = activeCardText(phone, kNow, kUtc);
  EXPECT_EQ(card.chip, "Ending");
  EXPECT_EQ(card.renewalLine, "Ends Mar 25, 2026");
  // The count of 12 is three days off the exact 15, so the meter becomes 0.4 instead of 0.5. The
  // date above stays March 25 because it is taken from the end instant.
  EXPECT_DOUBLE_EQ(card.meter, 12.0 / 30.0);

  // Both sides of the limits: 8 days is still accent, 7 down to 4 is warning, 3 is error. The end
  // stays 15 days ahead, more than a day from these counts, so the count sets the tone.
  const struct {
    std::int64_t days;
    ActiveCardText::Tone tone;
  } tones[] = {{8, ActiveCardText::Tone::accent},
               {7, ActiveCardText::Tone::warning},
               {4, ActiveCardText::Tone::warning},
               {3, ActiveCardText::Tone::error}};
  for (const auto& each : tones) {
    phone.daysLeft = each.days;
    EXPECT_EQ(activeCardText(phone, kNow, kUtc).meterTone, each.tone) << each.days;
  }

  // 48 hours is worded as days while 5 hours and 1 hour stay in hours, the last one in the
  // singular.
  const struct {
    std::int64_t hours;
    const char* words;
  } bonuses[] = {{48, "Includes 2 bonus days"}, {5, "Includes 5 bonus hours"}, {1, "Includes 1 bonus hour"}};
  for (const auto& each : bonuses) {
    phone.bonusHours = each.hours;
    EXPECT_EQ(activeCardText(phone, kNow, kUtc).bonus, each.words);
  }
}

// The line depends on the reason first, then on whether the phone is shared, and canRenew matters
// only to a guest whose phone stopped over an unpaid renewal. With the owner's balance owing, a
// guest is sent to the owner even though canRenew is true.
TEST(PaidTime, SuspensionLinesByReasonAndWhoseThePhoneIs) {
  CloudPhone phone = phoneEnding(240h, 10);
  phone.status = DeviceStatus::suspended;
  EXPECT_FALSE(activeCardText(phone, kNow, kUtc).suspension) << "no reason, no line";
  const models::SharedFrom shared{.id = "s1", .owner = "o@example.com"};
  const struct {
    models::SuspensionReason reason;
    bool guest;
    std::optional<bool> canRenew;
    const char* text;
  } cases[] = {
      {models::SuspensionReason::walletOwing, false, std::nullopt,
       "Stopped: your balance is not paid. Load your wallet and Pixel starts again on its own. Extending does not "
       "restart it."},
      {models::SuspensionReason::walletOwing, true, true,
       "Stopped: the owner's balance is not paid. The owner needs to settle their balance first."},
      {models::SuspensionReason::dunningExhausted, false, std::nullopt,
       "Stopped: the renewal was not paid. Load your wallet, then extend below and Pixel starts again."},
      {models::SuspensionReason::dunningExhausted, true, true,
       "Stopped: the renewal was not paid. Renew it below from your own balance and Pixel starts again."},
      {models::SuspensionReason::dunningExhausted, true, false,
       "Stopped: the renewal was not paid. The owner can extend it to start it again."},
  };
  for (const auto& c : cases) {
    // The phone is reused, so the three varying fields are assigned in each round, to nullopt
    // where needed. Otherwise a guest case would leak into the next owner case.
    phone.suspensionReason = c.reason;
    phone.sharedFrom = c.guest ? std::optional(shared) : std::nullopt;
    phone.canRenew = c.canRenew;
    EXPECT_EQ(activeCardText(phone, kNow, kUtc).suspension, c.text);
  }
}

// Starting a renewal needs permission, renew options and a verified address together. Without
// verification the banner verb takes the place of canStart, "extend" for a running phone and
// "renew" for an expired one.
TEST(PaidTime, WhatTheGuestViewOffers) {
  CloudPhone phone = phoneEnding(240h, 10);
  phone.sharedFrom = models::SharedFrom{.id = "s1", .owner = "o@example.com"};
  const std::vector<models::RenewOption> options{{.term = BillingTerm::month, .days = 30, .priceCents = 999}};
  const struct {
    const char* name;
    DeviceStatus status;
    std::optional<models::SuspensionReason> reason;
    std::optional<bool> canRenew;
    // False leaves renewOptions unset, which is not the same as an empty list.
    bool withOptions;
    bool verified;
    // Flags not named in a case keep their defaults and are compared too. The empty braces for the
    // owner's unpaid balance therefore assert that nothing at all is offered.
    GuestFlags flags;
  } cases[] = {
      {"running, may renew, verified", DeviceStatus::online, std::nullopt, true, true, true,
       {.canRenewHere = true, .canStart = true, .bottomBar = true, .giftNote = true}},
      {"not verified: the banner, not startable", DeviceStatus::online, std::nullopt, true, true, false,
       {.canRenewHere = true, .bannerVerb = "extend", .bottomBar = true, .giftNote = true}},
      {"no renew options keep it from starting", DeviceStatus::online, std::nullopt, true, false, true,
       {.canRenewHere = true, .bottomBar = true, .giftNote = true}},
      {"up to the owner", DeviceStatus::online, std::nullopt, false, true, true, {.ownerNote = true}},
      {"owner's balance unpaid: neither note", DeviceStatus::suspended, models::SuspensionReason::walletOwing, true,
       true, true, {}},
      {"expired: renew, no bottom bar", DeviceStatus::expired, std::nullopt, true, true, false,
       {.expired = true, .canRenewHere = true, .bannerVerb = "renew", .giftNote = true}},
  };
  for (const auto& c : cases) {
    phone.status = c.status;
    phone.suspensionReason = c.reason;
    phone.canRenew = c.canRenew;
    phone.renewOptions = c.withOptions ? std::optional(options) : std::nullopt;
    // Ten days past kNow, so the expired case still has data to renew. The cases that are not
    // expired carry the date as well, without effect on their flags.
    phone.retainedUntil = at(3, 20);
    EXPECT_EQ(guestFlags(phone, c.verified, kNow), c.flags) << c.name;
  }

  // Carries on with the phone as the last case left it: no suspension reason, options present,
  // data kept until March 20.
  phone.status = DeviceStatus::expired;
  phone.canRenew = true;
  // While the first flag is set the button shows the waiting label and is left disabled. With it
  // cleared and the second flag set, the button reads "Renew" and is enabled.
  EXPECT_EQ(guestExpiredText(phone, true, false, kNow), (GuestExpiredText{.button = "Checking price…"}));
  EXPECT_EQ(guestExpiredText(phone, false, true, kNow), (GuestExpiredText{.button = "Renew", .enabled = true}));
  phone.canRenew = false;
  EXPECT_FALSE(guestExpiredText(phone, false, true, kNow));
  phone.renewOptions = options;
  // March 1 is before kNow, so the data is gone. That outranks the missing permission: canRenew is
  // still false, yet the result is the gone state and not the empty one asserted above.
  phone.retainedUntil = at(3, 1);
  EXPECT_EQ(guestExpiredText(phone, false, true, kNow), (GuestExpiredText{.gone = true}));
}

// The refund is the remaining share of the price: 2.7 of 30 days of $30.00 is $2.70, or 270 cents.
RefundItem runningMonth() {
  return {.term = BillingTerm::month, .paidCents = 3000, .purchasedDays = 30, .remainingDays = 2.7,
          .refundCents = 270};
}

TEST(PaidTime, TheUnusedTimeRowNeedsARefundableQuoteWithMoneyInUnusedTerms) {
  // This quote meets every condition for the row. The copies below spoil one condition at a time,
  // so a failure points at the rule that broke.
  RefundQuote quote{.unused = {{.term = BillingTerm::month, .paidCents = 999, .purchasedDays = 30,
                                .remainingDays = 30, .refundCents = 999}}};
  EXPECT_EQ(unusedTimeSubtitle(quote, true), "$9.99 from terms not yet started can come back to your balance");
  EXPECT_FALSE(unusedTimeSubtitle(quote, false)) << "an expired phone's group offers no refund";
  EXPECT_FALSE(unusedTimeSubtitle(std::nullopt, true));
  RefundQuote refused = quote;
  refused.refundable = false;
  EXPECT_FALSE(unusedTimeSubtitle(refused, true));
  RefundQuote zero = quote;
  // An unused term worth nothing hides the row instead of offering $0.00.
  zero.unused[0].refundCents = 0;
  EXPECT_FALSE(unusedTimeSubtitle(zero, true));
  RefundQuote running{.current = runningMonth()};
  EXPECT_FALSE(unusedTimeSubtitle(running, true)) << "a running term alone goes through support";
}

TEST(PaidTime, TheRefundSheetForARunningTermAndUnusedTerms) {
  // The running term returns 29.6 of 30 days, 2960 of 3000 cents. The unused entries add 2499, 999
  // and 150, which is 3648. Keeping the phone therefore returns $36.48, and ending it returns 3648
  // plus 2960, $66.08.
  RefundQuote quote{
      .current = RefundItem{.term = BillingTerm::month, .paidCents = 3000, .purchasedDays = 30,
                            .remainingDays = 29.6, .refundCents = 2960},
      .turnsOffAutoRenew = true,
      .unusedDaysNotRefundable = 5,
      .heldDays = 1,
      .unused = {{.term = BillingTerm::threeMonths, .paidCents = 2499, .purchasedDays = 90, .remainingDays = 90,
                  .refundCents = 2499, .startsOn = at(4, 9)},
                 {.term = BillingTerm::month, .paidCents = 999, .purchasedDays = 30, .remainingDays = 30,
                  .refundCents = 999},
                 {.term = BillingTerm::month, .purchasedDays = 0, .refundCents = 150}},
      .endsOn = at(4, 9)};
  const RefundSheetText text = refundSheetText(quote, "Pixel", kUtc);
  // Used days round up and unused days round down, so 0.4 and 29.6 become 1 and 29 and still add
  // up to 30. The entry with no purchased days is worded as an upgrade, and an unused term without
  // a start date shows its length instead. The minus is the typographic sign U+2212, not a hyphen.
  const std::vector<RefundLine> lines{
      {.label = "This month", .note = "$30.00 paid for 30 days", .amount = "$30.00"},
      {.label = "Used 1 day", .amount = "\u2212$0.40"},
      {.label = "Unused 29 days", .note = "Back only if the phone ends, through support", .amount = "$29.60",
       .tone = RefundLine::Tone::muted},
      {.label = "3 months not yet started", .note = "From Apr 9, 2026, paid in full", .amount = "$24.99",
       .tone = RefundLine::Tone::online},
      {.label = "1 month not yet started", .note = "30 days, paid in full", .amount = "$9.99",
       .tone = RefundLine::Tone::online},
      {.label = "Upgrade, for time not yet started", .note = "Its share of the days after Apr 9, 2026",
       .amount = "$1.50", .tone = RefundLine::Tone::online},
  };
  EXPECT_EQ(text.lines, lines);
  EXPECT_EQ(text.total, (RefundLine{.label = "Back on your balance",
                                    .note = "Keeping the phone. Ending it through support returns $66.08",
                                    .amount = "$36.48",
                                    .emphasis = true}));
  EXPECT_EQ(text.heldNote, "1 day was paid for by someone you share this phone with, so it can't be refunded.");
  // Of the 5 days that can't be refunded, 1 is held for the person who paid for it, which leaves 4
  // in this note.
  EXPECT_EQ(text.keptNote,
            "4 days were bought before this phone came to you, so they stay with it and are not refunded.");
  EXPECT_EQ(text.refundButton, "Refund unused · $36.48");
  EXPECT_EQ(text.keepsRunning, "Pixel keeps running until Apr 9, 2026. Auto-renew turns off.");
  EXPECT_EQ(text.supportNote,
            "Support ends Pixel and puts $66.08 back on your balance. The phone is already on the message.");
  EXPECT_FALSE(text.warning);
  EXPECT_EQ(refundConfirmMessage(quote, "Pixel", kUtc),
            "$36.48 goes back on your balance now. Pixel keeps running until Apr 9, 2026, and auto-renew turns off, "
            "so it ends then unless you turn it back on.");
}

TEST(PaidTime, RefundSheetEdges) {
  // A running term only, refundable: no refund button, yet support is offered.
  const RefundQuote running{
      .current = runningMonth(), .unusedDaysNotRefundable = 3, .heldDays = 3, .endsOn = at(3, 12)};
  RefundSheetText text = refundSheetText(running, "Pixel", kUtc);
  // 27.3 days used round up to 28 and 2.7 left round down to 2, so the two labels again cover all
  // 30 days.
  EXPECT_EQ(text.lines[1].label, "Used 28 days");
  EXPECT_EQ(text.lines[2].label, "Unused 2 days");
  // With no unused terms there is nothing to return while the phone stays, so the button and the
  // sentence about running on are both absent, even though endsOn is set.
  EXPECT_FALSE(text.refundButton);
  EXPECT_FALSE(text.keepsRunning);
  ASSERT_TRUE(text.supportNote);
  EXPECT_EQ(text.heldNote,
            "3 days were paid for by someone you share this phone with, so they can't be refunded.");
  EXPECT_FALSE(text.keptNote) << "every day not refundable is held";

  // Less than one day is left and it is worth nothing. 0.4 would round down to 0, so the label
  // says "less than a day", and with both totals at 0 the support note names no amount.
  RefundQuote small{.current = RefundItem{.term = BillingTerm::day, .paidCents = 100, .purchasedDays = 1,
                                          .remainingDays = 0.4, .refundCents = 0}};
  text = refundSheetText(small, "Pixel", kUtc);
  EXPECT_EQ(text.lines[0].label, "This day");
  EXPECT_EQ(text.lines[1].label, "Used 1 day") << "0.6 days used round up";
  EXPECT_EQ(text.lines[2].label, "Unused less than a day");
  EXPECT_FALSE(text.total.note) << "totals equal: no support figure";
  EXPECT_EQ(text.supportNote,
            "Support ends Pixel and puts what is left back on your balance. The phone is already on the message.");

  // A refused quote shows a warning and drops both the button and the support offer. The built-in
  // sentence gives way once the service supplies a reason.
  RefundQuote refused{.refundable = false};
  text = refundSheetText(refused, "Pixel", kUtc);
  EXPECT_EQ(text.warning, "Nothing paid is left to give back.");
  EXPECT_FALSE(text.refundButton);
  EXPECT_FALSE(text.supportNote);
  refused.reason = "This phone is on a free trial.";
  EXPECT_EQ(refundSheetText(refused, "Pixel", kUtc).warning, "This phone is on a free trial.");

  // turnsOffAutoRenew is not set here, so both the sheet and the confirmation leave auto-renew
  // out.
  RefundQuote keepsOn{.unused = {{.purchasedDays = 30, .refundCents = 999}}, .endsOn = at(4, 9)};
  EXPECT_EQ(refundSheetText(keepsOn, "Pixel", kUtc).keepsRunning, "Pixel keeps running until Apr 9, 2026.");
  EXPECT_EQ(refundConfirmMessage(keepsOn, "Pixel", kUtc),
            "$9.99 goes back on your balance now. Pixel keeps running until Apr 9, 2026.");
}

TEST(PaidTime, RefundToastsAndTheSupportTicket) {
  EXPECT_EQ(refundDoneText(3548, false), "$35.48 back on your balance");
  EXPECT_EQ(refundDoneText(3548, true), "$35.48 back on your balance. Auto-renew is off");
  // Three codes get their own wording, and "device_busy" also puts in the phone's name.
  // "nothing_to_refund" keeps the service's message, just as an unknown code does.
  const struct {
    const char* code;
    const char* text;
  } refusals[] = {
      {"nothing_to_refund", "Said by the service."},
      {"refund_in_progress", "Another refund of this went through first. Open it again to see what is left"},
      {"subscription_ended", "This subscription has already ended"},
      {"device_busy", "Wait until Pixel is online or off, then try again"},
      {"anything_else", "Said by the service."},
  };
  for (const auto& each : refusals) {
    EXPECT_EQ(refundRefusalText(each.code, "Said by the service.", "Pixel"), each.text) << each.code;
  }
  // The blank line at the end of the message is part of the expected value, so trimming the ticket
  // text would fail here.
  EXPECT_EQ(endPhoneTicket("Pixel"),
            (EndPhoneTicket{.category = "billing",
                            .subject = "Refund everything on Pixel",
                            .message = "I would like to end Pixel and have the whole subscription refunded to my "
                                       "balance.\n\n"}));
}

}  // namespace
}  // namespace zelvo::checkout
