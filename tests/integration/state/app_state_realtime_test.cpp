/*
 * Feeds realtime events into a signed-in app state and checks what they change, whom they notify
 * and what they make the state read from the service. The fixture loads a scripted list of three
 * phones and then empties the request log, so counts of reads begin at zero. Effects on the state
 * are checked right after handleRealtimeEvent, while reads go out as the loop runs and are awaited
 * with runLoopUntil. The last test uses the service double's channel instead, from connecting to a
 * close code that ends the session.
 */
#include <gtest/gtest.h>

#include "core/util/selection.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using models::DeviceStatus;
using nlohmann::json;
using test::runTask;

// Carries the subscription inside the phone, as the list route does. The detail route scripted
// below has to move it out.
json phone(const std::string& id, const std::string& state) {
  return {{"id", id}, {"name", "Phone " + id}, {"state", state}, {"region", "eu-west"}, {"plan", "pro"},
          {"subscription", {{"term", "month"}, {"renews_on", "2027-01-01T00:00:00Z"}}}};
}

class AppStateRealtime : public test::SignedInState {
 protected:
  // The order matters: both routes are scripted before loadDevices reads the list, and the log is
  // cleared last so that this read is not counted.
  AppStateRealtime() {
    cloud.script("GET", "/v1/devices",
                 Answer::json({{"devices", {phone("live", "online"), phone("new", "provisioning"),
                                            phone("busy", "maintenance")}},
                               {"next_cursor", nullptr}}));
    // Answers for whichever phone is asked and gives it as online, whatever state the list had.
    // The subscription goes beside the device here, not inside it.
    cloud.script("GET", "/v1/devices/{phone}", [](const fakecloud::Request& request) {
      json device = phone(request.params.at("phone"), "online");
      json subscription = device["subscription"];
      device.erase("subscription");
      return Answer::json({{"device", device}, {"subscription", subscription}});
    });
    runTask(state->phones().loadDevices());
    cloud.clearRequests();
  }

  // Takes the route pattern, so reads of different phones add up. A test that cares which phone
  // was read looks at the path of the request.
  std::size_t reads(const char* path) { return cloud.requestsTo("GET", path).size(); }
};

// The load is a fraction and is shown as a rounded percentage: 0.456 becomes 46.
TEST_F(AppStateRealtime, MetricsOfAListedPhoneNotifyOnceAndOthersChangeNothing) {
  int* notified = countNotifications(state->phones().changes());
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = "live", .cpu = 0.456, .fpsProduced = 30});
  EXPECT_EQ(state->phones().device("live").cpuPercent, 46);
  EXPECT_EQ(state->phones().device("live").metricsAt, clock->now());
  EXPECT_EQ(state->phones().frameDiagnoses().at("live").produced, 30);
  EXPECT_EQ(*notified, 1);

  // Metrics without a frame rate remove the diagnosis of the earlier tick. This is the second
  // notice, and the two events about an unknown phone below add none.
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = "live", .cpu = 0.1});
  EXPECT_FALSE(state->phones().frameDiagnoses().count("live"));
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = "unknown", .cpu = 0.9});
  state->handleRealtimeEvent(api::DeviceProgressEvent{.deviceId = "unknown", .pct = 50});
  EXPECT_EQ(*notified, 2);
  // Nothing was read from the service either. Metrics of an unlisted phone are dropped, whereas a
  // state event for one asks for its detail.
  test::drainLoop();
  EXPECT_TRUE(cloud.requests().empty());
}

// A metrics tick concerns one phone. The filter passed to select keeps a watcher of another phone
// asleep, and the account's watchers must not wake at all.
TEST_F(AppStateRealtime, AMetricsTickWakesOnlyWhoWatchesThatPhone) {
  // Both lambdas hold the id by value, because select goes on calling them after these helpers
  // have returned.
  auto phone = [this](std::string id) { return [this, id] { return state->phones().device(id); }; };
  auto about = [](std::string id) {
    return std::function<bool(const PhonesChanged&)>([id](const PhonesChanged& change) { return change.concerns(id); });
  };
  int liveWoken = 0, busyWoken = 0, accountWoken = 0;
  auto live = select(state->phones().changes(), phone("live"), [&] { ++liveWoken; }, about("live"));
  auto busy = select(state->phones().changes(), phone("busy"), [&] { ++busyWoken; }, about("busy"));
  // This selection has no filter. It stays quiet because the account name it picks is the same
  // after the tick. The two listeners below share its counter, so a single zero covers all three.
  auto account = select(
      state->phones().changes(), [this] { return state->account().accountName(); }, [&] { ++accountWoken; });
  ScopedConnection session = state->sessionChanges().listen([&](const SessionChanged&) { ++accountWoken; });
  ScopedConnection accountNotices = state->account().changes().listen([&](const AccountChanged&) { ++accountWoken; });

  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = "live", .cpu = 0.5});
  EXPECT_EQ(liveWoken, 1);
  EXPECT_EQ(live.value().cpuPercent, 50);
  EXPECT_EQ(busyWoken, 0);
  EXPECT_EQ(accountWoken, 0);
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = "busy", .cpu = 0.2});
  EXPECT_EQ(liveWoken, 1);
  EXPECT_EQ(busyWoken, 1);
}

