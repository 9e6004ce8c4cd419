/*
 * Checks how realtime events change a phone record and what the caller is told to do next.
 * Metrics, progress and state events edit the given phone in place; metrics also return a frame
 * diagnosis, and state changes return whether to sync and to notify. Notification and billing
 * events are mapped to the lists that need reloading, and a read-elsewhere payload to the ids it
 * covers. Most tests are tables whose rows each start from a fresh record, so rows do not depend
 * on one another.
 */
#include "core/state/realtime_effects.h"

#include <gtest/gtest.h>

#include "core/util/virtual_clock.h"

namespace zelvo {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using nlohmann::json;

CloudPhone phoneIn(DeviceStatus status) {
  CloudPhone phone;
  phone.id = "p1";
  phone.status = status;
  return phone;
}

TEST(RealtimeMetrics, RoundsTheLoadKeepsSevenSamplesAndTheFrameRates) {
  CloudPhone phone = phoneIn(DeviceStatus::online);
  // The history is already full, so the new sample 8 has to push out the oldest one, 1.
  phone.networkHistory = {1, 2, 3, 4, 5, 6, 7};
  const Instant now = VirtualClock::defaultStart();
  // The load arrives as a fraction: 0.456 is 45.6 percent and rounds to 46. The 0.004 sent later
  // is 0.4 percent and rounds to 0.
  api::DeviceMetricsEvent event{.deviceId = "p1", .cpu = 0.456, .memGb = 2.5, .netMbps = 8, .storageGb = 12.5,
                                .fpsProduced = 24, .fpsTarget = 30};

  std::optional<models::FrameDiagnosis> diagnosis = applyMetrics(phone, event, now);

  EXPECT_EQ(phone.cpuPercent, 46);
  EXPECT_DOUBLE_EQ(phone.memoryGb, 2.5);
  EXPECT_DOUBLE_EQ(phone.networkMbps, 8);
  EXPECT_EQ(phone.metricsAt, now);
  EXPECT_EQ(phone.networkHistory, (std::vector<double>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(phone.storageKnown);
  EXPECT_DOUBLE_EQ(phone.storageUsedGb, 12.5);
  ASSERT_TRUE(diagnosis);
  EXPECT_EQ(*diagnosis, (models::FrameDiagnosis{24, 30, std::nullopt}));

  // Without a storage figure the known one stays; without a produced rate there is nothing to diagnose.
  EXPECT_FALSE(applyMetrics(phone, {.deviceId = "p1", .cpu = 0.004}, now));
  EXPECT_EQ(phone.cpuPercent, 0);
  EXPECT_DOUBLE_EQ(phone.storageUsedGb, 12.5);
  EXPECT_EQ(phone.networkHistory.size(), 7u);
}

// The two fields before the event are put on the phone first; those after it are what must be
// found there. An event with hasOperation set but no operation means the operation is over, while
// one without the flag leaves the running operation alone.
struct ProgressCase {
  const char* name;
  std::optional<std::string> operationBefore;
  std::int64_t percentBefore;
  api::DeviceProgressEvent event;
  std::optional<std::string> operation;
  std::optional<std::string> mode;
  // A whole percent, unlike setupProgress below, which is a fraction from 0 to 1: an event at 30
  // shows as 30 here and 0.3 there.
  std::int64_t operationPercent;
  double setupProgress;
  bool settling;
};

TEST(RealtimeProgress, Table) {
  // The percent only climbs within one operation: restore at 60 ignores 40 and takes 75, while
  // reset is a different operation and may start at 20. The mode is taken from the event even when
  // its percent is ignored, as the first row shows.
  const ProgressCase cases[] = {
      {"a lower percent of the same operation is ignored", "restore", 60,
       {.pct = 40, .operation = "restore", .operationMode = "full", .hasOperation = true}, "restore", "full", 60, 0.5,
       true},
      {"a higher percent raises it", "restore", 60, {.pct = 75, .operation = "restore", .hasOperation = true},
       "restore", std::nullopt, 75, 0.5, true},
      {"a new operation starts from the event's percent", "restore", 60,
       {.pct = 20, .operation = "reset", .hasOperation = true}, "reset", std::nullopt, 20, 0.5, true},
      {"provisioning drives the set-up bar", std::nullopt, 0,
       {.pct = 30, .operation = "provisioning", .operationMode = "m", .hasOperation = true}, "provisioning", "m", 30,
       0.3, false},
      {"the operation ends", "restore", 60, {.pct = 90, .hasOperation = true}, std::nullopt, std::nullopt, 0, 0.5,
       true},
      {"a set-up step without an operation", "restore", 60, {.step = "setting_up", .pct = 96}, "restore",
       std::nullopt, 60, 0.96, true},
      {"another step", "restore", 60, {.step = "booting", .pct = 10}, "restore", std::nullopt, 60, 0.1, false},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    CloudPhone phone = phoneIn(DeviceStatus::provisioning);
    phone.operation = c.operationBefore;
    phone.operationPercent = c.percentBefore;
    // Starting values that make an untouched field visible: a row expecting 0.5 and true says the
    // event left the set-up bar and the settling mark alone. Provisioning at 30 and booting at 10
    // move the bar and clear the mark; setting_up at 96 moves the bar to 0.96 but keeps it.
    phone.provisionProgress = 0.5;
    phone.settling = true;
    applyProgress(phone, c.event);
    EXPECT_EQ(phone.operation, c.operation);
    EXPECT_EQ(phone.operationMode, c.mode);
    EXPECT_EQ(phone.operationPercent, c.operationPercent);
    EXPECT_DOUBLE_EQ(phone.provisionProgress, c.setupProgress);
    EXPECT_EQ(phone.settling, c.settling);
  }
}

// The status and upgrade mark before the event, then the same two after it, then the two answers
// in the returned outcome.
struct StateCase {
  const char* name;
  DeviceStatus before;
  bool upgrading;
  api::DeviceStateEvent event;
  DeviceStatus after;
  bool upgradingAfter;
  bool sync;
  bool notify;
};

TEST(RealtimeState, Table) {
  // Sync is expected for an unknown state, for expiry and for the rows that arrive at online from
  // another status, but not for passing states such as starting or stopping. The first row is the
  // one without a notice, because there the phone's status does not change.
  const StateCase cases[] = {
      {"a state the client does not know keeps a set-up phone provisioning", DeviceStatus::provisioning, false,
       {.state = "booting"}, DeviceStatus::provisioning, false, true, false},
      {"a set-up phone that comes online is read again", DeviceStatus::provisioning, false, {.state = "online"},
       DeviceStatus::online, false, true, true},
      {"maintenance of an upgrading phone shows the upgrade", DeviceStatus::online, true, {.state = "maintenance"},
       DeviceStatus::upgrading, true, false, true},
      {"online after the upgrade clears the mark", DeviceStatus::upgrading, true, {.state = "online"},
       DeviceStatus::online, false, true, true},
      {"a transitional state keeps the mark", DeviceStatus::upgrading, true, {.state = "starting"},
       DeviceStatus::starting, true, false, true},
      {"a plain change", DeviceStatus::online, false, {.state = "stopping"}, DeviceStatus::stopping, false, false,
       true},
      {"expiry is read again", DeviceStatus::online, false, {.state = "expired"}, DeviceStatus::expired, false, true,
       true},
      {"a scheduled restart that ends online", DeviceStatus::reconnecting, false,
       {.state = "online", .cause = "scheduled_restart"}, DeviceStatus::online, false, true, true},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    CloudPhone phone = phoneIn(c.before);
    phone.upgrading = c.upgrading;
    // Below 1 on purpose, so that the check for online phones proves the bar was filled by the
    // event.
    phone.provisionProgress = 0.4;
    phone.settling = true;
    const StateOutcome outcome = applyState(phone, c.event);
    EXPECT_EQ(phone.status, c.after);
    EXPECT_EQ(phone.upgrading, c.upgradingAfter);
    EXPECT_EQ(outcome.sync, c.sync);
    EXPECT_EQ(outcome.notify, c.notify);
    // The mark was set before the event, so it must survive while the phone is provisioning and be
    // cleared on any other status.
    EXPECT_EQ(phone.settling, phone.status == DeviceStatus::provisioning);
    if (phone.status == DeviceStatus::online) {
      EXPECT_DOUBLE_EQ(phone.provisionProgress, 1);
    }
  }
}

TEST(RealtimeState, MaintenanceKeyReplacesTheWindowAndAnUnreadableOneClearsIt) {
  CloudPhone phone = phoneIn(DeviceStatus::online);
  json window = {{"starts_at", "2026-01-02T00:00:00Z"}, {"ends_at", "2026-01-02T02:00:00Z"}, {"message", "Moving"}};
  applyState(phone, {.state = "online", .hasMaintenance = true, .maintenance = window});
  ASSERT_TRUE(phone.maintenance);
  EXPECT_EQ(phone.maintenance->message, "Moving");

  applyState(phone, {.state = "online"});  // no key: the window stays
  EXPECT_TRUE(phone.maintenance);
  // A number where text belongs makes the window unreadable. As the event does carry the key, the
  // old window is dropped and not kept as it was a step earlier.
  window["message"] = 5;
  applyState(phone, {.state = "online", .hasMaintenance = true, .maintenance = window});
  EXPECT_FALSE(phone.maintenance);
}

TEST(RealtimeReloadsFor, NotificationKinds) {
  struct Case {
    const char* kind;
    RealtimeReloads reloads;
  };
  // The part before the dot does not decide alone: subscription.upgraded reloads devices and
  // wallet too, subscription.extended just the notifications, and device.workflow_failed and
  // device.ready differ in the same way.
  const Case cases[] = {
      {"subscription.upgraded", {.devices = true, .wallet = true, .notifications = true}},
      {"invoice.refunded", {.devices = true, .wallet = true, .notifications = true}},
      {"wallet.topped_up", {.wallet = true, .notifications = true}},
      {"share.accepted",
       {.devices = true, .invitations = true, .ownershipOffers = true, .notifications = true}},
      {"ticket.replied", {.supportTickets = true, .notifications = true}},
      {"device.workflow_failed", {.devices = true, .notifications = true}},
      {"device.ready", {.notifications = true}},
      {"subscription.extended", {.notifications = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The whole set is compared, so a reload too many fails a row just as a missing one does.
    EXPECT_EQ(reloadsFor(api::NotificationEvent{.kind = c.kind}), c.reloads);
  }
  // Billing events have their own mapping, which reloads the wallet without the notifications.
  EXPECT_EQ(reloadsFor(api::BillingEvent{.kind = "subscription.renewed"}), RealtimeReloads{.wallet = true});
}

TEST(RealtimeReadElsewhere, IdsAndAll) {
  struct Case {
    json data;
    bool all;
    std::vector<std::string> ids;
  };
  // Only a real boolean counts as all; the text "true" does not. The list under notification_ids
  // wins over ids, its number 7 becomes "7" and its empty entry is dropped. A single
  // notification_id is added after the list, giving b then c. A payload that is not an object
  // yields nothing and does not throw.
  const Case cases[] = {
      {{{"all", true}}, true, {}},
      {{{"all", "true"}}, false, {}},
      {{{"notification_ids", {"a", 7, ""}}, {"ids", {"ignored"}}}, false, {"a", "7"}},
      {{{"ids", {"b"}}, {"notification_id", "c"}}, false, {"b", "c"}},
      {{{"notification_id", ""}}, false, {}},
      {json::array(), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.dump());
    const ReadElsewhere read = readElsewhereOf(c.data);
    EXPECT_EQ(read.all, c.all);
    EXPECT_EQ(read.ids, c.ids);
  }
}

}  // namespace
}  // namespace zelvo
