#include "core/models/renewal_reminders.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"
#include "unit/models/fake_billing_facts.h"

namespace zelvo::models {
namespace {

using namespace std::chrono_literals;
using test::FakeBillingFacts;

const Instant kNow = Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 7)) + 15h;

struct Reminded {
  const char* id;
  bool expired = false;
  bool autoRenew = false;
  std::int64_t daysLeft = 10;
  std::chrono::hours endsIn = 240h;
  std::int64_t renewalCents = 999;
};

CloudPhone remindedPhone(const Reminded& r) {
  CloudPhone phone;
  phone.id = r.id;
  phone.name = r.id;
  phone.status = r.expired ? DeviceStatus::expired : DeviceStatus::online;
  phone.autoRenew = r.autoRenew;
  phone.daysLeft = r.daysLeft;
  phone.renews = kNow + r.endsIn;
  phone.renewalCents = r.renewalCents;
  return phone;
}

std::vector<std::string> idsOf(const std::vector<CloudPhone>& phones) {
  std::vector<std::string> ids;
  for (const CloudPhone& phone : phones) ids.push_back(phone.id);
  return ids;
}

TEST(RenewalsOf, ChoosesAndOrdersThePhonesThatNeedAttention) {
  FakeBillingFacts facts;
  facts.balance = 500;
  const Reminded phones[] = {
      {.id = "hidden", .expired = true, .daysLeft = 0, .endsIn = -48h},
      {.id = "unsettled", .expired = true, .daysLeft = 0, .endsIn = -48h},
      {.id = "two_late", .daysLeft = 2, .endsIn = 58h},
      {.id = "expired_1", .expired = true, .daysLeft = 0, .endsIn = -480h},
      {.id = "paid_for", .autoRenew = true, .daysLeft = 0, .endsIn = 5h, .renewalCents = 400},
      {.id = "ten_days", .daysLeft = 10},
      {.id = "four_days", .daysLeft = 4, .endsIn = 100h},
      {.id = "two_early", .daysLeft = 2, .endsIn = 51h},
      {.id = "one_day", .daysLeft = 1, .endsIn = 30h},
      {.id = "hours_left", .daysLeft = 0, .endsIn = 5h},
      {.id = "end_passed", .daysLeft = 0, .endsIn = -1h},
      {.id = "short_three", .autoRenew = true, .daysLeft = 3, .endsIn = 80h},
      {.id = "tie_first", .daysLeft = 3, .endsIn = 80h},
      {.id = "expired_2", .expired = true, .autoRenew = true, .daysLeft = 0, .endsIn = -2h, .renewalCents = 100},
      {.id = "tie_second", .daysLeft = 3, .endsIn = 80h},
  };
  for (const Reminded& r : phones) facts.list.push_back(remindedPhone(r));
  facts.hidden = {"hidden"};
  facts.unsettled = {"unsettled"};
  EXPECT_EQ(idsOf(renewalsOf(facts, kNow)),
            (std::vector<std::string>{"expired_1", "expired_2", "hours_left", "one_day", "two_early", "two_late",
                                      "short_three", "tie_first", "tie_second"}));
  // With the balance unread nothing is short: a phone that renews on its own drops out.
  facts.balance.reset();
  EXPECT_EQ(idsOf(renewalsOf(facts, kNow)),
            (std::vector<std::string>{"expired_1", "expired_2", "hours_left", "one_day", "two_early", "two_late",
                                      "tie_first", "tie_second"}));
}

// The quick question the phone list asks must agree with the list the panel shows, for each kind of phone.
TEST(AnyRenewalDue, AgreesWithTheListForEachKindOfPhoneAlone) {
  const struct {
    Reminded phone;
    bool due;
  } cases[] = {
      {{.id = "hidden", .expired = true, .daysLeft = 0, .endsIn = -48h}, false},
      {{.id = "unsettled", .expired = true, .daysLeft = 0, .endsIn = -48h}, false},
      {{.id = "expired", .expired = true, .autoRenew = true, .daysLeft = 0, .endsIn = -2h}, true},
      {{.id = "paid_for", .autoRenew = true, .daysLeft = 0, .endsIn = 5h, .renewalCents = 400}, false},
      {{.id = "short", .autoRenew = true, .daysLeft = 3, .endsIn = 80h}, true},
      {{.id = "ten_days", .daysLeft = 10}, false},
      {{.id = "hours_left", .daysLeft = 0, .endsIn = 5h}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phone.id);
    FakeBillingFacts facts;
    facts.balance = 500;
    facts.list = {remindedPhone(c.phone)};
    facts.hidden = {"hidden"};
    facts.unsettled = {"unsettled"};
    EXPECT_EQ(anyRenewalDue(facts, kNow), c.due);
    EXPECT_EQ(renewalsOf(facts, kNow).size(), c.due ? 1u : 0u);
  }
  EXPECT_FALSE(anyRenewalDue(FakeBillingFacts{}, kNow));
}

TEST(ShortCents, WhatTheWalletLacksForTheNextRenewal) {
  CloudPhone own = remindedPhone({.id = "own", .renewalCents = 999});
  CloudPhone shared = own;
  shared.sharedFrom = SharedFrom{.id = "sh_1"};
  CloudPhone planPriced = own;
  planPriced.renewalCents = -1;  // unknown: the term's price in the plan
  planPriced.plan = Plan{.id = "pro", .terms = {{.id = "month", .days = 30, .priceCents = 1499}}};
  const struct {
    const char* name;
    const CloudPhone& phone;
    bool offered;
    std::optional<std::int64_t> balance;
    std::int64_t shortCents;
  } cases[] = {
      {"shared with the user", shared, true, 0, 0},
      {"no wallet", own, false, 0, 0},
      {"balance unknown", own, true, std::nullopt, 0},
      {"part of the price", own, true, 300, 699},
      {"enough", own, true, 999, 0},
      {"more than enough", own, true, 2000, 0},
      {"negative balance", own, true, -200, 1199},
      {"the plan's price", planPriced, true, 499, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBillingFacts facts;
    facts.offered = c.offered;
    facts.balance = c.balance;
    EXPECT_EQ(_shortCents(c.phone, facts), c.shortCents);
  }
}

}  // namespace
}  // namespace zelvo::models
