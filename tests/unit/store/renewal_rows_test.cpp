/*
 * Checks how a phone's renewal row is worded and ranked, on a fixed time in UTC. The need is
 * worked out first, from the phone, the missing cents and whether money can be added; the tone and
 * the action pill follow from it, and the dates and status line take it in with the money facts.
 * The countdown reads the phone and the time directly. Each table row changes a few facts of one
 * default phone, so what differs is what decides the result.
 */
#include "core/store/renewal_rows.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"

namespace zelvo::store {
namespace {

using namespace std::chrono_literals;
using models::CloudPhone;
using models::DeviceStatus;

const Instant kRowsNow = Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14)) + 9h;

// The defaults describe a phone that is online, owned, renewing by itself and due in 48 hours; a
// case names just what departs from that.
struct Phone {
  bool expired = false;
  bool autoRenew = true;
  bool trial = false;
  bool shared = false;
  std::chrono::minutes endsIn = 48h;
  // Empty means that no data is kept, which differs from 0 hours, a retention ending right now.
  std::optional<std::chrono::hours> keptFor;  // retention end from now
};

CloudPhone phoneOf(const Phone& p) {
  CloudPhone phone;
  phone.id = "p_1";
  phone.name = "Work";
  phone.status = p.expired ? DeviceStatus::expired : DeviceStatus::online;
  phone.autoRenew = p.autoRenew;
  phone.trial = p.trial;
  // Being present is enough to make the phone shared; the details inside stay at their defaults.
  if (p.shared) phone.sharedFrom = models::SharedFrom{};
  phone.renews = kRowsNow + p.endsIn;
  phone.renewalCents = 999;
  if (p.keptFor) phone.retainedUntil = kRowsNow + *p.keptFor;
  return phone;
}

// Expiry outranks a shortfall, and auto-renew being off asks for action even when nothing is
// missing. A single missing cent is enough to need money, and if there is no way to add it the
// need becomes an action.
TEST(RenewalRows, NeedsAndTheirTones) {
  const struct {
    const char* what;
    Phone phone;
    std::int64_t shortCents;
    bool canTopUp;
    RenewalNeed need;
  } cases[] = {
      {"expired", {.expired = true}, 500, true, RenewalNeed::stopped},
      {"auto-renew off", {.autoRenew = false}, 0, true, RenewalNeed::act},
      {"covered", {}, 0, true, RenewalNeed::none},
      {"short, money can be added", {}, 1, true, RenewalNeed::topUp},
      {"short, no way to add money", {}, 1, false, RenewalNeed::act},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(renewalNeed(phoneOf(c.phone), c.shortCents, c.canTopUp), c.need);
  }
  const auto& palette = theme::AppPalette::dark();
  EXPECT_EQ(renewalTone(RenewalNeed::stopped, palette), palette.error);
  EXPECT_EQ(renewalTone(RenewalNeed::act, palette), palette.warning);
  // Adding money and acting share the warning tone, so colour alone does not tell them apart.
  EXPECT_EQ(renewalTone(RenewalNeed::topUp, palette), palette.warning);
  EXPECT_EQ(renewalTone(RenewalNeed::none, palette), palette.accent);
  EXPECT_EQ(mostPressing({RenewalNeed::none, RenewalNeed::topUp, RenewalNeed::act}), RenewalNeed::act);
  EXPECT_EQ(mostPressing({RenewalNeed::none, RenewalNeed::stopped}), RenewalNeed::stopped);
  // An empty list has nothing pressing and falls back to the mildest need.
  EXPECT_EQ(mostPressing({}), RenewalNeed::none);
}