// A phone being set up boots along the way. Showing that state would end the set-up on screen too
// early, so the event changes nothing visible and just causes a read.
TEST_F(AppStateRealtime, BootingDuringSetUpKeepsTheSetUpAndReadsThePhone) {
  int* notified = countNotifications(state->phones().changes());
  state->handleRealtimeEvent(api::DeviceStateEvent{.deviceId = "new", .state = "booting"});
  EXPECT_EQ(state->phones().device("new").status, DeviceStatus::provisioning);
  EXPECT_EQ(*notified, 0);
  ASSERT_TRUE(test::runLoopUntil([&] { return reads("/v1/devices/{phone}") == 1; }));
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}")[0].path, "/v1/devices/new");
}

// The event alone cannot describe a phone the list does not have, so there is no notice at first.
// The phone appears once its detail has been read.
TEST_F(AppStateRealtime, AStateOfAnUnlistedPhoneAsksForItsDetail) {
  int* notified = countNotifications(state->phones().changes());
  state->handleRealtimeEvent(api::DeviceStateEvent{.deviceId = "elsewhere", .state = "online"});
  EXPECT_EQ(*notified, 0);
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().deviceOrNull("elsewhere") != nullptr; }));
}

TEST_F(AppStateRealtime, AnUpgradeShowsOnAPhoneInMaintenanceAndReadsItAgain) {
  state->handleRealtimeEvent(api::BillingEvent{.kind = "subscription.upgraded", .deviceId = "busy"});
  // Checked before the loop runs, since the detail that is read next reports the phone as online.
  EXPECT_TRUE(state->phones().device("busy").upgrading);
  EXPECT_EQ(state->phones().device("busy").status, DeviceStatus::upgrading);
  ASSERT_TRUE(test::runLoopUntil([&] { return reads("/v1/devices/{phone}") == 1; }));
}

TEST_F(AppStateRealtime, AnUpgradedSubscriptionNotificationReloadsTheList) {
  state->handleRealtimeEvent(api::NotificationEvent{.notificationId = "n1", .kind = "subscription.upgraded"});
  ASSERT_TRUE(test::runLoopUntil([&] { return reads("/v1/devices") == 1; }));
  state->handleRealtimeEvent(api::NotificationEvent{.notificationId = "n2", .kind = "device.ready"});
  // A reload that must not happen cannot be waited for, so the loop is drained twenty times to
  // give one the chance to show. The count then still has to be the one read from before.
  for (int turn = 0; turn < 20; ++turn) test::drainLoop();
  EXPECT_EQ(reads("/v1/devices"), 1u);
}

// With removed set to true the phone leaves the list without waiting for a read.
TEST_F(AppStateRealtime, AFailedSetUpThatRemovedThePhoneTakesItOutAtOnce) {
  state->handleRealtimeEvent(api::NotificationEvent{
      .kind = "device.provision_failed", .payload = {{"device_id", "new"}, {"removed", true}}});
  EXPECT_EQ(state->phones().deviceOrNull("new"), nullptr);
  state->handleRealtimeEvent(api::NotificationEvent{.kind = "share.biometric_allowed",
                                                    .payload = {{"device_id", "live"}}});
  // The same event a second time counts again: fingerprintChanges holds a counter per phone and
  // not a flag, so a viewer can notice each change.
  state->handleRealtimeEvent(api::NotificationEvent{.kind = "share.biometric_allowed",
                                                    .payload = {{"device_id", "live"}}});
  EXPECT_EQ(state->viewerSupport().fingerprintChanges().at("live"), 2);
}

