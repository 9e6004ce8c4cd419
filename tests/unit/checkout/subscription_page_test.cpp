/*
 * Checks the texts and switches of the page for one's own subscription, with the clock fixed at
 * kNow and dates written in UTC so the expected strings hold on any machine. Each case starts from
 * ownPhone or expiredPhone and changes a few fields. Most of them then go through
 * ownSubscriptionText, which takes the phone, the facts about the page and the time, and returns
 * all the parts together. The cancel and term-change messages come from separate functions.
 */
#include "core/checkout/subscription_page.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"

namespace zelvo::checkout {
namespace {
namespace own_subscription {

using namespace std::chrono_literals;
using models::BillingTerm;
using models::CloudPhone;
using models::DeviceStatus;
using models::Plan;

const TimeZone kUtc = TimeZone::utc();
// Noon keeps the calendar day well away from midnight. The other times in the fixtures are set
// against this one.
const Instant kNow = kUtc.instant({.year = 2026, .month = 3, .day = 10, .hour = 12});

Plan plan(const char* id, const char* name, double monthly) {
  Plan made;
  made.id = id;
  made.name = name;
  made.monthlyPrice = monthly;
  return made;
}

// Renews exactly 30 days after kNow, in agreement with daysLeft. The fixture leaves autoRenew at
// its default, and the tests below count on that default being on.
CloudPhone ownPhone() {
  CloudPhone phone;
  phone.id = "p1";
  phone.name = "Pixel";
  phone.status = DeviceStatus::online;
  phone.plan = plan("basic", "Basic", 9.99);
  phone.renews = kUtc.instant({.year = 2026, .month = 4, .day = 9, .hour = 12});
  phone.daysLeft = 30;
  return phone;
}

// An expired phone has two forms, told apart by retainedUntil: set three days ahead, the data can
// still be brought back by renewing; left empty, the phone counts as gone.
CloudPhone expiredPhone(bool dataKept) {
  CloudPhone phone = ownPhone();
  phone.status = DeviceStatus::expired;
  phone.renews = kNow - 48h;
  phone.daysLeft = 0;
  if (dataKept) phone.retainedUntil = kNow + 72h;
  return phone;
}

// How long a copy is kept depends on the days bought: 1 gives none, 2 and 30 give 1 day, 31 gives
// 7 days. The rows with 30 and 31 pair the count with a term that would give another answer, which
// proves that the count wins over the term.
TEST(SubscriptionPage, TheCancelConfirmationSaysWhatIsKept) {
  const struct {
    std::optional<std::int64_t> purchasedDays;
    BillingTerm term;
    const char* after;
  } cases[] = {
      {1, BillingTerm::month,
       "After that, the phone and everything on it is erased \u2014 this one has not bought enough time to keep a "
       "copy."},
      {2, BillingTerm::month, "After that, your data is kept for 1 day in case you change your mind."},
      {30, BillingTerm::year, "After that, your data is kept for 1 day in case you change your mind."},
      {31, BillingTerm::day, "After that, your data is kept for 7 days in case you change your mind."},
      // Without the purchased days the term's own days count.
      {std::nullopt, BillingTerm::day,
       "After that, the phone and everything on it is erased \u2014 this one has not bought enough time to keep a "
       "copy."},
      {std::nullopt, BillingTerm::threeMonths,
       "After that, your data is kept for 7 days in case you change your mind."},
  };
  for (const auto& c : cases) {
    CloudPhone phone = ownPhone();
    phone.purchasedDays = c.purchasedDays;
    phone.term = c.term;
    // In the failure output -1 stands for a missing count, as no row uses it as a real one.
    EXPECT_EQ(cancelRenewalMessage(phone, kUtc), std::string("Pixel keeps running until Apr 9, 2026. ") + c.after)
        << c.purchasedDays.value_or(-1) << " " << c.term.label();
  }
  EXPECT_EQ(renewalCancelledText(ownPhone(), kUtc), "Renewal cancelled, active until Apr 9");
  EXPECT_EQ(termChangedText(BillingTerm::threeMonths), "Renewing every 3 months from now on");
}

// A bigger plan is one with a strictly higher monthly price, so "Same" at 9.99 never counts for
// Basic. Whether a bigger plan exists is settled before the trial: on the biggest plan the row is
// absent even during a trial. The full list is passed in each case, so in the first one the loaded
// flag alone hides the row.
TEST(SubscriptionPage, TheUpgradeRowHasThreeForms) {
  // The catalogue's order is not the order of prices: the hint names the first bigger plan in it.
  const std::vector<Plan> plans{plan("basic", "Basic", 9.99), plan("max", "Max", 39.99), plan("pro", "Pro", 19.99),
                                plan("same", "Same", 9.99)};
  const struct {
    const char* name;
    bool loaded;
    Plan current;
    bool trial;
    std::optional<UpgradeRowText> row;
  } cases[] = {
      {"catalogue not loaded", false, plan("basic", "Basic", 9.99), false, std::nullopt},
      {"on the biggest plan", true, plan("max", "Max", 39.99), false, std::nullopt},
      {"a bigger plan", true, plan("basic", "Basic", 9.99), false, UpgradeRowText{"Max from $39.99", true}},
      {"only strictly dearer plans", true, plan("pro", "Pro", 19.99), false, UpgradeRowText{"Max from $39.99", true}},
      {"a free trial", true, plan("basic", "Basic", 9.99), true, UpgradeRowText{"Not during the free trial", false}},
      {"a free trial on the biggest plan", true, plan("max", "Max", 39.99), true, std::nullopt},
  };
  for (const auto& c : cases) {
    CloudPhone phone = ownPhone();
    phone.plan = c.current;
    phone.trial = c.trial;
    EXPECT_EQ(
        ownSubscriptionText(phone, {.emailVerified = true, .catalogueLoaded = c.loaded, .plans = plans}, kNow).upgrade,
        c.row)
        << c.name;
  }
}

// A running phone gets the bar and an expired one gets renewEnabled instead, never both.
// Auto-renewal changes the bar's wording and its first flag, and the second flag turns off for an
// unverified address. The banner's verb is "extend" while the phone runs and "renew" once it has
// expired. When the data is removed there is nothing to renew, so even an unverified address
// brings no banner.
TEST(SubscriptionPage, RenewingIsOfferedByStateAndAddress) {
  const struct {
    const char* name;
    CloudPhone phone;
    bool verified;
    bool changingTerm;
    std::optional<std::string> banner;
    bool gone;
    bool renewEnabled;
    std::optional<SubscriptionBarText> bar;
  } cases[] = {
      {"renewing, verified", ownPhone(), true, false, std::nullopt, false, false,
       SubscriptionBarText{"Renew early", false, true}},
      {"renewing, unverified", ownPhone(), false, false, "extend", false, false,
       SubscriptionBarText{"Renew early", false, false}},
      {"ending, verified",
       [] {
         auto p = ownPhone();
         p.autoRenew = false;
         return p;
       }(),
       true, false, std::nullopt, false, false, SubscriptionBarText{"Renew", true, true}},
      {"ending, unverified",
       [] {
         auto p = ownPhone();
         p.autoRenew = false;
         return p;
       }(),
       false, true, "extend", false, false, SubscriptionBarText{"Renew", true, false}},
      {"expired, kept", expiredPhone(true), true, false, std::nullopt, false, true, std::nullopt},
      {"expired, kept, a term change on its way", expiredPhone(true), true, true, std::nullopt, false, false,
       std::nullopt},
      {"expired, kept, unverified", expiredPhone(true), false, false, "renew", false, false, std::nullopt},
      {"expired, data removed", expiredPhone(false), false, false, std::nullopt, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // No plans are passed here, as the upgrade row is not looked at in this test.
    const OwnSubscriptionText text =
        ownSubscriptionText(c.phone, {.emailVerified = c.verified, .changingTerm = c.changingTerm}, kNow);
    EXPECT_EQ(text.bannerVerb, c.banner) << c.name;
    EXPECT_EQ(text.gone, c.gone) << c.name;
    EXPECT_EQ(text.renewEnabled, c.renewEnabled) << c.name;
    EXPECT_EQ(text.bar, c.bar) << c.name;
  }
}

// The note follows autoRenew while the phone runs and disappears once it has expired, when there
// is no coming renewal to switch.
TEST(SubscriptionPage, TheAutoRenewNoteAndTheUpgradingCard) {
  CloudPhone phone = ownPhone();
  EXPECT_EQ(ownSubscriptionText(phone, {}, kNow).autoRenewNote, "Turn off to cancel renewal");
  phone.autoRenew = false;
  EXPECT_EQ(ownSubscriptionText(phone, {}, kNow).autoRenewNote, "Off. Turn on to keep it running");
  EXPECT_EQ(ownSubscriptionText(expiredPhone(true), {}, kNow).autoRenewNote, std::nullopt);
  // Still online at this point, so no card is expected. This has to come before the status changes
  // below.
  EXPECT_EQ(ownSubscriptionText(phone, {}, kNow).upgrading, std::nullopt);

  phone.status = DeviceStatus::upgrading;
  // The card names phone.plan as the target, so the plan must already be the new one while the
  // phone is upgrading.
  phone.plan = plan("pro", "Pro", 19.99);
  EXPECT_EQ(ownSubscriptionText(phone, {}, kNow).upgrading,
            "Upgrading to the Pro plan. Pixel is being rebuilt with more power and will be back online in a few "
            "minutes. Nothing on it is lost.");
}

}  // namespace own_subscription
}  // namespace
}  // namespace zelvo::checkout
