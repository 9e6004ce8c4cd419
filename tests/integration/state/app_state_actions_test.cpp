/*
 * Exercises what a signed-in user does to phones: buying, leaving a share, power, restarts,
 * settings, hidden renewals and locking. Most tests script one answer of the service double, run
 * the action and compare the request sent with the state left behind. Many actions show their
 * outcome before the service answers, so the tests note the old value first and check that a
 * failure brings it back. Some failures also teach the state that the service lacks a feature,
 * which turns off a flag for the whole service or marks a single phone.
 */
#include <gtest/gtest.h>

#include "integration/state/signed_in_fixture.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using models::DeviceStatus;
using nlohmann::json;
using test::runLoopUntil;
using test::runTask;

class AppStateActions : public test::SignedInAppState {
 protected:
  // Fills the phone list first, since the actions below start from the statuses and settings the
  // service reported.
  void load() { runTask(state->phones().loadDevicesWhole()); }
  DeviceStatus statusOf(const std::string& id) const { return state->phones().device(id).status; }
  // Reads the local store directly and so sees what was really written; a missing key gives
  // nullopt instead of a parse error.
  std::optional<json> stored(const std::string& key) {
    std::optional<std::string> text = runTask(local->read(key));
    if (!text) return std::nullopt;
    return json::parse(*text);
  }
};

TEST_F(AppStateActions, BuyingSendsTheBodyOfThePurchase) {
  struct Case {
    const char* what;
    PhonesStore::PhonePurchase purchase;
    json expected;
  };
  auto purchase = [](std::string name, std::string offer, std::string coupon, bool autoRenew) {
    PhonesStore::PhonePurchase p;
    // The key is put together from the arguments, so every case has its own: the last one gives
    // "key-MineSAVE10off". A repeated key could be answered as a repeat of an earlier purchase.
    p.idempotencyKey = "key-" + name + offer + coupon + (autoRenew ? "on" : "off");
    p.plan = "pro";
    p.region = "eu-west";
    p.androidVersion = "Android 15";
    p.name = std::move(name);
    p.term = models::BillingTerm::year;
    p.offer = std::move(offer);
    p.coupon = std::move(coupon);
    p.autoRenew = autoRenew;
    return p;
  };
  // The body differs from the form in several ways: "Android 15" is sent as "15", names are
  // trimmed, a blank name becomes "My Cloud Phone", and auto_renew appears only when it is off. An
  // offer leaves out both term and coupon.
  const std::vector<Case> cases{
      {"blank name", purchase("   ", "", "", true),
       {{"plan", "pro"}, {"region", "eu-west"}, {"android_version", "15"}, {"term", "year"},
        {"name", "My Cloud Phone"}}},
      // An offer the double lists on the plan.
      {"offer replaces term and coupon", purchase(" Mine ", "flash_2d", "SAVE10", true),
       {{"plan", "pro"}, {"region", "eu-west"}, {"android_version", "15"}, {"offer", "flash_2d"}, {"name", "Mine"}}},
      {"coupon and auto-renew off", purchase("Mine", "", "SAVE10", false),
       {{"plan", "pro"}, {"region", "eu-west"}, {"android_version", "15"}, {"term", "year"}, {"name", "Mine"},
        {"coupon", "SAVE10"}, {"auto_renew", false}}},
  };
  // Gives the account enough balance for all the cases, so none is refused for lack of funds.
  cloud.billing().credit(std::string(fakecloud::kDemoAccountId), 100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The double keeps its requests across the cases, so each case counts from where the last one
    // stopped.
    const std::size_t before = cloud.requestsTo("POST", "/v1/devices").size();
    models::CloudPhone phone = runTask(state->phones().createDevice(c.purchase));
    auto sent = cloud.requestsTo("POST", "/v1/devices");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().json(), c.expected);
    EXPECT_EQ(sent.back().header("idempotency-key"), c.purchase.idempotencyKey);
    ASSERT_TRUE(state->phones().deviceOrNull(phone.id));
    EXPECT_EQ(state->phones().device(phone.id).autoRenew, c.purchase.autoRenew);
  }
}