// In the money cases the last two facts add up to the renewal price: 250 + 749 = 999 and 499 + 500
// = 999 cents. An expired phone can be renewed while its data is kept, and gets no pill once it is
// gone. A trial shows the hour of its end, and a shared phone shows neither price nor balance
// status. The two "$4.99 short" rows differ only in the need, which changes the pill from adding
// money to renewing.
TEST(RenewalRows, DatesStatusAndPillByTheFirstRuleThatApplies) {
  const TimeZone utc = TimeZone::utc();
  const struct {
    const char* what;
    Phone phone;
    RenewalRowFacts facts;
    const char* dates;
    std::optional<RenewalStatus> status;
    std::optional<RenewalPill> pill;
  } cases[] = {
      {"expired, data gone",
       {.expired = true},
       {RenewalNeed::stopped},
       "Data removed, so it cannot be renewed",
       std::nullopt,
       std::nullopt},
      {"expired, data kept",
       {.expired = true, .keptFor = 72h},
       {RenewalNeed::stopped},
       "Data kept until Dec 17",
       std::nullopt,
       RenewalPill::renew},
      {"trial short",
       {.trial = true, .endsIn = 26h},
       {RenewalNeed::topUp, 250, 749},
       "Free trial ends Dec 15, 11:00 AM",
       RenewalStatus{RenewalStatus::Mark::exclamation, true, "Add $2.50 to keep it"},
       RenewalPill::loadWallet},
      {"own, renewing, short",
       {},
       {RenewalNeed::topUp, 499, 500},
       "Renews Dec 16 · $9.99",
       RenewalStatus{RenewalStatus::Mark::exclamation, true, "$4.99 short"},
       RenewalPill::loadWallet},
      {"own, renewing, covered",
       {},
       {RenewalNeed::none, 0, 5000},
       "Renews Dec 16 · $9.99",
       RenewalStatus{RenewalStatus::Mark::check, false, "Balance covers it"},
       std::nullopt},
      {"own, ending",
       {.autoRenew = false},
       {RenewalNeed::act, 0, 5000},
       "Ends Dec 16 · $9.99",
       RenewalStatus{RenewalStatus::Mark::exclamation, true, "Auto-renew off"},
       RenewalPill::renew},
      {"shared, renewing, no balance of its own",
       {.shared = true},
       {RenewalNeed::none},
       "Renews Dec 16",
       std::nullopt,
       std::nullopt},
      {"short, no way to add money",
       {},
       {RenewalNeed::act, 499, 500},
       "Renews Dec 16 · $9.99",
       RenewalStatus{RenewalStatus::Mark::exclamation, true, "$4.99 short"},
       RenewalPill::renew},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CloudPhone phone = phoneOf(c.phone);
    EXPECT_EQ(renewalDates(phone, c.facts, kRowsNow, utc), c.dates);
    EXPECT_EQ(renewalStatus(phone, c.facts), c.status);
    EXPECT_EQ(renewalPill(phone, c.facts.need, kRowsNow), c.pill);
  }
}

// Kept data is measured against 7 days: 84 of 168 hours is 0.5, and the days shown are rounded up
// from 3.5 to 4. A running phone is measured against 3 days, in whole days from one day up, so 50
// hours reads 2 and fills 2/3. Below a day the exact time counts: 18.5 of 72 hours. Fractions stop
// at 1 and at 0, and a passed time still reads one minute.
TEST(RenewalRows, CountdownReadingsOnAFixedClock) {
  const struct {
    const char* what;
    Phone phone;
    CountdownReading reading;
  } cases[] = {
      {"expired, kept 3.5 days", {.expired = true, .keptFor = 84h}, {0.5, "4d", "left"}},
      {"expired, kept 10 days", {.expired = true, .keptFor = 240h}, {1, "10d", "left"}},
      {"expired, kept under an hour", {.expired = true, .keptFor = 0h}, {0, "!", "stopped"}},
      {"expired, nothing kept", {.expired = true}, {0, "!", "stopped"}},
      {"two days", {.endsIn = 50h}, {2.0 / 3, "2", "days"}},
      {"one day", {.endsIn = 30h}, {1.0 / 3, "1", "day"}},
      {"five days", {.endsIn = 130h}, {1, "5", "days"}},
      {"hours", {.endsIn = 18h + 30min}, {18.5 / 72, "18h", "left"}},
      {"minutes", {.endsIn = 42min}, {0.7 / 72, "42m", "left"}},
      {"past its time", {.endsIn = -5min}, {0, "1m", "left"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CountdownReading reading = countdownReading(phoneOf(c.phone), kRowsNow);
    // The fractions come out of divisions, so they need a tolerance; the words are compared
    // exactly.
    EXPECT_NEAR(reading.fraction, c.reading.fraction, 1e-9);
    EXPECT_EQ(reading.big, c.reading.big);
    EXPECT_EQ(reading.small, c.reading.small);
  }
  // Minutes count only for a running phone in its last day, so 25 hours left and an expired phone
  // both give false.
  EXPECT_TRUE(countsMinutes(phoneOf({.endsIn = 23h}), kRowsNow));
  EXPECT_FALSE(countsMinutes(phoneOf({.endsIn = 25h}), kRowsNow));
  EXPECT_FALSE(countsMinutes(phoneOf({.expired = true}), kRowsNow));
}

// Three rows are shown and the rest are counted: 4 - 3 = 1 takes the singular, 5 - 3 = 2 the
// plural.
TEST(RenewalRows, MoreThanThreeAreCounted) {
  EXPECT_EQ(moreRenewalsText(3), std::nullopt);
  EXPECT_EQ(moreRenewalsText(4), "And 1 more phone");
  EXPECT_EQ(moreRenewalsText(5), "And 2 more phones");
}

// Both conditions are needed and both limits are inclusive: a single row gets no columns at width
// 1000, and three rows get none at 999.
TEST(RenewalRows, ColumnsFromAThousandWideWithTwoRowsOrMore) {
  EXPECT_TRUE(renewalColumns(1000, 2));
  EXPECT_TRUE(renewalColumns(1400, 3));
  EXPECT_FALSE(renewalColumns(1000, 1));
  EXPECT_FALSE(renewalColumns(999, 3));
}

}  // namespace
}  // namespace zelvo::store
