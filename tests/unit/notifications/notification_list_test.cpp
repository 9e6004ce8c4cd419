#include "core/notifications/notification_list.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/notification_icons.h"

namespace zelvo::notifications {
namespace {

using models::AppNotification;
using models::DeviceStatus;
using models::NotificationKind;
using models::NotificationTarget;

AppNotification rowOf(std::string heading, std::string title = "") {
  AppNotification row;
  row.dayHeading = std::move(heading);
  row.title = std::move(title);
  return row;
}

// Only ASCII letters after the first are lowered. The last case is É, T, É in UTF-8: the T becomes
// t, while the two-byte letters on either side pass through unchanged.
TEST(NotificationDaysTest, HeadingsReadWithACapitalFirstLetterOnly) {
  EXPECT_EQ(dayLabel("TODAY"), "Today");
  EXPECT_EQ(dayLabel("THIS WEEK"), "This week");
  EXPECT_EQ(dayLabel("EARLIER"), "Earlier");
  EXPECT_EQ(dayLabel(""), "");
  // Bytes outside ASCII (a heading the service might send one day) are kept whole.
  EXPECT_EQ(dayLabel("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
}

// A group holds indexes into the row list, not copies of rows. In the interleaved case "THIS WEEK"
// appears first, at rows 0 and 2, so it leads with {0, 2}, although "TODAY" is the later day;
// grouping never sorts by date.
TEST(NotificationDaysTest, GroupsKeepTheOrderOfFirstAppearanceAndTheListOrderWithin) {
  struct Case {
    const char* name;
    std::vector<std::string> headings;
    std::vector<NotificationDay> expected;
  } cases[] = {
      {"empty", {}, {}},
      {"all today", {"TODAY", "TODAY", "TODAY"}, {{"Today", {0, 1, 2}}}},
      {"interleaved",
       {"THIS WEEK", "TODAY", "THIS WEEK", "EARLIER", "TODAY"},
       {{"This week", {0, 2}}, {"Today", {1, 4}}, {"Earlier", {3}}}},
      {"newest first", {"TODAY", "THIS WEEK", "EARLIER"}, {{"Today", {0}}, {"This week", {1}}, {"Earlier", {2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AppNotification> rows;
    for (const std::string& heading : c.headings) rows.push_back(rowOf(heading));
    EXPECT_EQ(groupByDay(rows), c.expected);
  }
}

// The support target gives the chat icon whatever the kind, even critical. For the other targets
// listed the kind alone decides: caution and critical share the warning mark, and sharing and
// device give the same phone icon for deviceReady.
TEST(NotificationIconTest, SupportWinsThenTheKindChooses) {
  struct Case {
    NotificationTarget target;
    NotificationKind kind;
    const IconSpec* icon;
  } cases[] = {
      {NotificationTarget::support, NotificationKind::deviceReady, &icons::notificationChat},
      {NotificationTarget::support, NotificationKind::critical, &icons::notificationChat},
      {NotificationTarget::device, NotificationKind::deviceReady, &icons::notificationPhone},
      {NotificationTarget::sharing, NotificationKind::deviceReady, &icons::notificationPhone},
      {NotificationTarget::device, NotificationKind::appEvent, &icons::notificationDownload},
      {NotificationTarget::billing, NotificationKind::caution, &icons::warningMark},
      {NotificationTarget::device, NotificationKind::critical, &icons::warningMark},
      {NotificationTarget::billing, NotificationKind::info, &icons::notificationCalendar},
  };
  for (const Case& c : cases) {
    AppNotification row;
    row.target = c.target;
    row.severity = c.kind;
    // Compares addresses, so notificationIcon must return a reference to the shared icon itself;
    // an equal copy would fail.
    EXPECT_EQ(&notificationIcon(row), c.icon) << static_cast<int>(c.target) << "/" << static_cast<int>(c.kind);
  }
  EXPECT_DOUBLE_EQ(icons::warningMark.strokeWidth, 1.8);
  EXPECT_DOUBLE_EQ(icons::notificationChat.strokeWidth, 1.7);
}

// The app as a tap sees it: every step is recorded; the phone list, the hold and the pane answer as set.
struct RecordingOpening : NotificationOpening {
  // The phones the app still lists, by id. An id that is absent here stands for a phone that is
  // gone.
  std::map<std::string, models::CloudPhone> list;
  // The answer of holdForFresh; true means the tap must stop there.
  bool holds = false;
  // The answer of actInPane; false means there is no pane to go on in.
  bool pane = true;
  std::vector<std::string> calls;

  void markNotificationRead(const AppNotification& row) override { calls.push_back("read " + row.title); }
  void closePanel() override { calls.push_back("close panel"); }
  bool actInPane() override {
    calls.push_back("pane");
    return pane;
  }
  // Returns a pointer into list, or null for an unknown id. This lookup is not recorded, so the
  // code may call it any number of times without changing the expected calls.
  const models::CloudPhone* phone(const std::string& id) const override {
    auto found = list.find(id);
    return found == list.end() ? nullptr : &found->second;
  }
  // A null phone is recorded as "none", which lets a test see that the question was asked even for
  // a phone no longer listed.
  bool holdForFresh(const models::CloudPhone* phone) override {
    calls.push_back(std::string("hold ") + (phone ? phone->id : "none"));
    return holds;
  }
  void markUsed(const std::string& id) override { calls.push_back("markUsed " + id); }
  void openPhone(const std::string& id) override { calls.push_back("openPhone " + id); }
  void showPhonePage(const std::string& id) override { calls.push_back("phonePage " + id); }
  void openFiles(const std::string& id) override { calls.push_back("files " + id); }
  void showSubscription(const std::string& id) override { calls.push_back("subscription " + id); }
  void showWalletActivity() override { calls.push_back("walletActivity"); }
  // The tests expect tab 0 for devices, 1 for store and 2 for support without a ticket.
  void home(int tab) override { calls.push_back("home " + std::to_string(tab)); }
  void showSharing(const std::string& id) override { calls.push_back("sharing " + id); }
  void openSupportThread(const std::string& ticketId) override { calls.push_back("thread " + ticketId); }
};

// The id must match the key "ph_1" under which the tests list the phone and which their rows name.
models::CloudPhone phoneIn(DeviceStatus status) {
  models::CloudPhone phone;
  phone.id = "ph_1";
  phone.status = status;
  return phone;
}

// For a device target the kind chooses the place. A ready phone opens, and is marked used first,
// only when online or reconnecting; offline or starting leads to its page. A caution goes to the
// files only for the text "storage.low" and otherwise, like critical and info, to the
// subscription; an app event goes to the phone's page. Device and sharing rows go nowhere without
// a listed phone, while billing needs none.
TEST(NotificationOpeningTest, EachTargetOpensItsPlace) {
  struct Case {
    const char* name;
    NotificationTarget target;
    NotificationKind kind;
    std::string kindText;
    std::optional<DeviceStatus> phone;  // none: the notification names a phone no longer listed
    bool namesPhone;
    std::optional<std::string> ticket;
    std::vector<std::string> after;  // what follows the read mark and the hold
  } cases[] = {
      {"ready, online", NotificationTarget::device, NotificationKind::deviceReady, "device.ready",
       DeviceStatus::online, true, {}, {"markUsed ph_1", "openPhone ph_1"}},
      {"ready, reconnecting", NotificationTarget::device, NotificationKind::deviceReady, "device.ready",
       DeviceStatus::reconnecting, true, {}, {"markUsed ph_1", "openPhone ph_1"}},
      {"ready, offline", NotificationTarget::device, NotificationKind::deviceReady, "device.ready",
       DeviceStatus::offline, true, {}, {"phonePage ph_1"}},
      {"ready, starting", NotificationTarget::device, NotificationKind::deviceReady, "device.ready",
       DeviceStatus::starting, true, {}, {"phonePage ph_1"}},
      {"storage low", NotificationTarget::device, NotificationKind::caution, "storage.low", DeviceStatus::online, true,
       {}, {"files ph_1"}},
      {"other caution", NotificationTarget::device, NotificationKind::caution, "device.expiring",
       DeviceStatus::online, true, {}, {"subscription ph_1"}},
      {"critical", NotificationTarget::device, NotificationKind::critical, "device.expired", DeviceStatus::expired,
       true, {}, {"subscription ph_1"}},
      {"info", NotificationTarget::device, NotificationKind::info, "subscription.renewed", DeviceStatus::online,
       true, {}, {"subscription ph_1"}},
      {"app event", NotificationTarget::device, NotificationKind::appEvent, "device.restarted", DeviceStatus::online,
       true, {}, {"phonePage ph_1"}},
      {"device gone", NotificationTarget::device, NotificationKind::deviceReady, "device.ready", std::nullopt, true,
       {}, {}},
      {"device without id", NotificationTarget::device, NotificationKind::info, "subscription.renewed",
       DeviceStatus::online, false, {}, {}},
      {"billing", NotificationTarget::billing, NotificationKind::info, "invoice.paid", std::nullopt, false, {},
       {"walletActivity"}},
      {"billing about a gone phone", NotificationTarget::billing, NotificationKind::critical, "payment.failed",
       std::nullopt, true, {}, {"walletActivity"}},
      {"store", NotificationTarget::store, NotificationKind::critical, "device.provision_failed", std::nullopt, false,
       {}, {"home 1"}},
      {"devices", NotificationTarget::devices, NotificationKind::deviceReady, "share.received", std::nullopt, false,
       {}, {"home 0"}},
      {"sharing", NotificationTarget::sharing, NotificationKind::caution, "share.expiring", DeviceStatus::offline,
       true, {}, {"sharing ph_1"}},
      {"sharing, phone gone", NotificationTarget::sharing, NotificationKind::caution, "share.expiring", std::nullopt,
       true, {}, {}},
      {"support with ticket", NotificationTarget::support, NotificationKind::info, "ticket.replied", std::nullopt,
       false, "tk_1", {"thread tk_1"}},
      {"support without ticket", NotificationTarget::support, NotificationKind::info, "ticket.replied",
       std::nullopt, false, std::nullopt, {"home 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case runs both in place and from a panel, since the destination must not depend on
    // where the tap came from.
    for (const bool inPanel : {false, true}) {
      RecordingOpening app;
      if (c.phone) app.list.emplace("ph_1", phoneIn(*c.phone));
      AppNotification row;
      row.title = "n";
      row.target = c.target;
      row.severity = c.kind;
      row.kind = c.kindText;
      // Set apart from the listed phone, so a row can name a phone that is gone, or name none
      // while one is listed.
      if (c.namesPhone) row.deviceId = "ph_1";
      row.ticketId = c.ticket;
      openNotification(app, row, inPanel);

      std::vector<std::string> expected{"read n"};
      // The panel steps come between the read mark and the hold. "storage low" from a panel thus
      // gives: read n, close panel, pane, hold ph_1, files ph_1.
      if (inPanel) expected.insert(expected.end(), {"close panel", "pane"});
      // The hold is asked about whenever the row names a phone, whatever the target. With the
      // phone gone it is asked with null, and "billing about a gone phone" still goes on to the
      // wallet.
      if (c.namesPhone) expected.push_back(c.phone ? "hold ph_1" : "hold none");
      expected.insert(expected.end(), c.after.begin(), c.after.end());
      EXPECT_EQ(app.calls, expected) << (inPanel ? "in a panel" : "in place");
    }
  }
}

// The row carries an online phone, the ready kind and a ticket, so each target would have
// somewhere to go if the phone were not held. Even targets that don't need the phone, such as
// store, stop at the hold. The row is still marked read, because that happens first.
TEST(NotificationOpeningTest, AHeldPhoneStopsEveryTarget) {
  for (const NotificationTarget target :
       {NotificationTarget::device, NotificationTarget::billing, NotificationTarget::store, NotificationTarget::devices,
        NotificationTarget::sharing, NotificationTarget::support}) {
    RecordingOpening app;
    app.list.emplace("ph_1", phoneIn(DeviceStatus::online));
    app.holds = true;
    AppNotification row;
    row.title = "n";
    row.target = target;
    row.severity = NotificationKind::deviceReady;
    row.deviceId = "ph_1";
    row.ticketId = "tk_1";
    openNotification(app, row, false);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"read n", "hold ph_1"})) << static_cast<int>(target);
  }
}

// Billing would otherwise lead to the wallet, so the missing last call shows that the tap stopped
// at the pane.
TEST(NotificationOpeningTest, FromAPanelWithoutAPaneTheTapEndsAfterClosingIt) {
  RecordingOpening app;
  app.pane = false;
  AppNotification row;
  row.title = "n";
  row.target = NotificationTarget::billing;
  openNotification(app, row, true);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"read n", "close panel", "pane"}));
}

}  // namespace
}  // namespace zelvo::notifications
