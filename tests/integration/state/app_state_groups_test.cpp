// Phone groups kept in the account's preferences on the service double: the operations, refusals, the cache per
// account, a second computer, the groups shown while the list loads; and the warm-up the app state holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/api/api_exception.h"
#include "core/state/groups_store.h"
#include "core/state/phone_warmups.h"
#include "core/util/debug_log.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using models::DeviceGroup;
using nlohmann::json;
using test::runTask;

// Runs group operations through the app state and checks them on two sides: what `GroupsStore`
// shows, and what the service was sent under `extras.desktop_groups` in the preferences PATCH. The
// fixture seeds groups through the preferences store and then clears the request record, so a
// later look at the last save finds the operation's own. Other tests replace the state, add a
// second client or script refusals to see where the shown groups come from. The warm-up tests
// build on the same fixture and read the debug log to learn why a warm phone was closed.
constexpr const char* kPreferencesRoute = "/v1/account/preferences";

// The name is derived from the id, so `groupOf("a", {"p1"})` is named "Group a" and two calls with
// the same arguments compare equal. The id is used twice, which is why it is not moved.
DeviceGroup groupOf(std::string id, std::vector<std::string> devices, std::optional<std::string> color = std::nullopt) {
  return DeviceGroup{id, "Group " + id, std::move(devices), std::move(color)};
}

std::vector<std::string> idsOf(const std::vector<DeviceGroup>& groups) {
  std::vector<std::string> out;
  for (const DeviceGroup& group : groups) out.push_back(group.id);
  return out;
}

class AppStateGroups : public test::SignedInState {
 protected:
  // Looks the store up through `state` on each call, so it follows a test that swaps in another
  // state; a stored reference would not.
  GroupsStore& groups() { return state->groups(); }

  // The service keeps `stored` as the account's groups and this session has read them.
  void storeGroups(const std::vector<DeviceGroup>& stored) {
    // The preferences are read first, so the update below starts from what the service has.
    runTask(state->preferences().loadPreferences());
    runTask(state->preferences().updatePreferences([&stored](models::Preferences& p) { p.setDeviceGroups(stored); }));
    // Drops the seeding PATCH, which `lastSavedGroups` could otherwise take for the save of the
    // operation under test.
    cloud.clearRequests();
  }
  // The groups in the body of the last preferences save, as sent.
  std::optional<json> lastSavedGroups() const {
    // Walks backwards, so the newest save wins when an operation sends several.
    for (auto request = cloud.requests().rbegin(); request != cloud.requests().rend(); ++request) {
      if (request->method != "PATCH" || request->path != kPreferencesRoute) continue;
      const json extras = request->json().value("extras", json::object());
      // A save without the key gives an empty result with no failure; having no save at all is
      // reported as a failure below.
      if (!extras.contains("desktop_groups")) return std::nullopt;
      return extras.at("desktop_groups");
    }
    ADD_FAILURE() << "nothing was saved";
    return std::nullopt;
  }
  std::vector<std::string> demoPhones() {
    if (!state->phones().devicesLoaded()) runTask(state->phones().loadDevices());
    return ids();
  }
};

