/*
 * Checks the words shown about a phone: its banner, its tag, what is owed, the time left and how
 * it is shared. Each test builds phones from a plain online one with small helpers that add a
 * share, a debt or a maintenance window, and then compares whole texts. Time and zone are
 * arguments of the rules that need them, and the tests pass a fixed noon in April 2025. The
 * expected dates all follow from that instant, so moving it means working them out again.
 */
#include "core/devices/phone_words.h"

#include <gtest/gtest.h>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"

namespace zelvo::devices {

// gtest finds these by argument-dependent lookup, so they stand in the namespace of the types and
// not in the unnamed one below.
void PrintTo(const PhoneNotice& notice, std::ostream* out) { *out << notice.title << ": " << notice.body; }
void PrintTo(const PhoneTag& tag, std::ostream* out) { *out << tag.text << (tag.urgent ? " (urgent)" : ""); }

namespace {

using namespace std::chrono_literals;
using models::CloudPhone;
using models::DeviceStatus;

// Eastern time with its rules written out, so no zone database is needed.
const TimeZone& wordsZone() {
  // Read as a POSIX rule: five hours behind UTC, with daylight time from the second Sunday in
  // March to the first Sunday in November. A static inside the function is ready on its first use,
  // which matters because `kWordsNow` below is already computed from it during start-up.
  static const TimeZone zone = *TimeZone::named("EST5EDT,M3.2.0,M11.1.0");
  return zone;
}

// Local time in `wordsZone`, always in 2025, which is where the year in some expected texts comes
// from.
Instant wordsAt(int month, int day, int hour, int minute = 0) {
  return wordsZone().instant({.year = 2025, .month = month, .day = day, .hour = hour, .minute = minute});
}

const Instant kWordsNow = wordsAt(4, 10, 12);

// The renewal date and `daysLeft` agree on ten days. A test that moves one has to move the other
// too, unless it is about the two disagreeing.
CloudPhone wordsPhone(DeviceStatus status = DeviceStatus::online) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.status = status;
  phone.renews = kWordsNow + 24h * 10;
  phone.daysLeft = 10;
  return phone;
}

// Takes a copy, so the phone passed in stays an own one and the helpers can be nested.
CloudPhone sharedPhone(CloudPhone phone) {
  phone.sharedFrom = models::SharedFrom{.id = "s", .owner = "owner@example.com"};
  return phone;
}

CloudPhone owing(CloudPhone phone) {
  phone.status = DeviceStatus::suspended;
  phone.suspensionReason = models::SuspensionReason::walletOwing;
  return phone;
}

CloudPhone unpaidRenewal(CloudPhone phone) {
  phone.status = DeviceStatus::suspended;
  phone.suspensionReason = models::SuspensionReason::dunningExhausted;
  return phone;
}

// An empty message adds nothing after the times, as the window over midnight shows.
models::MaintenanceWindow window(Instant start, Instant end, std::string message = "") {
  return {.startsAt = start, .endsAt = end, .message = std::move(message)};
}

TEST(PhoneWordsBanner, FirstRuleThatAppliesGivesTheBanner) {
  struct Case {
    const char* what;
    CloudPhone phone;
    std::optional<PhoneNotice> notice;
  };
  CloudPhone checking = wordsPhone(DeviceStatus::expired);
  // The phone is also expired, yet no banner is expected: a phone known only from a snapshot is
  // ruled out before its status is looked at.
  checking.fromSnapshot = true;
  CloudPhone kept = wordsPhone(DeviceStatus::expired);
  // Now is noon on April 10, so 24 hours later gives "Apr 11" in the text.
  kept.retainedUntil = kWordsNow + 24h;
  CloudPhone retentionPassed = kept;
  // The date lies an hour back, so the data counts as removed. Renew options are added to show
  // that they don't bring the offer to renew back.
  retentionPassed.retainedUntil = kWordsNow - 1h;
  retentionPassed.renewOptions.emplace();
  CloudPhone removed = wordsPhone(DeviceStatus::expired);  // no retention date: the data is gone
  // For a guest the removed data is not mentioned, only who can renew; while the data is kept,
  // both sentences appear.
  CloudPhone sharedExpired = sharedPhone(wordsPhone(DeviceStatus::expired));
  sharedExpired.retainedUntil = kWordsNow - 1h;
  CloudPhone sharedExpiredKept = sharedPhone(wordsPhone(DeviceStatus::expired));
  sharedExpiredKept.retainedUntil = kWordsNow + 48h;
  CloudPhone activeWindow = wordsPhone();
  // The window began an hour ago and ends at 15:00, so the banner gives only the end, as 3:00 PM.
  activeWindow.maintenance = window(kWordsNow - 1h, wordsAt(4, 10, 15), "Disk swap.");
  CloudPhone plannedSameDay = wordsPhone();
  plannedSameDay.maintenance = window(wordsAt(4, 11, 2), wordsAt(4, 11, 4), "Network work.");
  CloudPhone plannedOtherDay = wordsPhone(DeviceStatus::offline);
  // It runs from 10 PM to 3 AM, so the end falls on another day and has to carry its own date.
  plannedOtherDay.maintenance = window(wordsAt(4, 11, 22), wordsAt(4, 12, 3));
  // The same day of the month, a month later: not a window within one day.
  CloudPhone plannedMonthLong = wordsPhone();
  plannedMonthLong.maintenance = window(wordsAt(4, 11, 2), wordsAt(5, 11, 4));
  CloudPhone upgrading = wordsPhone(DeviceStatus::upgrading);
  CloudPhone ended = wordsPhone();
  // A window that ended at 11:00 leaves no trace; the phone reads like a plain online one.
  ended.maintenance = window(kWordsNow - 3h, kWordsNow - 1h);

  const Case cases[] = {
      {"checked phone", checking, std::nullopt},
      {"expired, data kept", kept,
       PhoneNotice{"Expired", "Your data is kept until Apr 11. Renew before then to keep it.", PhoneTone::error,
                   &icons::warningMark}},
      {"expired, retention passed", retentionPassed,
       PhoneNotice{"Expired", "The data on this phone has been removed. It can no longer be renewed. Get a new phone "
                              "from the Store instead.",
                   PhoneTone::error, &icons::warningMark}},
      {"expired, removed", removed,
       PhoneNotice{"Expired", "The data on this phone has been removed. It can no longer be renewed. Get a new phone "
                              "from the Store instead.",
                   PhoneTone::error, &icons::warningMark}},
      {"shared expired without renew", sharedExpired,
       PhoneNotice{"Expired", "Only the owner can renew it.", PhoneTone::error, &icons::warningMark}},
      {"shared expired, data kept", sharedExpiredKept,
       PhoneNotice{"Expired", "Your data is kept until Apr 12. Only the owner can renew it.", PhoneTone::error,
                   &icons::warningMark}},
      {"owing wallet", owing(wordsPhone()),
       PhoneNotice{"Not paid", "Your balance is below zero. Load your wallet and it starts again on its own.",
                   PhoneTone::warning, &icons::warningMark}},
      {"maintenance status without a window", wordsPhone(DeviceStatus::maintenance),
       PhoneNotice{"Maintenance", "Back soon.", PhoneTone::maintenance, &icons::clock}},
      {"active window", activeWindow,
       PhoneNotice{"Maintenance", "Expected to be up by 3:00 PM. Disk swap.", PhoneTone::maintenance, &icons::clock}},
      {"upgrading", upgrading, PhoneNotice{"Upgrading", "Back in a few minutes.", PhoneTone::accent, &icons::clock}},
      {"planned within a day", plannedSameDay,
       PhoneNotice{"Maintenance planned", "Tomorrow, 2:00 AM to 4:00 AM. Network work.", PhoneTone::maintenance,
                   &icons::clock}},
      {"planned over midnight", plannedOtherDay,
       PhoneNotice{"Maintenance planned", "Tomorrow, 10:00 PM to Apr 12, 3:00 AM.", PhoneTone::maintenance,
                   &icons::clock}},
      {"planned for a month", plannedMonthLong,
       PhoneNotice{"Maintenance planned", "Tomorrow, 2:00 AM to May 11, 4:00 AM.", PhoneTone::maintenance,
                   &icons::clock}},
      {"window over", ended, std::nullopt},
      {"plain online", wordsPhone(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No wallet balance is passed, so the banner for an owing phone uses the words without an
    // amount.
    EXPECT_EQ(bannerFor(c.phone, std::nullopt, kWordsNow, wordsZone()), c.notice);
  }
}

TEST(PhoneWordsMoney, UnpaidWordsAndOwedCents) {
  struct Case {
    const char* what;
    CloudPhone phone;
    WalletCents wallet;
    std::optional<std::int64_t> owed;
    std::string words;
  };
  // The grace date adds "by Apr 14" to the sentence about the wallet.
  CloudPhone withGrace = owing(wordsPhone());
  withGrace.graceUntil = wordsAt(4, 14, 9);
  CloudPhone renewal = unpaidRenewal(wordsPhone());
  // An unpaid renewal takes its amount from this field and not from the wallet, so its cases pass
  // no balance and still expect 999 cents.
  renewal.renewalCents = 999;
  renewal.retainedUntil = wordsAt(4, 20, 9);
  CloudPhone renewalZero = unpaidRenewal(wordsPhone());
  // Zero reads the same as an unknown amount: nothing is owed and the sentence names no price.
  renewalZero.renewalCents = 0;
  CloudPhone renewalUnknown = unpaidRenewal(wordsPhone());
  CloudPhone retentionPassed = renewal;
  // The amount is still owed, but a date that has passed is not named as a deadline.
  retentionPassed.retainedUntil = kWordsNow - 1h;
  // A guest who can't renew is told only that the owner has not paid, and gets no amount. With the
  // right to renew the same phone reads as it does to its owner.
  CloudPhone sharedRenewal = sharedPhone(renewal);
  CloudPhone sharedRenewer = sharedRenewal;
  sharedRenewer.canRenew = true;

  // A negative balance is what is owed, so -500 gives 500 and "$5.00". With no balance, or with a
  // positive one, there is no amount, although the phone is still suspended for owing.
  const Case cases[] = {
      {"own owing, balance known", owing(wordsPhone()), -500, 500,
       "You owe $5.00. Load your wallet and it starts again on its own."},
      {"own owing, no wallet read", owing(wordsPhone()), std::nullopt, std::nullopt,
       "Your balance is below zero. Load your wallet and it starts again on its own."},
      {"own owing, positive balance", owing(wordsPhone()), 200, std::nullopt,
       "Your balance is below zero. Load your wallet and it starts again on its own."},
      {"own owing with grace", withGrace, -1250, 1250,
       "You owe $12.50. Load your wallet by Apr 14 and it starts again on its own."},
      {"shared owing", sharedPhone(owing(wordsPhone())), -500, std::nullopt,
       "Stopped because the owner's balance is not paid."},
      {"renewal with retention", renewal, std::nullopt, 999,
       "The renewal of $9.99 was not paid. Pay it by Apr 20 to keep this phone."},
      {"renewal of 0", renewalZero, std::nullopt, std::nullopt,
       "A renewal was not paid. Paying it starts the phone again."},
      {"renewal unknown", renewalUnknown, std::nullopt, std::nullopt,
       "A renewal was not paid. Paying it starts the phone again."},
      {"retention passed", retentionPassed, std::nullopt, 999,
       "The renewal of $9.99 was not paid. Paying it starts the phone again."},
      {"shared renewal", sharedRenewal, std::nullopt, std::nullopt,
       "Stopped because the owner's renewal was not paid."},
      {"shared renewer", sharedRenewer, std::nullopt, 999,
       "The renewal of $9.99 was not paid. Pay it by Apr 20 to keep this phone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(owedCents(c.phone, c.wallet), c.owed);
    EXPECT_EQ(unpaidWords(c.phone, c.wallet, kWordsNow, wordsZone()), c.words);
  }
}

TEST(PhoneWordsTag, TagInEachCaseCompactAndWide) {
  struct Case {
    const char* what;
    CloudPhone phone;
    std::optional<PhoneTag> wide;
    std::optional<PhoneTag> compact;
  };
  CloudPhone checking = wordsPhone();
  checking.fromSnapshot = true;
  CloudPhone unpaidAmount = unpaidRenewal(wordsPhone());
  unpaidAmount.renewalCents = 1999;
  CloudPhone expired = wordsPhone(DeviceStatus::expired);
  // From April 7, 18:00 to noon on April 10 is only 66 hours, but the tag counts calendar days and
  // says three.
  expired.renews = wordsAt(4, 7, 18);
  CloudPhone shareEnds = sharedPhone(wordsPhone());
  shareEnds.sharedFrom->expiresAt = wordsAt(4, 15, 9);
  CloudPhone transferKept = shareEnds;
  // Only the wide tag tells a transferred phone from a shared one; the compact one is "Till" for
  // both.
  transferKept.sharedFrom->fromTransfer = true;
  CloudPhone endsSoon = wordsPhone();
  endsSoon.autoRenew = false;
  // Three days left with automatic renewal off makes the tag urgent and turns "Renews" into
  // "Ends". The 80 hours below are three days and eight hours, so the two fields agree.
  endsSoon.daysLeft = 3;
  endsSoon.renews = kWordsNow + 80h;
  CloudPhone hoursLeft = wordsPhone();
  hoursLeft.daysLeft = 0;
  // With no whole day left the hours are used, rounded down: five and a half become five.
  hoursLeft.renews = kWordsNow + 5h + 30min;
  CloudPhone passed = hoursLeft;
  // The time is a minute past while the status is still online, so the tag says today instead of
  // counting below zero.
  passed.renews = kWordsNow - 1min;
  CloudPhone listOnly = wordsPhone();
  // An own phone known only from the list gets no tag, as its renewal may not be loaded yet. The
  // same phone shared still says so.
  listOnly.listed = true;
  CloudPhone listOnlyShared = sharedPhone(listOnly);

  // The compact form shortens the text but keeps the urgency.
  const Case cases[] = {
      {"checked", checking, std::nullopt, std::nullopt},
      {"unpaid with amount", unpaidAmount, PhoneTag{"$19.99 owed", true}, PhoneTag{"$19.99 owed", true}},
      {"unpaid without amount", owing(wordsPhone()), PhoneTag{"Not paid", true}, PhoneTag{"Not paid", true}},
      {"expired", expired, PhoneTag{"Expired 3 days ago", true}, PhoneTag{"Expired", true}},
      {"share with an end", shareEnds, PhoneTag{"Shared until Apr 15", false}, PhoneTag{"Till Apr 15", false}},
      {"kept after transfer", transferKept, PhoneTag{"Kept until Apr 15", false}, PhoneTag{"Till Apr 15", false}},
      {"renews", wordsPhone(), PhoneTag{"Renews in 10 days", false}, PhoneTag{"10 days", false}},
      {"ends soon", endsSoon, PhoneTag{"Ends in 3 days", true}, PhoneTag{"3 days", true}},
      {"hours left", hoursLeft, PhoneTag{"Renews in 5 hours", false}, PhoneTag{"5 hours", false}},
      {"renewal passed", passed, PhoneTag{"Renews today", false}, PhoneTag{"Today", false}},
      {"own, details not loaded", listOnly, std::nullopt, std::nullopt},
      {"shared without end", listOnlyShared, PhoneTag{"Shared", false}, PhoneTag{"Shared", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tagFor(c.phone, std::nullopt, false, kWordsNow, wordsZone()), c.wide);
    EXPECT_EQ(tagFor(c.phone, std::nullopt, true, kWordsNow, wordsZone()), c.compact);
  }
}

TEST(PhoneWordsTime, LeftExpiredSpanAndEndingSoon) {
  CloudPhone phone = wordsPhone();
  const struct {
    std::int64_t days;
    std::chrono::microseconds span;
    const char* words;
  } left[] = {
      {5, 1h, "5 days"},        {1, 47h, "1 day"},           {0, 2h + 59min, "2 hours"},
      {0, 1h, "1 hour"},        {0, 59min, "under an hour"}, {0, -3h, "under an hour"},
  };
  // A day count above zero wins over the span, so five days with a span of one hour still reads "5
  // days". At zero the span gives whole hours, rounded down, and anything under an hour, even a
  // negative span, has one wording.
  for (const auto& c : left) {
    SCOPED_TRACE(c.words);
    phone.daysLeft = c.days;
    EXPECT_EQ(leftInWords(c.span, phone), c.words);
  }

  EXPECT_EQ(expiredWords(wordsAt(4, 10, 0, 5), kWordsNow, false, wordsZone()), "Expired today");
  // Only ten minutes apart, but midnight lies between them, so the calendar day decides.
  EXPECT_EQ(expiredWords(wordsAt(4, 9, 23, 55), wordsAt(4, 10, 0, 5), false, wordsZone()), "Expired yesterday");
  EXPECT_EQ(expiredWords(wordsAt(3, 31, 12), kWordsNow, false, wordsZone()), "Expired 10 days ago");
  // The same dates in the compact form drop the count.
  EXPECT_EQ(expiredWords(wordsAt(3, 31, 12), kWordsNow, true, wordsZone()), "Expired");

  CloudPhone exact = wordsPhone();
  // The date and the count agree on three days, so the finer span with hours is shown.
  exact.renews = kWordsNow + 24h * 3 + 4h;
  exact.daysLeft = 3;
  EXPECT_EQ(spanLeft(exact, kWordsNow, wordsZone()), "3d 4h");
  CloudPhone disagreeing = exact;
  disagreeing.daysLeft = 12;  // the service counts another term: its count stands
  EXPECT_EQ(spanLeft(disagreeing, kWordsNow, wordsZone()), "12d");
  CloudPhone over = exact;
  // A renewal time that has passed gives no span at all.
  over.renews = kWordsNow - 1h;
  over.daysLeft = 0;
  EXPECT_EQ(spanLeft(over, kWordsNow, wordsZone()), std::nullopt);
  // This phone still has a renewal date ten days ahead, so it is the status that rules the span
  // out.
  EXPECT_EQ(spanLeft(wordsPhone(DeviceStatus::expired), kWordsNow, wordsZone()), std::nullopt);
  EXPECT_EQ(spanLeft(wordsPhone(DeviceStatus::provisioning), kWordsNow, wordsZone()), std::nullopt);

  CloudPhone soon = wordsPhone();
  // Three days is the last count that is soon; the same phone with four is not.
  soon.daysLeft = 3;
  soon.autoRenew = false;
  EXPECT_TRUE(endingSoon(soon));
  CloudPhone renewing = soon;
  // Even one day left is not an ending while the phone renews by itself.
  renewing.daysLeft = 1;
  renewing.autoRenew = true;
  EXPECT_FALSE(endingSoon(renewing));
  soon.daysLeft = 4;
  EXPECT_FALSE(endingSoon(soon));
  CloudPhone sharedSoon = sharedPhone(soon);
  // The count is low and automatic renewal is off, so only the share keeps this from being an
  // ending.
  sharedSoon.daysLeft = 1;
  EXPECT_FALSE(endingSoon(sharedSoon));
  CloudPhone expiredSoon = soon;
  expiredSoon.status = DeviceStatus::expired;
  // An expired phone has already ended and is not ending soon.
  expiredSoon.daysLeft = 0;
  EXPECT_FALSE(endingSoon(expiredSoon));
}

TEST(PhoneWordsSharing, ShareTimeLeftValueAndEnd) {
  // An end equal to now has already passed. Days and hours are rounded down: 47 hours is one day,
  // and 1 hour 59 minutes is one hour.
  const struct {
    std::optional<Instant> end;
    std::optional<std::string> words;
  } left[] = {
      {std::nullopt, std::nullopt},          {kWordsNow - 1s, "Ended"},           {kWordsNow, "Ended"},
      {kWordsNow + 72h + 1h, "3 days"},      {kWordsNow + 47h, "1 day"},          {kWordsNow + 5h, "5 hours"},
      {kWordsNow + 1h + 59min, "1 hour"},    {kWordsNow + 30min, "Less than an hour"},
  };
  for (const auto& c : left) {
    SCOPED_TRACE(c.words.value_or("none"));
    EXPECT_EQ(shareTimeLeft(c.end, kWordsNow), c.words);
  }

  CloudPhone phone = wordsPhone();
  // Without a list of shares the value rests on `shareCount`, which the phone carries itself.
  EXPECT_EQ(sharingValue(phone, nullptr, kWordsNow, wordsZone()), "Only you");
  phone.shareCount = 1;
  EXPECT_EQ(sharingValue(phone, nullptr, kWordsNow, wordsZone()), "1 person");
  // Only one of the two shares is active and it has an end, so its remaining time is shown in
  // place of a count.
  std::vector<models::DeviceShare> shares{
      {.id = "a", .status = models::ShareStatus::active, .expiresAt = kWordsNow + 24h * 2 + 5h},
      {.id = "b", .status = models::ShareStatus::revoked},
  };
  EXPECT_EQ(sharingValue(phone, &shares, kWordsNow, wordsZone()), "2d 5h left");
  // A pending share counts as a second person, so one share's time left no longer speaks for the
  // whole value.
  shares[1].status = models::ShareStatus::pending;
  phone.shareCount = 2;
  EXPECT_EQ(sharingValue(phone, &shares, kWordsNow, wordsZone()), "2 people");
  shares[1].status = models::ShareStatus::left;
  // With no end date there is nothing to count down, and the value goes back to `shareCount`,
  // which is still 2.
  shares[0].expiresAt.reset();
  EXPECT_EQ(sharingValue(phone, &shares, kWordsNow, wordsZone()), "2 people");

  // The time of day is given up to two days ahead, with April 12 already under its date. From
  // April 13 on, and for days before today, the text is the date with its year and no time.
  const struct {
    Instant end;
    const char* text;
  } ends[] = {
      {wordsAt(4, 10, 9), "today, 9:00 AM"},  // passed earlier today: still today with its time
      {wordsAt(4, 11, 15, 5), "tomorrow, 3:05 PM"},
      {wordsAt(4, 12, 8), "Apr 12, 8:00 AM"},
      {wordsAt(4, 13, 8), "Apr 13, 2025"},
      {wordsAt(4, 9, 23), "Apr 9, 2025"},
  };
  for (const auto& c : ends) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shareEnd(c.end, kWordsNow, wordsZone()), c.text);
  }
  // No end has a sentence of its own; otherwise the words of `shareEnd` follow "Until".
  EXPECT_EQ(shareUntil(std::nullopt, kWordsNow, wordsZone()), "No end date");
  EXPECT_EQ(shareUntil(wordsAt(4, 11, 15, 5), kWordsNow, wordsZone()), "Until tomorrow, 3:05 PM");
}

}  // namespace
}  // namespace zelvo::devices