TEST_F(AppStateActions, AServiceThatRefusesAutoRenewIsAskedAgainUnderANewKeyAndTheRenewalSwitchedOff) {
  int refusals = 0;
  int bought = 0;
  // The handler refuses any body that names auto_renew, whatever its value, so a purchase succeeds
  // only once the field has been left out.
  cloud.script("POST", "/v1/devices", [&](const Request& request) {
    if (request.json().contains("auto_renew")) {
      ++refusals;
      return Answer::error(400, "unknown_field", "Unknown field auto_renew.");
    }
    // The counter gives each purchase its own id, ph_bought_1 and then ph_bought_2, so the second
    // case cannot pass on the first one's phone.
    json phone = {{"id", "ph_bought_" + std::to_string(++bought)}, {"name", "My Cloud Phone"}, {"state", "provisioning"},
                  {"plan", "lite"}, {"region", "eu-west"}};
    // The phone also goes into the double's own list, so the renewal switch that follows the
    // purchase finds it there.
    cloud.phones().add(std::string(fakecloud::kDemoAccountId), phone);
    return Answer::json({{"device", phone}}, 201);
  });
  struct Case {
    const char* what;
    // Without a value the double answers the switch itself and accepts it.
    std::optional<Answer> switchOff;
    bool leftOn;
  };
  std::vector<Case> cases;
  cases.push_back({"switch accepted", std::nullopt, false});
  cases.push_back({"switch refused", Answer::error(409, "renew_conflict", "Not now."), true});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.switchOff) cloud.script("PATCH", "/v1/devices/{phone}/subscription", *c.switchOff);
    const std::size_t before = cloud.requestsTo("POST", "/v1/devices").size();
    PhonesStore::PhonePurchase purchase;
    purchase.plan = "lite";
    purchase.region = "eu-west";
    purchase.androidVersion = "14";
    purchase.autoRenew = false;
    purchase.idempotencyKey = "attempt-1";
    int leftOn = 0;
    purchase.onAutoRenewLeftOn = [&] { ++leftOn; };

    // The call returns the phone even when the renewal switch is refused: the purchase has gone
    // through, and the callback is what reports that renewal stayed on.
    models::CloudPhone phone = runTask(state->phones().createDevice(purchase));

    const auto sent = cloud.requestsTo("POST", "/v1/devices");
    // Two requests per purchase: the refused one under the caller's key, then the repeat without
    // the field.
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].header("idempotency-key"), std::optional<std::string>("attempt-1"));
    const auto retryKey = sent[before + 1].header("idempotency-key");
    ASSERT_TRUE(retryKey);
    EXPECT_NE(*retryKey, "attempt-1") << "a changed body goes under a new key";
    EXPECT_FALSE(sent[before + 1].json().contains("auto_renew"));
    const auto switched = cloud.requestsTo("PATCH", "/v1/devices/{phone}/subscription");
    ASSERT_FALSE(switched.empty());
    EXPECT_EQ(switched.back().json(), json({{"auto_renew", false}}));
    EXPECT_EQ(leftOn, c.leftOn ? 1 : 0);
    ASSERT_TRUE(state->phones().deviceOrNull(phone.id));
    // The phone must show what the service holds, not what was asked for. When the switch is
    // refused, autoRenew reads true although the purchase said false.
    EXPECT_EQ(state->phones().device(phone.id).autoRenew, c.leftOn);
  }
  // One refusal for each purchase, so the second one tried the field again and did not carry over
  // what the first had met.
  EXPECT_EQ(refusals, 2);
}

