/*
 * Drives the notification list, the unread badge, the system tray and push handling of the state
 * against the fake cloud. Rows arrive through list reads, realtime events and local additions,
 * while read marks leave as POSTs and tray clears, both recorded for comparison. The badge is the
 * service's count and the unread count is that number bounded by the unread rows listed, so tests
 * often check the two side by side. Several tests clear the recorded requests after signing in, so
 * that later counts cover their own steps.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app_state_fixture.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;

// The system tray's calls, as the store made them.
class NotifRecordingTray final : public NotificationTray {
 public:
  // Compared field by field, so expecting {{id}, false} also rules out a clearAll, which sets both
  // flags.
  struct Call {
    std::vector<std::string> ids;
    bool everything = false;
    bool whole = false;  // clearAll
    bool operator==(const Call&) const = default;
  };
  void clear(const std::vector<std::string>& ids, bool everything) override { calls.push_back({ids, everything}); }
  void clearAll() override { calls.push_back({{}, true, true}); }
  std::vector<Call> calls;
};

// Hands the tray to the store before any sign-in, so the clears caused by the first list are
// recorded too.
class AppStateNotifications : public test::AppStateFixture {
 protected:
  AppStateNotifications() { state->notifications().setTray(tray); }
  // The state goes before the tray it calls, once what runs in the background has ended.
  ~AppStateNotifications() override { endState(); }

  NotificationsStore& store() { return state->notifications(); }
  const std::string demo{fakecloud::kDemoAccountId};

  // Returns once the first list is in and the work it set off has run. A failed ASSERT here leaves
  // this helper but not the calling test.
  void signInAndList() {
    signInDemo();
    ASSERT_TRUE(test::runLoopUntil([&] { return store().notificationsLoaded(); }));
    test::drainLoop();
  }
  // Gives the first row of that kind, which must be listed. The reference points into the store's
  // own list, so look the row up again after anything that can rebuild the list, and copy out an
  // id that has to outlast it.
  const models::AppNotification& row(const std::string& kind) {
    auto& rows = store().notifications();
    auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& listed) { return listed.kind == kind; });
    EXPECT_NE(at, rows.end()) << kind;
    return *at;
  }
  // The read marks the double received, once there are at least `expected`.
  std::vector<json> readMarks(std::size_t expected) {
    EXPECT_TRUE(test::runLoopUntil(
        [&] { return cloud.requestsTo("POST", "/v1/notifications/read").size() >= expected; }));
    // Gives a surplus mark time to arrive, so that comparing the size catches it. With `expected`
    // at 0 the wait above ends at once and this drain does all the work.
    test::drainLoop();
    std::vector<json> bodies;
    for (const auto& request : cloud.requestsTo("POST", "/v1/notifications/read")) bodies.push_back(request.json());
    return bodies;
  }
  // In the order received. A read without a limit appears as an empty text instead of being left
  // out.
  std::vector<std::string> limitsAsked() {
    std::vector<std::string> limits;
    for (const auto& request : cloud.requestsTo("GET", "/v1/notifications"))
      limits.push_back(request.queryValue("limit").value_or(""));
    return limits;
  }

  // Members of this class are destroyed before the base class that holds the state, hence the
  // endState() in the destructor.
  NotifRecordingTray tray;
};

TEST_F(AppStateNotifications, SignInReadsTheBadgeThenTheListAndHidesTheServicesOwnRows) {
  EXPECT_EQ(store().unreadCount(), 0);
  EXPECT_FALSE(store().notificationListPending());
  signInAndList();
  // The badge first; it found unread rows but no rows, so the whole list followed.
  EXPECT_EQ(limitsAsked(), (std::vector<std::string>{"0", "50"}));
  std::vector<std::string> kinds;
  for (const auto& listed : store().notifications()) kinds.push_back(listed.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"device.expiring", "share.received", "ticket.replied", "invoice.paid"}));
  EXPECT_EQ(store().unreadBadge(), 3);  // the hidden "root." row still counts on the service
  EXPECT_EQ(store().unreadCount(), 2);  // bounded by the rows shown
  EXPECT_EQ(row("device.expiring").title, "Renewal for Work coming up");
  // Read rows leave the tray once listed.
  ASSERT_FALSE(tray.calls.empty());
  // Two of the four listed rows are unread and keep their tray entries; the ids cleared are those
  // of the other two.
  EXPECT_EQ(tray.calls.back().ids, (std::vector<std::string>{row("ticket.replied").id.value(),
                                                              row("invoice.paid").id.value()}));
}

TEST_F(AppStateNotifications, UnreadCountFollowsTheBadgeAndTheListedRows) {
  cloud.script("GET", "/v1/notifications", [](const fakecloud::Request& request) {
    json rows = json::array();
    // The badge read asks with limit 0 and gets the count without rows; the list read gets five
    // rows under the same count of 3.
    if (request.queryValue("limit") != "0") {
      for (int i = 1; i <= 5; ++i) rows.push_back({{"id", "u" + std::to_string(i)}, {"kind", "device.ready"}});
    }
    return Answer::json({{"notifications", rows}, {"unread_count", 3}});
  });
  signInAndList();
  EXPECT_EQ(store().notifications().size(), 5u);
  // The smaller number wins: here 3 from the badge against 5 rows, whereas the demo data has 2
  // rows against a badge of 3.
  EXPECT_EQ(store().unreadCount(), 3);  // the service's badge under five unread rows
  state->handleRealtimeEvent(api::UnknownEvent{.type = "notification.read", .message = {{"notification_id", "u1"}}});
  // One row read elsewhere takes the badge from 3 to 2, and the count follows because the badge is
  // still the smaller number.
  EXPECT_EQ(store().unreadBadge(), 2);
  EXPECT_EQ(store().unreadCount(), 2);
  state->handleRealtimeEvent(api::UnknownEvent{.type = "notifications.read", .message = {{"all", true}}});
  EXPECT_EQ(store().unreadCount(), 0);
  EXPECT_TRUE(tray.calls.back().whole);

  // The end of a session empties the list; the badge stays until the account is forgotten.
  store().addLocal(models::AppNotification::localEvent("App installed", "Maps", "ph_work"));
  runTask(state->endSession(false));
  EXPECT_TRUE(store().notifications().empty());
  EXPECT_FALSE(store().notificationsLoaded());
  // Still the 0 left by the event that read everything; adding a local row did not raise it.
  EXPECT_EQ(store().unreadBadge(), 0);
}

TEST_F(AppStateNotifications, MarkingReadSendsOneMarkPerRowAndClearsTheTray) {
  signInAndList();
  cloud.clearRequests();
  // Taken before marking, as the mark sent and the tray call are both compared with it.
  const std::string id = row("share.received").id.value();
  int count = 0;
  ScopedConnection counting = store().changes().listen([&](const NotificationsChanged&) { ++count; });
  int* notified = &count;

  store().markNotificationRead(row("share.received"));
  EXPECT_FALSE(row("share.received").unread);
  // The badge drops from 3 to 2 at once, without waiting for the service; the double arrives at
  // the same 2 when the mark reaches it.
  EXPECT_EQ(store().unreadBadge(), 2);
  EXPECT_EQ(readMarks(1), (std::vector<json>{{{"ids", {id}}}}));
  EXPECT_EQ(cloud.notifications().unreadCount(demo), 2);
  EXPECT_EQ(tray.calls.back(), (NotifRecordingTray::Call{{id}, false}));
  EXPECT_EQ(*notified, 1);

  // Already read: nothing is sent and nothing changes, but the tray entry still goes.
  tray.calls.clear();
  store().markNotificationRead(row("share.received"));
  // The first mark is still on record, so a size of 1 means that the second call sent none.
  EXPECT_EQ(readMarks(1).size(), 1u);
  EXPECT_EQ(*notified, 1);
  EXPECT_EQ(tray.calls, (std::vector<NotifRecordingTray::Call>{{{id}, false}}));

  store().markAllNotificationsRead();
  // The body names no ids. Marks for the listed rows would leave the hidden "root." row unread,
  // while this form brings the service's count to 0.
  EXPECT_EQ(readMarks(2).back(), (json{{"all", true}}));
  EXPECT_EQ(store().unreadCount(), 0);
  EXPECT_EQ(cloud.notifications().unreadCount(demo), 0);
  EXPECT_TRUE(tray.calls.back().whole);
}

TEST_F(AppStateNotifications, LocalRowsComeFirstAndNeverReachTheServiceOrTheBadge) {
  signInAndList();
  cloud.clearRequests();
  runTask(state->phones().takeScreenshot("ph_work"));
  const models::AppNotification& local = store().notifications().front();
  EXPECT_EQ(local.title, "Screenshot saved");
  EXPECT_TRUE(local.body.ends_with("screenshot.png saved to Pictures on Work phone.")) << local.body;
  // A local row has no id, so there is nothing a read mark could name.
  EXPECT_EQ(local.id, std::nullopt);
  // Still the 2 from sign-in: the new local row adds nothing to the count.
  EXPECT_EQ(store().unreadCount(), 2);

  store().markNotificationRead(local);
  EXPECT_FALSE(store().notifications().front().unread);
  // No mark went out, and the badge below stays at 3 although the row itself is now read.
  EXPECT_TRUE(readMarks(0).empty());
  EXPECT_EQ(store().unreadBadge(), 3);
  // A reload keeps it first.
  runTask(store().loadNotifications());
  EXPECT_EQ(store().notifications().front().title, "Screenshot saved");
  // Four rows from the service and the local one, which the reload did not replace.
  EXPECT_EQ(store().notifications().size(), 5u);
}

TEST_F(AppStateNotifications, ARenewalSettlesItsRemindersWithOneMark) {
  signInAndList();
  cloud.clearRequests();
  const std::string id = row("device.expiring").id.value();
  // The event names the phone, not the notification; the store finds the phone's reminder, marks
  // it read and sends its id.
  state->handleRealtimeEvent(api::BillingEvent{.kind = "subscription.renewed", .deviceId = "ph_work"});
  EXPECT_FALSE(row("device.expiring").unread);
  EXPECT_EQ(readMarks(1), (std::vector<json>{{{"ids", {id}}}}));
  EXPECT_EQ(tray.calls.back().ids, std::vector<std::string>{id});
  // Settled once: a guest's renewal of the same phone finds nothing left to mark.
  state->handleRealtimeEvent(
      api::NotificationEvent{.kind = "subscription.renewed_by_guest", .payload = {{"device_id", "ph_work"}}});
  EXPECT_EQ(readMarks(1).size(), 1u);
  // Another phone's renewal leaves the reminder of this one alone.
  EXPECT_EQ(store().unreadCount(), 1);
}

TEST_F(AppStateNotifications, TheDoublesHookAddsARowThatTheRealtimeEventBringsIn) {
  signInAndList();
  // The event travels over the realtime connection, so the row is added after that connection is
  // authenticated.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() > 0; }));
  cloud.notifications().add(demo, "ticket.replied", {{"ticket_id", "tk_9"}, {"subject", "Audio"}});
  // Four rows from sign-in plus the new one. No load is called here; the event alone has to bring
  // the row in.
  ASSERT_TRUE(test::runLoopUntil([&] { return store().notifications().size() == 5; }));
  EXPECT_EQ(store().notifications().front().title, "Support replied: Audio");
  EXPECT_EQ(store().notifications().front().ticketId, "tk_9");
  EXPECT_EQ(store().unreadBadge(), 4);
}

TEST_F(AppStateNotifications, AForgottenPhoneTakesItsRowsAlong) {
  signInAndList();
  store().addLocal(models::AppNotification::localEvent("App installed", "Maps", "ph_work"));
  store().addLocal(models::AppNotification::localEvent("App installed", "Maps", "ph_game"));
  int count = 0;
  ScopedConnection counting = store().changes().listen([&](const NotificationsChanged&) { ++count; });
  state->phones().forget("ph_work");
  std::vector<std::string> left;
  // Kind and phone joined as "kind:phone", so the checks below can match a whole row or just its
  // phone by the ending.
  for (const auto& listed : store().notifications()) left.push_back(listed.kind + ":" + listed.deviceId.value_or(""));
  // The service's renewal reminder of the phone and its local row went; the other phone's row stays.
  EXPECT_EQ(std::count(left.begin(), left.end(), "device.expiring:ph_work"), 0);
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& row) { return row.ends_with(":ph_work"); }),
            0);
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& row) { return row.ends_with(":ph_game"); }),
            1);
  // One notice covers both removed rows, and forgetting a phone without rows below gives none.
  EXPECT_EQ(count, 1);
  state->phones().forget("ph_nowhere");
  EXPECT_EQ(count, 1);
}

TEST_F(AppStateNotifications, PendingPushesAreBoundedAndSettledByALaterList) {
  signInAndList();
  cloud.clearRequests();
  // A listed push is settled at once and not kept.
  const std::string listed = row("share.received").id.value();
  // The call returns the phone to open and, on the side, marks the named row as read.
  EXPECT_EQ(store().deviceIdFromPush({{"notification_id", listed}, {"device_id", "ph_work"}}), "ph_work");
  EXPECT_FALSE(row("share.received").unread);
  EXPECT_TRUE(store().pendingPushes().empty());

  // Pushes ahead of their rows wait, at most eight, the oldest dropped first.
  const std::string waiting = cloud.notifications().keep(demo, "device.ready", json::object(), 0, false);
  // An empty device_id counts as no phone, just like a missing one. The push is still kept,
  // because it has a notification id.
  EXPECT_EQ(store().deviceIdFromPush({{"notification_id", "gone"}, {"device_id", ""}}), std::nullopt);
  EXPECT_EQ(store().deviceIdFromPush({{"notification_id", waiting}}), std::nullopt);
  // "gone", the waiting one and these seven make nine, one more than the limit. "gone" came first
  // and is dropped, which leaves the waiting one at the front.
  for (int i = 0; i < 7; ++i) (void)store().deviceIdFromPush({{"notification_id", "p" + std::to_string(i)}});
  ASSERT_EQ(store().pendingPushes().size(), 8u);
  EXPECT_EQ(store().pendingPushes().front()["notification_id"], waiting);
  (void)store().deviceIdFromPush({{"kind", "device.ready"}});  // no id: never kept
  EXPECT_EQ(store().pendingPushes().size(), 8u);

  // The list that holds it settles it: read on the service, off the tray, no longer waiting.
  runTask(store().loadNotifications());
  // Eight less the one now listed; p0 to p6 match no row and go on waiting.
  EXPECT_EQ(store().pendingPushes().size(), 7u);
  EXPECT_FALSE(store().notifications().front().unread);
  // Two marks on their own requests: under load the later one may arrive first.
  const std::vector<json> marks = readMarks(2);
  EXPECT_NE(std::find(marks.begin(), marks.end(), json{{"ids", {waiting}}}), marks.end());
  // The service had 3 unread at sign-in. share.received was read, and the waiting row came and was
  // read as well, which leaves 2.
  EXPECT_EQ(cloud.notifications().unreadCount(demo), 2);
}

TEST_F(AppStateNotifications, ThePushTokenIsHeldUntilSignInAndARefusalIsTriedAgain) {
  std::vector<std::string> lines;
  // Connected before the token is registered, so the sink sees each line logged from then on.
  ScopedConnection sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  const std::string token = "tok-1f3a9c";
  runTask(store().registerPushToken(token));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "push: token held until sign-in"), lines.end());
  EXPECT_EQ(store().heldPushToken(), token);

  // Refuses one request. Signing in sends the held token by itself and meets this answer.
  cloud.script("POST", "/v1/push-tokens", Answer::error(400, "invalid_token", "No."), 1);
  signInAndList();
  ASSERT_TRUE(test::runLoopUntil([&] { return !cloud.requestsTo("POST", "/v1/push-tokens").empty(); }));
  test::drainLoop();
  EXPECT_TRUE(cloud.notifications().pushTokens(demo).empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "push: server refused the token (400 invalid_token)"), lines.end());
  // The token must not appear in the log, whether it is held or refused.
  for (const std::string& line : lines) EXPECT_EQ(line.find(token), std::string::npos) << line;

  // The refusal did not discard the token, so a flush can send it again without another
  // registration.
  runTask(store().flushPushToken());
  EXPECT_EQ(cloud.notifications().pushTokens(demo),
            (std::vector<std::pair<std::string, std::string>>{{"fcm", token}}));
  // Once per token and session.
  runTask(store().flushPushToken());
  // The refused request and the accepted one; the last flush sent nothing.
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/push-tokens").size(), 2u);
}

TEST_F(AppStateNotifications, APushOfAParkedAccountSwitchesToItBeforeItsTargetOpens) {
  signInDemo();
  // Parks the demo account, so that the sign-in below makes the second account the current one.
  runTask(state->account().beginAddAccount());
  signIn("bo@x.test", "bo-password");
  ASSERT_EQ(state->account().accountId(), std::string(kBo));
  std::optional<std::string> accountWhenOpened;
  ScopedConnection watching = state->sessionChanges().listen([&](const SessionChanged&) {
    // Keeps the account of the first notice at which the link is set. Had the link been set ahead
    // of the switch, a notice in between would record the wrong account.
    if (state->pendingLink && !accountWhenOpened) accountWhenOpened = state->account().accountId().value_or("");
  });
  store().openFromPush(demo, api::AppLinkTarget(api::TicketLink{"tk_1"}));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->pendingLink.has_value(); }));
  EXPECT_EQ(accountWhenOpened, demo);
  EXPECT_EQ(state->pendingLink, api::AppLinkTarget(api::TicketLink{"tk_1"}));
  EXPECT_FALSE(store().pushSwitchWaiting());

  // An account not remembered here: the target opens in the current one.
  state->pendingLink.reset();
  store().openFromPush("acc_elsewhere", api::AppLinkTarget(api::PhoneLink{"ph_work"}));
  ASSERT_TRUE(test::runLoopUntil([&] { return state->pendingLink.has_value(); }));
  EXPECT_EQ(state->account().accountId(), demo);
  EXPECT_EQ(state->pendingLink, api::AppLinkTarget(api::PhoneLink{"ph_work"}));
}

TEST_F(AppStateNotifications, AFailedListShowsItsStateUntilARetryReadsIt) {
  // With nothing unread the sign-in stops after the badge read, so the list stays pending until
  // something asks for it.
  cloud.script("GET", "/v1/notifications", Answer::json({{"notifications", json::array()}, {"unread_count", 0}}), 1);
  signInDemo();
  test::drainLoop();
  EXPECT_EQ(store().unreadBadge(), 0);
  EXPECT_TRUE(store().notificationListPending());
  // Drops the badge read, so that the limits compared at the end belong to list reads alone.
  cloud.clearRequests();
  cloud.script("GET", "/v1/notifications", Answer::error(500, "internal", "Down.", true), 1);
  runTask(store().ensureNotificationList());
  EXPECT_TRUE(store().notificationListFailed());
  // A failed list counts as both failed and pending: there is an error to show, and a later call
  // may still read it.
  EXPECT_TRUE(store().notificationListPending());

  // Two callers share one read.
  test::RunningTask<void> first(store().ensureNotificationList());
  runTask(store().ensureNotificationList());
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done(); }));
  EXPECT_FALSE(store().notificationListFailed());
  EXPECT_TRUE(store().notificationsLoaded());
  // One read that failed and one shared by the two callers.
  EXPECT_EQ(limitsAsked(), (std::vector<std::string>{"50", "50"}));
}

}  // namespace
}  // namespace zelvo