TEST_F(AppStateRealtime, AFailedSetUpIsRecordedAndToldToWhoWatchesThePhone) {
  int* notified = countNotifications(state->phones().changes());
  state->handleRealtimeEvent(api::NotificationEvent{
      .kind = "device.provision_failed", .payload = {{"device_id", "new"}, {"removed", false}}});
  EXPECT_EQ(*notified, 1);
  // The name is copied from the list when the failure is recorded.
  EXPECT_EQ(state->phones().provisionFailures().at("new").deviceName, "Phone new");
  EXPECT_FALSE(state->phones().provisionFailures().at("new").removed);
  // Nobody knows the name of a phone not in the list: the page that follows it names it.
  state->handleRealtimeEvent(api::NotificationEvent{
      .kind = "device.provision_failed", .payload = {{"device_id", "elsewhere"}, {"removed", true}}});
  EXPECT_EQ(*notified, 2);
  EXPECT_EQ(state->phones().provisionFailures().at("elsewhere").deviceName, "");
  EXPECT_TRUE(state->phones().provisionFailures().at("elsewhere").removed);
}

TEST_F(AppStateRealtime, ReadEverywhereZeroesTheBadgeEvenWithNothingUnread) {
  int* notified = countNotifications(state->notifications().changes());
  // -1 stands for a count that has not been read yet. Marking everything as read makes it a known
  // 0, and that change is worth a notice.
  ASSERT_EQ(state->notifications().unreadBadge(), -1);
  state->handleRealtimeEvent(api::UnknownEvent{.type = "notifications.read", .message = {{"all", true}}});
  EXPECT_EQ(state->notifications().unreadBadge(), 0);
  EXPECT_EQ(*notified, 1);
  // An empty list of ids marks nothing, and the type "other" is not acted on even though it says
  // "all". Neither may notify.
  state->handleRealtimeEvent(api::UnknownEvent{.type = "notification.read", .message = {{"ids", json::array()}}});
  state->handleRealtimeEvent(api::UnknownEvent{.type = "other", .message = {{"all", true}}});
  EXPECT_EQ(*notified, 1);
}

// The phones can still be looked up after dispose, which is how the test sees that the load stayed
// at 0 and did not become 50.
TEST_F(AppStateRealtime, EventsAfterTheSessionOrDisposeChangeNothing) {
  state->dispose();
  state->handleRealtimeEvent(api::DeviceMetricsEvent{.deviceId = "live", .cpu = 0.5});
  EXPECT_EQ(state->phones().device("live").cpuPercent, 0);
}

// The two answers complement each other: the first has just the term, the second just the price
// and the renewal switch. A field that is absent must keep its value and not fall back to a
// default.
TEST_F(AppStateRealtime, SubscriptionAnswersChangeOnlyWhatTheyCarry) {
  const models::CloudPhone before = state->phones().device("live");
  state->phones().applySubscription("live", api::ApiSubscription(api::shareJson({{"term", "year"}})));
  EXPECT_EQ(state->phones().device("live").term, models::BillingTerm::year);
  EXPECT_EQ(state->phones().device("live").renewalCents, before.renewalCents);
  EXPECT_EQ(state->phones().device("live").autoRenew, before.autoRenew);
  // The switch is sent as the opposite of its earlier value, so the change shows whichever way it
  // stood.
  state->phones().applySubscription("live", api::ApiSubscription(api::shareJson({{"price_cents", 999}, {"auto_renew", !before.autoRenew}})));
  EXPECT_EQ(state->phones().device("live").term, models::BillingTerm::year);
  EXPECT_EQ(state->phones().device("live").renewalCents, 999);
  EXPECT_EQ(state->phones().device("live").autoRenew, !before.autoRenew);
}

TEST_F(AppStateRealtime, TheChannelDeliversEventsAndARevokedSessionSignsOut) {
  state->setRealtimeOptions({.url = cloud.realtimeUrl()});
  state->startRealtime();
  // Both ends are awaited before the push, because an event sent to a channel that is not
  // authenticated yet would reach nobody.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->realtimeConnected(); }));

  cloud.realtime().push({{"type", "device.metrics"}, {"device_id", "live"}, {"cpu", 0.25}, {"mem_gb", 1.5},
                         {"net_mbps", 3}},
                        std::string(fakecloud::kDemoAccountId));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().device("live").cpuPercent == 25; }));

  // The close code 4401 signs the state out and drops the client's tokens, instead of leading to a
  // new connection.
  cloud.realtime().closeAll(4401, "session revoked");
  ASSERT_TRUE(test::runLoopUntil([&] { return !state->signedIn(); }));
  EXPECT_FALSE(client->currentTokens());
  ASSERT_TRUE(test::runLoopUntil([&] { return !state->realtimeRunning(); }));
  // Without a running channel realtimeConnected() reads true again, so it must not be taken as
  // proof of an open connection.
  EXPECT_TRUE(test::runLoopUntil([&] { return state->realtimeConnected(); }));
}

}  // namespace
}  // namespace zelvo
