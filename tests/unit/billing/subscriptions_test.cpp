/*
 * Checks how a user's phones are ordered, totalled and described as subscriptions, and when the
 * wallet balance stops covering their renewals. Each test builds phones with a small helper that
 * counts renewal days from one fixed start, so the expected dates follow from the day numbers. The
 * lists are passed on in order of their end, because the balance is spent on the renewals one
 * after another. Texts are formatted in UTC so that the machine's own time zone has no effect.
 */
#include "core/billing/subscriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::billing {
namespace {

// Midnight UTC on 1 March 2026. A phone that renews in six days therefore shows Mar 7.
const Instant kStart = Instant(std::chrono::sys_days(std::chrono::year(2026) / std::chrono::March / 1));

// The renewal falls at noon, well away from the edges of the day. The price is set twice, in cents
// for the renewal and in dollars for the plan, and the two must agree.
models::CloudPhone phone(std::string id, int renewsInDays, std::int64_t cents, bool autoRenew = true) {
  models::CloudPhone made;
  // The id is copied before the next line moves from it; swapped, the id could end up empty.
  made.id = id;
  made.name = std::move(id);
  made.renews = kStart + std::chrono::days(renewsInDays) + std::chrono::hours(12);
  made.renewalCents = cents;
  made.autoRenew = autoRenew;
  made.status = models::DeviceStatus::online;
  made.plan.monthlyPrice = static_cast<double>(cents) / 100;
  return made;
}

std::vector<std::string> idsOf(const std::vector<models::CloudPhone>& phones) {
  std::vector<std::string> ids;
  for (const models::CloudPhone& p : phones) ids.push_back(p.id);
  return ids;
}

// The expired phone comes first although its date is the latest, and the two that end on day five
// are put in order of name. The phone lent by someone else and the one the filter turns down are
// left out, though they would end soonest.
TEST(Subscriptions, ExpiredFirstThenByEndThenByName) {
  models::CloudPhone expired = phone("old", 9, 999);
  expired.status = models::DeviceStatus::expired;
  models::CloudPhone shared = phone("lent", 1, 999);
  shared.sharedFrom = models::SharedFrom{.id = "s1", .owner = "bo@x.test"};
  const std::vector<models::CloudPhone> phones = {phone("b", 5, 999), phone("a", 5, 999), expired, shared,
                                                  phone("early", 2, 999), phone("unchecked", 1, 999)};
  const auto settled = [](const models::CloudPhone& p) { return p.id != "unchecked"; };
  const std::vector<models::CloudPhone> ordered = subscriptionsByEnd(phones, settled);
  EXPECT_EQ(idsOf(ordered), (std::vector<std::string>{"old", "early", "a", "b"}));

  std::vector<models::CloudPhone> some = ordered;
  // Position two is "a", so turning off its renewal leaves "early" and "b"; "old" is out because
  // it has expired.
  some[2].autoRenew = false;
  EXPECT_EQ(idsOf(renewing(some)), (std::vector<std::string>{"early", "b"})) << "neither expired nor ending";
  EXPECT_DOUBLE_EQ(monthlyCost({phone("x", 1, 999), phone("y", 1, 1999)}), 29.98);
  // The third phone doesn't renew, so it counts among the three but adds nothing to the cost: 9.99
  // plus 19.99 is 29.98.
  std::vector<models::CloudPhone> three = {phone("x", 1, 999), phone("y", 2, 1999), phone("z", 3, 500, false)};
  EXPECT_EQ(subscriptionsSummary(three), "$29.98/month across 2 of 3 phones");
  EXPECT_EQ(subscriptionsSummary({three[0]}), "$9.99/month across 1 phone");
  EXPECT_EQ(subscriptionsSummary({three[2]}), "None set to renew");
  EXPECT_EQ(monthlyCostText({phone("x", 1, 999), phone("y", 1, 1999)}), "$29.98/month");
}

// Two answers are compared for the same phones and balance. balanceRunsShort reports only a later
// phone, while lowBalanceOf also covers the first one.
TEST(Subscriptions, BalanceRunsShortAndTheBannersChoice) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> prices;
    std::optional<std::int64_t> balance;
    std::optional<RunsShort> runsShort;  // phone left empty: compared by position
    std::optional<std::int64_t> bannerCents;
    std::optional<int> bannerPhone;
  };
  // With 1500 and two phones at 999, the first leaves 501 and the second lacks 498. With 1600 and
  // four at 500, three leave 100 and the fourth lacks 400. A debt is added to the price, so 999
  // and 300 owed make 1299. A balance that exactly covers everything is not short.
  const std::vector<Case> cases = {
      {"nobody short", {999, 999}, 2000, std::nullopt, std::nullopt, std::nullopt},
      {"the first phone short", {999}, 500, std::nullopt, 499, 0},
      {"the second phone short", {999, 999}, 1500, RunsShort{498, 1, {}}, 498, 1},
      {"a later one", {500, 500, 500, 500}, 1600, RunsShort{400, 3, {}}, 400, 3},
      {"exactly covered", {999, 999}, 1998, std::nullopt, std::nullopt, std::nullopt},
      {"balance not read", {999}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"owing", {999}, -300, std::nullopt, 1299, 0},
  };
  for (const Case& c : cases) {
    std::vector<models::CloudPhone> phones;
    // Each phone renews a day after the one before, so the list is already in order of its end.
    for (std::size_t i = 0; i < c.prices.size(); ++i)
      phones.push_back(phone("p" + std::to_string(i), static_cast<int>(i) + 1, c.prices[i]));
    // balanceRunsShort needs a real number, so a balance that hasn't been read is only tried on
    // the banner, which must then stay away.
    if (c.balance) {
      const std::optional<RunsShort> found = balanceRunsShort(phones, *c.balance);
      ASSERT_EQ(found.has_value(), c.runsShort.has_value()) << c.what;
      if (found) {
        EXPECT_EQ(found->shortCents, c.runsShort->shortCents) << c.what;
        EXPECT_EQ(found->position, c.runsShort->position) << c.what;
        EXPECT_EQ(found->phone.id, phones[c.runsShort->position].id) << c.what;
      }
    }
    const std::optional<LowBalance> banner = lowBalanceOf(phones, c.balance);
    ASSERT_EQ(banner.has_value(), c.bannerCents.has_value()) << c.what;
    if (banner) {
      EXPECT_EQ(banner->cents, *c.bannerCents) << c.what;
      EXPECT_EQ(banner->date, phones[static_cast<std::size_t>(*c.bannerPhone)].renews) << c.what;
    }
  }
  EXPECT_EQ(lowBalanceOf({}, 0), std::nullopt) << "nothing renews";
  const TimeZone utc = TimeZone::utc();
  // Thirty-six hours after the start is noon on 2 March.
  const LowBalance low{498, kStart + std::chrono::hours(36)};
  EXPECT_EQ(lowBalanceText(low, utc), "Low balance for Mar 2");
  EXPECT_EQ(lowBalanceAddText(low), "Add $4.98");
}