// Runs each operation on the same two stored groups, then compares the whole list, order included,
// both as shown and as sent. Rows that leave a group alone therefore also prove that it was not
// changed.
TEST_F(AppStateGroups, EachOperationIsSavedOnTheStoredGroups) {
  const std::vector<DeviceGroup> stored{groupOf("a", {"p1", "p2"}), groupOf("b", {"p3"}, "blue")};
  struct Case {
    const char* name;
    std::function<Task<void>(GroupsStore&)> operation;
    std::vector<DeviceGroup> expected;
  };
  // Adding p4, p3, p1 to "b", which holds p3, gives p3, p4, p1: the existing member keeps its
  // place and the new ones follow in the order given. Deleting the unknown "zz" changes nothing,
  // yet a save is still expected.
  const Case cases[] = {
      {"replaced in place", [](GroupsStore& g) { return g.saveDeviceGroup(DeviceGroup{"a", "Work", {"p2"}, "red"}); },
       {DeviceGroup{"a", "Work", {"p2"}, "red"}, stored[1]}},
      {"a new one first", [](GroupsStore& g) { return g.saveDeviceGroup(groupOf("c", {"p4"}), true); },
       {groupOf("c", {"p4"}), stored[0], stored[1]}},
      {"a new one last", [](GroupsStore& g) { return g.saveDeviceGroup(groupOf("c", {})); },
       {stored[0], stored[1], groupOf("c", {})}},
      {"deleted", [](GroupsStore& g) { return g.deleteDeviceGroup("a"); }, {stored[1]}},
      {"an unknown one deleted", [](GroupsStore& g) { return g.deleteDeviceGroup("zz"); }, stored},
      {"coloured", [](GroupsStore& g) { return g.setDeviceGroupColor("a", "green"); },
       {groupOf("a", {"p1", "p2"}, "green"), stored[1]}},
      {"colour removed", [](GroupsStore& g) { return g.setDeviceGroupColor("b", std::nullopt); },
       {stored[0], groupOf("b", {"p3"})}},
      {"members added in order, once", [](GroupsStore& g) { return g.setGroupMembers("b", {"p4", "p3", "p1"}, true); },
       {stored[0], groupOf("b", {"p3", "p4", "p1"}, "blue")}},
      {"members removed from that group only",
       [](GroupsStore& g) { return g.setGroupMembers("a", {"p1", "p3"}, false); },
       {groupOf("a", {"p2"}), stored[1]}},
      {"moved from a group", [](GroupsStore& g) { return g.moveDevicesToGroup({"p1"}, "b", "a"); },
       {groupOf("a", {"p2"}), groupOf("b", {"p3", "p1"}, "blue")}},
      {"moved without a from-group stays in the old one too",
       [](GroupsStore& g) { return g.moveDevicesToGroup({"p1"}, "b"); },
       {stored[0], groupOf("b", {"p3", "p1"}, "blue")}},
      {"moved to no group leaves every group, whatever the from-group",
       [](GroupsStore& g) { return g.moveDevicesToGroup({"p1", "p3"}, std::string(GroupsStore::kUngrouped), "a"); },
       {groupOf("a", {"p2"}), groupOf("b", {}, "blue")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeds again for each row, so no operation sees the result of the one before.
    storeGroups(stored);
    runTask(c.operation(groups()));
    EXPECT_EQ(groups().deviceGroups(), c.expected);
    json sent = json::array();
    for (const DeviceGroup& group : c.expected) sent.push_back(json(group.toJson()));
    // An empty result from `lastSavedGroups` does not equal an array, so a save that left the key
    // out fails here too.
    EXPECT_EQ(lastSavedGroups(), sent);
  }
}

TEST_F(AppStateGroups, TheLastGroupDeletedAndTheSidebarOpenedLeaveNoExtraBehind) {
  storeGroups({groupOf("a", {"p1"})});
  runTask(groups().setSidebarCollapsed(true));
  EXPECT_TRUE(groups().sidebarCollapsed());
  // Relies on the save being the last request the service received.
  EXPECT_EQ(cloud.requests().back().json().at("extras").at("desktop_sidebar_collapsed"), true);

  runTask(groups().deleteDeviceGroup("a"));
  runTask(groups().setSidebarCollapsed(false));
  EXPECT_TRUE(groups().deviceGroups().empty());
  // Read again from the service: the removed extras stay removed.
  runTask(state->preferences().loadPreferences());
  const json& extras = state->preferences().preferences().extras;
  // The key itself must be gone; an empty array, or `false` for the sidebar below, would fail.
  EXPECT_FALSE(extras.contains("desktop_groups")) << extras.dump();
  EXPECT_FALSE(extras.contains("desktop_sidebar_collapsed")) << extras.dump();
  EXPECT_FALSE(groups().sidebarCollapsed());
}

TEST_F(AppStateGroups, ARefusalPutsTheGroupsBackAndReachesTheCaller) {
  storeGroups({groupOf("a", {"p1"})});
  // Scripted after `storeGroups`, because seeding saves through the same PATCH route and would be
  // refused as well.
  cloud.script("PATCH", kPreferencesRoute, Answer::error(400, "invalid_preferences", "Not accepted"));
  int notices = 0;
  // Connected after seeding, so only notices of the refused save are counted.
  ScopedConnection watch = groups().changes().listen([&notices](const GroupsChanged&) { ++notices; });

  EXPECT_THROW(runTask(groups().saveDeviceGroup(groupOf("b", {}), true)), api::ApiException);
  EXPECT_EQ(idsOf(groups().deviceGroups()), std::vector<std::string>{"a"});
  EXPECT_EQ(notices, 2);  // shown at once, then put back
}

TEST_F(AppStateGroups, WithoutThePreferencesRouteTheGroupsStayLocal) {
  cloud.script("GET", kPreferencesRoute, Answer::empty(404));
  cloud.script("PATCH", kPreferencesRoute, Answer::empty(404));
  runTask(groups().saveDeviceGroup(groupOf("a", {"p1"})));
  runTask(groups().setGroupMembers("a", {"p2"}, true));
  // The second operation has to build on the first one's local result: p1 from the save, then p2
  // added.
  EXPECT_EQ(groups().deviceGroups(), std::vector<DeviceGroup>{groupOf("a", {"p1", "p2"})});
}

TEST_F(AppStateGroups, TheLastSeenGroupsOfAnAccountShowUntilItsPreferencesAreRead) {
  storeGroups({groupOf("served", {})});
  state->preferences().dropUnfinishedLoad();
  // Another start: the cache holds an older copy for this account and one of another account.
  json cache = {{std::string(fakecloud::kDemoAccountId), json::array({json(groupOf("cached", {"p9"}).toJson())})},
                {"acc_other", json::array({json(groupOf("theirs", {}).toJson())})}};
  // Written before the new state loads its local flags, since that load is what brings the cached
  // groups in.
  runTask(local->write("device_groups_cache", cache.dump()));
  auto fresh = newState();
  // After the swap `fresh` holds the old state, and resetting it ends that state before the new
  // session begins.
  state.swap(fresh);
  fresh.reset();
  state->beginSession(std::string(fakecloud::kDemoAccountId));
  runTask(state->preferences().loadLocalFlags());

  // Checked before the preferences are read, while "cached" from the local store is all this state
  // has; the read below replaces it with "served".
  EXPECT_EQ(groups().deviceGroups(), std::vector<DeviceGroup>{groupOf("cached", {"p9"})});
  runTask(state->preferences().loadPreferences());
  EXPECT_EQ(idsOf(groups().deviceGroups()), std::vector<std::string>{"served"});
  // The cache is written without being awaited, so the loop is drained before the file is read
  // back.
  test::drainLoop();
  const json kept = json::parse(*runTask(local->read("device_groups_cache")));
  EXPECT_EQ(kept.at(std::string(fakecloud::kDemoAccountId)), json::array({json(groupOf("served", {}).toJson())}));
  EXPECT_EQ(kept.at("acc_other"), cache.at("acc_other"));  // never pruned

  // An account never seen here shows none until its preferences are read.
  auto other = signedInState("acc_new");
  // The cache has entries for the demo account and "acc_other"; neither may show up for a
  // different account.
  EXPECT_TRUE(other->groups().deviceGroups().empty());
}

TEST_F(AppStateGroups, AnotherComputerOfTheAccountSeesTheGroups) {
  storeGroups({});
  runTask(groups().saveDeviceGroup(groupOf("a", {"p1"}, "pink")));

  api::CloudPhoneApi::Options options;
  options.baseUrl = cloud.origin();
  options.clock = &appTime;
  api::CloudPhoneApi otherClient(std::move(options));
  // The second client gets tokens from a sign-in of its own and shares no state with the first, so
  // the groups can reach it only through the service.
  auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
  runTask(otherClient.adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
  // Declared after `otherClient`, which it refers to, so it is destroyed first.
  AppState other(otherClient, appTime);
  other.beginSession(std::string(fakecloud::kDemoAccountId));
  runTask(other.preferences().loadPreferences());
  EXPECT_EQ(other.groups().deviceGroups(), std::vector<DeviceGroup>{groupOf("a", {"p1"}, "pink")});
}

// Follows one group through three stages: before the phone list is loaded, after a failed load,
// and after a good one. Only the last may hide members that are not in the list, and even then the
// stored ids stay.
TEST_F(AppStateGroups, MembersAreCutToTheListOnlyOnceTheServiceAnsweredIt) {
  storeGroups({groupOf("a", {"gone", "p-missing"})});
  // Not loaded yet: the group shows as stored, and a colour saved from what is shown keeps its members.
  runTask(groups().setDeviceGroupColor("a", "red"));
  EXPECT_EQ(groups().deviceGroup("a")->devices, (std::vector<std::string>{"gone", "p-missing"}));
  EXPECT_EQ(lastSavedGroups()->at(0).at("devices"), json({"gone", "p-missing"}));

  // A failed first load leaves them as stored too.
  cloud.script("GET", "/v1/devices", Answer::error(503, "unavailable", "Down"), 1);
  // The 503 is scripted for one request, so the load further down gets the service's real list.
  EXPECT_THROW(runTask(state->phones().loadDevices()), api::ApiException);
  state->phones().showLoadFailed();
  EXPECT_EQ(groups().deviceGroup("a")->devices.size(), 2u);

  runTask(state->phones().loadDevices());
  const std::vector<std::string> phones = ids();
  // Two phones go into the group and `phones[2]` is read as the first one left over, so three are
  // needed.
  ASSERT_GE(phones.size(), 3u);
  // Passed in reverse list order, to show that members keep the order given and not that of the
  // phone list.
  runTask(groups().setGroupMembers("a", {phones[1], phones[0]}, true));
  EXPECT_EQ(groups().deviceGroup("a")->devices, (std::vector<std::string>{phones[1], phones[0]}));
  // The stored list keeps the ids that left the phone list until a group is saved from what is shown.
  EXPECT_EQ(lastSavedGroups()->at(0).at("devices"), json({"gone", "p-missing", phones[1], phones[0]}));
  const std::vector<models::CloudPhone> ungrouped = groups().ungroupedDevices();
  EXPECT_EQ(ungrouped.size(), phones.size() - 2);
  // With the first two phones grouped, the third leads, so the ungrouped phones keep the list's
  // order.
  EXPECT_EQ(ungrouped.front().id, phones[2]);
}

TEST_F(AppStateGroups, WithoutGroupsEveryPhoneIsUngrouped) {
  storeGroups({});
  const std::vector<std::string> phones = demoPhones();
  std::vector<std::string> ungrouped;
  for (const models::CloudPhone& phone : groups().ungroupedDevices()) ungrouped.push_back(phone.id);
  EXPECT_EQ(ungrouped, phones);
}

TEST_F(AppStateGroups, APurchaseReloadsTheSpecialOffers) {
  PhonesStore::PhonePurchase purchase;
  purchase.plan = "pro";
  purchase.region = "eu-west";
  purchase.androidVersion = "15";
  purchase.idempotencyKey = "key-offers";
  // Credited first, so that the balance can cover the purchase.
  cloud.billing().credit(std::string(fakecloud::kDemoAccountId), 10000);
  (void)runTask(state->phones().createDevice(purchase));
  // The offers are not part of what `createDevice` is waited for, so the loop runs on until their
  // request shows up.
  ASSERT_TRUE(test::runLoopUntil([&] { return !cloud.requestsTo("GET", "/v1/billing/offers").empty(); }));
  std::vector<std::string> order;
  for (const Request& request : cloud.requests()) {
    if (request.path == "/v1/devices" && request.method == "POST") order.push_back("buy");
    if (request.path == "/v1/billing/offers") order.push_back("offers");
  }
  // Comparing the full sequence also rules out an offers read before the purchase, or a second one
  // by this point.
  EXPECT_EQ(order, (std::vector<std::string>{"buy", "offers"}));
}

// ---- The warm-up held by the app state ------------------------------------------------------------------------

class AppStateWarmups : public AppStateGroups {
 protected:
  // Warms the first online phone of the demo account; its id.
  std::string warmOne() {
    runTask(state->phones().loadDevicesWhole());
    for (const models::CloudPhone& phone : state->phones().devices()) {
      // Passes over phones that are not online or are shared with this account.
      if (phone.status != models::DeviceStatus::online || phone.sharedFrom) continue;
      state->warmups().begin(phone.id, WarmStage::press, false);
      // `begin` returns nothing that is checked here, so `current()` tells whether the warm-up
      // took; if not, the next phone is tried.
      if (state->warmups().current()) return phone.id;
    }
    ADD_FAILURE() << "no phone could be warmed";
    return {};
  }
  // Both parts must be on the same log line, so a reason mentioned elsewhere does not count as a
  // close.
  bool closedFor(const std::string& reason) const {
    return std::any_of(log.begin(), log.end(), [&reason](const std::string& line) {
      return line.find("closed after") != std::string::npos && line.find("(" + reason + ")") != std::string::npos;
    });
  }

  // Declared before `sink`, whose callback writes to it: members are destroyed in reverse order,
  // so the sink disconnects while the vector still exists.
  std::vector<std::string> log;
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(AppStateWarmups, TheWarmPhoneClosesWhenTheAccountChanges) {
  warmOne();
  runTask(state->endSession(false));
  EXPECT_FALSE(state->warmups().current());
  // The reason tells the ways of closing apart: a session end, a sign-out and a disposal each log
  // their own text.
  EXPECT_TRUE(closedFor("the account is going"));
}

TEST_F(AppStateWarmups, TheWarmPhoneClosesOnASignOutThatContinues) {
  warmOne();
  EXPECT_FALSE(runTask(state->signOutAndContinue()));
  EXPECT_FALSE(state->warmups().current());
  EXPECT_TRUE(closedFor("signing out"));
}

TEST_F(AppStateWarmups, TheWarmPhoneClosesWhenTheStateIsDisposed) {
  warmOne();
  // Disposes without resetting the pointer, so the warm-ups can still be asked afterwards.
  state->dispose();
  EXPECT_FALSE(state->warmups().current());
  EXPECT_TRUE(closedFor("the store is going"));
}

}  // namespace
}  // namespace zelvo
