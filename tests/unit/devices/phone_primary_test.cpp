/*
 * Checks the one main button a phone offers: how it looks in each condition, where a tap on it
 * leads, and which larger plan comes next. Phones come from primaryPhone with a status, a
 * suspension reason and an ownership. The first table reads the button from primaryFor and the
 * second the tap from primaryRoute, with many of the same phones in both. A button that cannot act
 * for lack of payment or because of expiry still has a route, one that only carries words of
 * explanation. The plan checks stand alone and need no phone.
 */
#include "core/devices/phone_primary.h"

#include <gtest/gtest.h>

namespace zelvo::devices {
namespace {

using namespace std::chrono_literals;
using models::CloudPhone;
using models::DeviceStatus;

// 20,000 whole days after the clock's epoch, which is midnight UTC on 4 October 2024. The "Oct 6"
// in the expected words is this date plus the 48 hours of retention.
const Instant kPrimaryNow = Instant{} + 24h * 20000;

// The defaults give the user's own phone with no suspension reason. Retention is set whatever the
// status, so an expired phone is renewable unless a case resets it.
CloudPhone primaryPhone(DeviceStatus status, std::optional<models::SuspensionReason> reason = std::nullopt,
                        bool shared = false) {
  CloudPhone phone{.id = "p", .name = "Work phone"};
  phone.status = status;
  phone.suspensionReason = reason;
  phone.retainedUntil = kPrimaryNow + 48h;
  if (shared) phone.sharedFrom = models::SharedFrom{.id = "s"};
  return phone;
}

TEST(PhonePrimaryTable, OnePrimaryPerConditionAndOwnership) {
  using R = models::SuspensionReason;
  CloudPhone restarting = primaryPhone(DeviceStatus::online);
  // The status stays online. The operation alone must turn Open phone into a busy button.
  restarting.operation = "restarting";
  CloudPhone sharedRenewer = primaryPhone(DeviceStatus::suspended, R::dunningExhausted, true);
  // The right to renew is the only difference from the "shared renewal unpaid" row, and it turns
  // "Not paid" into a working "Pay renewal".
  sharedRenewer.canRenew = true;
  CloudPhone removed = primaryPhone(DeviceStatus::expired);
  // No retention date stands for data that has been removed, so the button still says "Expired"
  // but can no longer act.
  removed.retainedUntil.reset();
  CloudPhone windowed = primaryPhone(DeviceStatus::online);
  // Online, but inside an active window: maintenance takes the place of opening the phone.
  windowed.maintenance = models::MaintenanceWindow{.startsAt = kPrimaryNow - 1h, .endsAt = kPrimaryNow + 1h};
  CloudPhone stopOperation = primaryPhone(DeviceStatus::online);
  // Must give the same button as the stopping status does, so it makes no difference which of the
  // two reports the stop.
  stopOperation.operation = "stopping";
  // The flags acts and busy are separate because both can be false: an expired shared phone is
  // neither usable nor waiting for anything. No row has both true. Only the expired rows use the
  // error tone.
  const struct {
    const char* what;
    CloudPhone phone;
    std::string label;
    PhoneTone tone;
    bool acts;
    bool busy;
  } cases[] = {
      {"expired, renewable", primaryPhone(DeviceStatus::expired), "Renew", PhoneTone::error, true, false},
      {"expired, data removed", removed, "Expired", PhoneTone::error, false, false},
      {"shared expired", primaryPhone(DeviceStatus::expired, std::nullopt, true), "Expired", PhoneTone::error, false,
       false},
      {"own owing", primaryPhone(DeviceStatus::suspended, R::walletOwing), "Load wallet", PhoneTone::accent, true,
       false},
      {"shared owing", primaryPhone(DeviceStatus::suspended, R::walletOwing, true), "Not paid", PhoneTone::accent,
       false, false},
      {"own renewal unpaid", primaryPhone(DeviceStatus::suspended, R::dunningExhausted), "Pay renewal",
       PhoneTone::accent, true, false},
      {"shared renewer", sharedRenewer, "Pay renewal", PhoneTone::accent, true, false},
      {"shared renewal unpaid", primaryPhone(DeviceStatus::suspended, R::dunningExhausted, true), "Not paid",
       PhoneTone::accent, false, false},
      {"suspended", primaryPhone(DeviceStatus::suspended), "Suspended", PhoneTone::accent, false, false},
      {"maintenance", windowed, "Maintenance", PhoneTone::accent, false, false},
      {"setting up", primaryPhone(DeviceStatus::provisioning), "Setting up", PhoneTone::accent, false, true},
      {"starting", primaryPhone(DeviceStatus::starting), "Starting", PhoneTone::accent, false, true},
      {"restarting", restarting, "Restarting", PhoneTone::accent, false, true},
      {"upgrading", primaryPhone(DeviceStatus::upgrading), "Upgrading", PhoneTone::accent, false, true},
      {"online", primaryPhone(DeviceStatus::online), "Open phone", PhoneTone::accent, true, false},
      {"offline", primaryPhone(DeviceStatus::offline), "Start phone", PhoneTone::accent, true, false},
      {"stopping", primaryPhone(DeviceStatus::stopping), "Stopping", PhoneTone::accent, false, true},
      {"stop under way", stopOperation, "Stopping", PhoneTone::accent, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PhonePrimary primary = primaryFor(c.phone, kPrimaryNow);
    EXPECT_EQ(primary.label, c.label);
    EXPECT_EQ(primary.tone, c.tone);
    EXPECT_EQ(primary.acts, c.acts);
    EXPECT_EQ(primary.busy, c.busy);
    EXPECT_NE(primary.icon, nullptr);
  }
}

TEST(PhonePrimaryTable, RouteOfATap) {
  using R = models::SuspensionReason;
  CloudPhone working = primaryPhone(DeviceStatus::online);
  // An operation on a phone that is otherwise online holds the tap, where without it the route
  // would be to open.
  working.operation = "backup";
  CloudPhone removed = primaryPhone(DeviceStatus::expired);
  removed.retainedUntil.reset();
  // Builds a route that only explains. The shortfall keeps its default, so these rows also check
  // that no amount is reported.
  auto says = [](PrimaryStep step, std::string words) { return PrimaryRoute{.step = step, .words = std::move(words)}; };
  const struct {
    const char* what;
    CloudPhone phone;
    // The balance in cents, negative when money is owed, or empty when there is no wallet. A
    // balance of -500 gives a top-up of 500 for the owner. The same balance on a shared phone
    // yields only words.
    WalletCents wallet;
    PrimaryRoute route;
  } cases[] = {
      {"setup", primaryPhone(DeviceStatus::provisioning), std::nullopt, {PrimaryStep::holdSetup}},
      {"maintenance", primaryPhone(DeviceStatus::maintenance), std::nullopt, {PrimaryStep::holdMaintenance}},
      {"busy", working, std::nullopt, {PrimaryStep::holdBusy}},
      {"suspended", primaryPhone(DeviceStatus::suspended), std::nullopt, {PrimaryStep::saySuspended}},
      {"own owing, balance known",
       primaryPhone(DeviceStatus::suspended, R::walletOwing),
       -500,
       {PrimaryStep::topUp, 500}},
      {"own owing, no wallet",
       primaryPhone(DeviceStatus::suspended, R::walletOwing),
       std::nullopt,
       {PrimaryStep::topUp}},
      // The pills that cannot act explain themselves and open nothing.
      {"shared owing", primaryPhone(DeviceStatus::suspended, R::walletOwing, true), -500,
       says(PrimaryStep::sayNotPaid, "Work phone is stopped: the owner's balance is not paid")},
      {"shared renewal unpaid", primaryPhone(DeviceStatus::suspended, R::dunningExhausted, true), std::nullopt,
       says(PrimaryStep::sayNotPaid, "Work phone is stopped: the owner's renewal is not paid")},
      {"expired, data removed", removed, std::nullopt,
       says(PrimaryStep::sayExpired,
            "Work phone has expired. The data on this phone has been removed. It can no "
            "longer be renewed. Get a new phone from the Store instead.")},
      {"shared expired", primaryPhone(DeviceStatus::expired, std::nullopt, true), std::nullopt,
       says(PrimaryStep::sayExpired,
            "Work phone has expired. Your data is kept until Oct 6. Only the owner "
            "can renew it.")},
      {"renewal unpaid",
       primaryPhone(DeviceStatus::suspended, R::dunningExhausted),
       std::nullopt,
       {PrimaryStep::start}},
      {"expired", primaryPhone(DeviceStatus::expired), std::nullopt, {PrimaryStep::renew}},
      {"online", primaryPhone(DeviceStatus::online), std::nullopt, {PrimaryStep::open}},
      {"offline", primaryPhone(DeviceStatus::offline), std::nullopt, {PrimaryStep::start}},
      {"stopping", primaryPhone(DeviceStatus::stopping), std::nullopt, {PrimaryStep::holdBusy}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The zone is fixed because the retention date falls exactly on midnight UTC; a zone to the
    // west would print it as Oct 5.
    const PrimaryRoute route = primaryRoute(c.phone, c.wallet, kPrimaryNow, TimeZone::utc());
    EXPECT_EQ(route.step, c.route.step);
    // Compared in each row, including those that name no amount, so a shortfall on any other route
    // would fail.
    EXPECT_EQ(route.shortfall, c.route.shortfall);
    EXPECT_EQ(route.words, c.route.words);
  }
}

TEST(PhonePrimaryTable, NextPlanIsTheCheapestBiggerInCatalogueOrder) {
  // Only the id and the monthly price are set, as these are what the checks below tell plans apart
  // by.
  auto plan = [](std::string id, double monthly) {
    models::Plan p;
    p.id = std::move(id);
    p.monthlyPrice = monthly;
    return p;
  };
  // Deliberately not sorted by price, and with two plans at 12, so that catalogue order and price
  // order give different answers.
  const std::vector<models::Plan> catalogue{plan("a", 5), plan("d", 20), plan("b", 12), plan("c", 12),
                                            plan("e", 9.99)};
  // Above 9.99 there are d at 20, and b and c at 12. The lower price wins, and of the two at 12
  // the one listed first. Plan e costs exactly 9.99 and is not bigger.
  EXPECT_EQ(nextPlan(catalogue, true, plan("x", 9.99))->id, "b");
  EXPECT_EQ(nextPlan(catalogue, true, plan("x", 4))->id, "a");
  // Plan d costs the same 20, and an equal price does not count, so nothing is left.
  EXPECT_EQ(nextPlan(catalogue, true, plan("x", 20)), std::nullopt);
  // With the flag false there is no answer, although each plan in the catalogue costs more than 4.
  EXPECT_EQ(nextPlan(catalogue, false, plan("x", 4)), std::nullopt);
  const auto bigger = biggerPlans(catalogue, true, plan("x", 9.99));
  ASSERT_EQ(bigger.size(), 3u);
  // The full list keeps catalogue order: d comes first at 20, ahead of the cheaper b that nextPlan
  // picks for the same price.
  EXPECT_EQ(bigger[0].id, "d");
}

}  // namespace
}  // namespace zelvo::devices