TEST_F(AppStateActions, LeavingASharedPhoneNeverSendsAnEmptyShareId) {
  load();
  // A snapshot row keeps that a phone is shared, not the share's id.
  json row = {{"id", "ph_work"},
              {"name", "Work phone"},
              {"status", "online"},
              {"renews", "2026-02-01T00:00:00Z"},
              {"region", {{"code", "eu-west"}}},
              {"plan", {{"id", "pro"}, {"name", "Pro"}}},
              {"shared", {{"id", ""}}}};
  // A second state that has loaded no list knows the phone from the seeded row alone, with its
  // empty share id.
  auto viewer = signedInState();
  ASSERT_TRUE(viewer->phones().seedViewerPhone(row));
  // The phone counts as shared despite the empty id, so leaving it has to find the id elsewhere
  // before anything is deleted.
  ASSERT_TRUE(viewer->phones().device("ph_work").sharedFrom);

  // The detail says the phone is the account's own: nothing is left.
  runTask(viewer->phones().leaveSharedDevice("ph_work"));
  EXPECT_TRUE(cloud.requestsTo("DELETE", "/v1/shares/{share}").empty());
  EXPECT_TRUE(viewer->phones().deviceOrNull("ph_work"));

  // An own phone is never left.
  runTask(state->phones().leaveSharedDevice("ph_work"));
  EXPECT_TRUE(cloud.requestsTo("DELETE", "/v1/shares/{share}").empty());
  EXPECT_TRUE(test::runLoopUntilIdle([&] { return viewer->pendingWork(); }));  // the picture the detail read asked for
  viewer.reset();
}

TEST_F(AppStateActions, BulkPowerReportsFailedAndUnansweredPhonesAndPutsTheirStatusBack) {
  load();
  // One phone succeeds, one fails with a blank message, and ph_work is left out of the results,
  // which gives each of the three outcomes in one call.
  cloud.script("POST", "/v1/devices/bulk/power",
               Answer::json({{"results",
                              {{{"device_id", "ph_test"}, {"ok", true}, {"state", "running"}},
                               {{"device_id", "ph_tablet"}, {"ok", false}, {"message", ""}}}}}));
  // Noted before the call, because these are the values a failed or unanswered phone has to return
  // to.
  const DeviceStatus tablet = statusOf("ph_tablet");
  const DeviceStatus work = statusOf("ph_work");

  auto failures = runTask(
      state->phones().bulkPower(api::PowerAction::start, {"ph_test", "ph_tablet", "ph_work", "ph_tablet"}, "bulk-1"));

  // A blank message from the service is replaced by a general text, and a phone without a result
  // gets a text of its own, so neither failure is shown empty.
  EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{
                          {"ph_tablet", "Something went wrong."},
                          {"ph_work", "No answer for this phone. Check it in a moment."}}));
  EXPECT_EQ(statusOf("ph_test"), DeviceStatus::fromState("running"));
  EXPECT_EQ(statusOf("ph_tablet"), tablet);
  EXPECT_EQ(statusOf("ph_work"), work);
  const auto sent = cloud.requestsTo("POST", "/v1/devices/bulk/power");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json()["device_ids"], json({"ph_test", "ph_tablet", "ph_work"}));
  EXPECT_EQ(sent[0].header("idempotency-key"), std::optional<std::string>("bulk-1"));
  // Failures of single phones say nothing about the route, so bulk power stays in use.
  EXPECT_TRUE(state->phones().usesBulkPower());
}

TEST_F(AppStateActions, AMissingBulkRouteTurnsBulkPowerOffAndRestoresEveryStatus) {
  load();
  // A 405 is taken as the route not existing, unlike the answer with failed phones above.
  cloud.script("POST", "/v1/devices/bulk/power", Answer::empty(405));
  const DeviceStatus test = statusOf("ph_test");
  const DeviceStatus work = statusOf("ph_work");
  std::vector<DeviceStatus> shownWhileSending;
  // Records the status at each notice, which catches the one shown while the request is still on
  // its way.
  ScopedConnection listening = state->phones().changes().listen([&](auto&&) { shownWhileSending.push_back(statusOf("ph_test")); });

  // Here the whole call throws and returns no list of failures, because no phone was handled.
  EXPECT_THROW(runTask(state->phones().bulkPower(api::PowerAction::stop, {"ph_test", "ph_work"}, "bulk-2")),
               api::ApiException);

  // Checked first because calling front on an empty vector is undefined.
  ASSERT_FALSE(shownWhileSending.empty());
  EXPECT_EQ(shownWhileSending.front(), DeviceStatus::stopping);
  EXPECT_FALSE(state->phones().usesBulkPower());
  EXPECT_EQ(statusOf("ph_test"), test);
  EXPECT_EQ(statusOf("ph_work"), work);
}