TEST(Subscriptions, WalletTexts) {
  const TimeZone utc = TimeZone::utc();
  models::CloudPhone work = phone("Work", 6, 999);
  // The line needs both a phone and a known balance. Zero is a known balance, unlike the missing
  // one below.
  EXPECT_EQ(nextRenewalLine({work}, 0, utc), "Next renewal: Work, $9.99 on Mar 7");
  EXPECT_EQ(nextRenewalLine({work}, std::nullopt, utc), std::nullopt);
  EXPECT_EQ(nextRenewalLine({}, 100, utc), std::nullopt);
  EXPECT_EQ(walletEntryValue(1000), "+$10.00");
  EXPECT_EQ(walletEntryValue(-999), "\u2212$9.99");
  EXPECT_EQ(walletEntryValue(0), "\u2212$0.00");
  // The switch to two panes happens at exactly 820, with that width included.
  EXPECT_FALSE(walletInTwoPanes(819));
  EXPECT_TRUE(walletInTwoPanes(820));
  models::WalletEntry entry{.id = "w", .amountCents = -999, .at = kStart, .kind = "renewal", .detail = "Work · Renewal"};
  EXPECT_EQ(walletEntrySubtitle(entry, utc), "Mar 1 · Work · Renewal");
  entry.detail.clear();
  EXPECT_EQ(walletEntrySubtitle(entry, utc), "Mar 1");
}

TEST(Subscriptions, RowLooksByKindOfPhone) {
  const TimeZone utc = TimeZone::utc();
  const Instant now = kStart;
  models::CloudPhone running = phone("Work", 20, 999);
  running.plan.name = "Pro";
  // Each phone is copied from an earlier one and altered slightly, so a difference in its row
  // comes from that change.
  models::CloudPhone soon = running;
  soon.renews = kStart + std::chrono::days(2);
  models::CloudPhone ending = soon;
  ending.autoRenew = false;
  models::CloudPhone kept = running;
  kept.status = models::DeviceStatus::expired;
  kept.retainedUntil = kStart + std::chrono::days(6);
  models::CloudPhone removed = kept;
  removed.retainedUntil.reset();
  struct Case {
    const char* what;
    models::CloudPhone phone;
    std::string subtitle;
    SubscriptionTone subtitleTone;
    std::string value;
    SubscriptionTone valueTone;
  };
  // A renewing phone shows its date in the subtitle, which turns to a warning when the date is
  // near. One that is ending shows the date in place of the price instead. The spaces within these
  // dates don't break, so a date is never split over two lines.
  const std::vector<Case> cases = {
      {"renewing", running, "Pro · 1 month · Renews\u00A0Mar\u00A021", SubscriptionTone::muted, "$9.99/mo",
       SubscriptionTone::primary},
      {"renewing soon", soon, "Pro · 1 month · Renews\u00A0Mar\u00A03", SubscriptionTone::warning, "$9.99/mo",
       SubscriptionTone::primary},
      {"ending in two days", ending, "Pro · 1 month", SubscriptionTone::muted, "Ends\u00A0Mar\u00A03",
       SubscriptionTone::warning},
      {"expired, data kept", kept, "Pro · 1 month · Expired, data kept until Mar 7", SubscriptionTone::error,
       "$9.99/mo", SubscriptionTone::error},
      {"expired, data removed", removed, "Pro · 1 month · Expired, data removed", SubscriptionTone::error, "$9.99/mo",
       SubscriptionTone::error},
  };
  for (const Case& c : cases) {
    const SubscriptionRowLook look = subscriptionRowLook(c.phone, now, utc);
    EXPECT_EQ(look.subtitle, c.subtitle) << c.what;
    EXPECT_EQ(look.subtitleTone, c.subtitleTone) << c.what;
    EXPECT_EQ(look.value, c.value) << c.what;
    EXPECT_EQ(look.valueTone, c.valueTone) << c.what;
  }
  // The same ending phone, now with its date asked for; the row leaves it out of the subtitle
  // because the value already shows it.
  EXPECT_EQ(subscriptionLine(ending, true, utc), "Pro · 1 month · Ends\u00A0Mar\u00A03");
}

}  // namespace
}  // namespace zelvo::billing