TEST_F(AppStateActions, AFailedRestartPutsTheStatusBackAndReReadsThePhone) {
  load();
  cloud.script("POST", "/v1/devices/{phone}/restart", Answer::error(409, "device_busy", "Busy."));
  // Loading may have read the phone's detail already, so the count is taken here and just one
  // further read is expected.
  const std::size_t reads = cloud.requestsTo("GET", "/v1/devices/{phone}").size();
  EXPECT_THROW(runTask(state->phones().restart("ph_work")), api::ApiException);
  EXPECT_EQ(statusOf("ph_work"), DeviceStatus::online);
  // The old status is put back at once, and the extra read then fetches what the service really
  // holds.
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}").size(), reads + 1);
}

TEST_F(AppStateActions, ARefusedModelHidesTheModelSettingOnlyWhenTheServiceLacksTheField) {
  load();
  // In this order: the flag only ever goes from true to false.
  struct Case {
    const char* what;
    json details;
    bool carriesModel;
  };
  // Both cases get the same status and error code, and the details alone decide. A list of
  // supported fields that includes the model means that the value was refused, while naming the
  // model among the refused fields means the service does not carry it.
  const std::vector<Case> cases{
      {"model listed as supported", {{"supported", {"name", "model"}}}, true},
      {"model listed as unsupported", {{"fields", {"model"}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.script("PATCH", "/v1/devices/{phone}",
                 Answer::error(400, "unsupported_field", "Not here.", false, c.details));
    EXPECT_THROW(runTask(state->phones().setModel("ph_work", "Pixel 9")), api::ApiException);
    EXPECT_EQ(state->phones().serviceCarriesModel(), c.carriesModel);
    // The old model is back after either refusal, whatever became of the flag.
    EXPECT_EQ(state->phones().device("ph_work").model, "Pixel 8");
  }
}

TEST_F(AppStateActions, RestartScheduleGetsItsNextRunAndAMissingRouteRestoresTheOldOne) {
  load();
  std::optional<models::RestartSchedule> shownWhileSending;
  {
    ScopedConnection listening = state->phones().changes().listen([&](auto&&) {
      // Keeps the first value seen and ignores later notices, which may already carry the
      // service's answer.
      if (!shownWhileSending) shownWhileSending = state->phones().device("ph_work").restartSchedule;
    });
    runTask(state->phones().setRestartSchedule("ph_work", models::RestartSchedule("05:15", {1, 3})));
  }
  auto sent = cloud.requestsTo("PUT", "/v1/devices/{phone}/restart-schedule");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json()["time"], "05:15");
  ASSERT_TRUE(shownWhileSending);
  EXPECT_TRUE(shownWhileSending->nextAt) << "a schedule without its next run gets one before it is sent";
  ASSERT_TRUE(state->phones().device("ph_work").restartSchedule);
  EXPECT_EQ(state->phones().device("ph_work").restartSchedule->time, "05:15");

  const std::optional<models::RestartSchedule> before = state->phones().device("ph_games_1").restartSchedule;
  // The phone must already have a schedule; otherwise the comparison after the failure would hold
  // between two empty values.
  ASSERT_TRUE(before);
  cloud.script("PUT", "/v1/devices/{phone}/restart-schedule", Answer::empty(404));
  EXPECT_THROW(runTask(state->phones().setRestartSchedule("ph_games_1", models::RestartSchedule("06:00"))),
               api::ApiException);
  EXPECT_EQ(state->phones().device("ph_games_1").restartSchedule, before);
  // The 404 has two effects: the old schedule returns, and the state notes that the service has no
  // such route.
  EXPECT_FALSE(state->phones().serviceCarriesRestartSchedule());
}

TEST_F(AppStateActions, ProvisioningWatchCallsBackOnceThePhoneIsOnline) {
  load();
  VirtualClock& time = virtualTime();
  int ready = 0;
  state->phones().provision("ph_new", [&] { ++ready; });
  // The phone is still being set up at the service, so three whole steps of 400 ms pass without a
  // call.
  time.advance(std::chrono::milliseconds(1200));
  EXPECT_EQ(ready, 0);

  // Changing the double does not reach the app by itself; the sync below makes the state read the
  // new status.
  cloud.phones().find(std::string(fakecloud::kDemoAccountId), "ph_new")->operator[]("state") = "online";
  runTask(state->phones().syncDevice("ph_new"));
  // The callback waits for the watch's next look, 400 ms after the last. At 399 ms it has not run,
  // and the one millisecond after that brings it.
  time.advance(std::chrono::milliseconds(399));
  EXPECT_EQ(ready, 0);
  time.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(state->phones().device("ph_new").provisionProgress, 1);
  time.advance(std::chrono::seconds(2));
  EXPECT_EQ(ready, 1);
  // No timer is left, so the watch ended by itself after its single call.
  EXPECT_EQ(time.pendingTimers(), 0u);

  // A phone that leaves the list ends its watch without a call.
  state->phones().provision("ph_boot", [&] { ++ready; });
  state->phones().forget("ph_boot");
  // One full step passes, enough for a watch still running to look again.
  time.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(AppStateActions, HiddenRenewalsAreKeptAndAnUnchangedSetIsNotWritten) {
  int notifications = 0;
  ScopedConnection listening = state->phones().changes().listen([&](auto&&) { ++notifications; });
  state->phones().setRenewalHidden("ph_work", true);
  state->phones().setRenewalHidden("ph_test", true);
  // The set is written in the background, so the loop runs until the key appears.
  runLoopUntil([&] { return stored("renewal_hidden").has_value(); });
  // The kept ids are in sorted order and not in the order of hiding: ph_work was hidden first but
  // comes second.
  EXPECT_EQ(stored("renewal_hidden"), json({"ph_test", "ph_work"}));
  EXPECT_EQ(notifications, 2);

  state->phones().setRenewalHidden("ph_work", true);
  // Hiding a phone that is already hidden changes nothing, so the listeners are not told either.
  EXPECT_EQ(notifications, 2);

  state->phones().showAllRenewals();
  // Showing everything removes the key instead of storing an empty list, so the wait is for its
  // absence.
  runLoopUntil([&] { return !stored("renewal_hidden").has_value(); });
  EXPECT_FALSE(stored("renewal_hidden"));
  EXPECT_TRUE(state->phones().hiddenRenewals().empty());
  // Both phones come back under one notice, which takes the count from two to three.
  EXPECT_EQ(notifications, 3);
}

TEST_F(AppStateActions, LockRemembersLockedPhonesAndLearnsWhatTheServiceCannotLock) {
  load();
  EXPECT_TRUE(runTask(state->phones().lock("ph_work")));
  EXPECT_TRUE(state->phones().lockedDevices().count("ph_work"));

  // A 501 is held against this phone alone: it joins the unsupported ones while locking stays
  // available for the others.
  cloud.script("POST", "/v1/devices/{phone}/lock", Answer::error(501, "not_implemented", "No."));
  EXPECT_THROW(runTask(state->phones().lock("ph_test")), api::ApiException);
  EXPECT_TRUE(state->phones().lockUnsupportedDevices().count("ph_test"));
  EXPECT_TRUE(state->phones().lockSupported());

  // A 404 means that the route itself is missing, so the same call now turns locking off for the
  // whole service.
  cloud.script("POST", "/v1/devices/{phone}/lock", Answer::empty(404));
  EXPECT_THROW(runTask(state->phones().lock("ph_test")), api::ApiException);
  EXPECT_FALSE(state->phones().lockSupported());
}

}  // namespace
}  // namespace zelvo
