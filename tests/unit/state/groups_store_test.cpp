// The phone groups on their own, over a fake preferences service and a fake session; and the group rules shared by
// the sidebar and the phone list on top of them.
#include "core/state/groups_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/devices/phone_groups.h"
#include "core/state/preferences_store.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using models::CloudPhone;
using models::DeviceGroup;
using test::runTask;

// Keeps the preferences as sent; refuses saves while `refusing`.
class FakePreferenceService final : public PreferenceService {
 public:
  Task<nlohmann::json> preferences() override { co_return kept; }
  // The refusal comes before the assignment, so a failed save leaves kept as it was. The argument
  // is taken by value because a coroutine may run after the caller's own object is gone.
  Task<nlohmann::json> updatePreferences(nlohmann::json preferences) override {
    if (refusing) throw api::ApiException("invalid_preferences", "Not saved.", false, 400);
    kept = std::move(preferences);
    co_return kept;
  }
  nlohmann::json kept = nlohmann::json::object();
  bool refusing = false;
};

// Plain public fields behind the interface let a test change the account, the phones or the
// answered flag between two calls on the same store.
class FakeGroupsHost final : public GroupsHost {
 public:
  const std::optional<std::string>& accountId() const override { return account; }
  const std::vector<CloudPhone>& devices() const override { return phones; }
  bool devicesAnswered() const override { return answered; }

  std::optional<std::string> account = "acc";
  std::vector<CloudPhone> phones;
  bool answered = true;
};

CloudPhone groupsStorePhone(std::string id, std::string name) {
  CloudPhone phone;
  phone.id = std::move(id);
  phone.name = std::move(name);
  return phone;
}

// Joins the real stores to the fakes. Members are built in declaration order and destroyed in
// reverse, so the stores that take scope, service and host by reference must stay below them.
class GroupsStoreAlone : public ::testing::Test {
 protected:
  GroupsStoreAlone() {
    host.phones = {groupsStorePhone("p1", "Lab"), groupsStorePhone("p2", "Work phone"),
                   groupsStorePhone("p3", "Spare")};
    scope.begin();
  }
  // This body runs before any member is destroyed. Closing the scope and then draining the loop
  // lets leftover tasks finish while the stores and fakes they use still exist.
  ~GroupsStoreAlone() override {
    scope.close();
    test::drainLoop();
  }
  // Puts the groups into the service and loads them through the preferences store, the same way an
  // account's groups arrive. Calling it again replaces the earlier groups, which lets table cases
  // start afresh.
  void stored(const std::vector<DeviceGroup>& groups) {
    models::Preferences preferences;
    preferences.setDeviceGroups(groups);
    service.kept = nlohmann::json(preferences.toJson());
    runTask(preferences_.loadPreferences());
  }
  // Reads what the service holds, not what the store shows, so a change that was never saved is
  // noticed.
  std::vector<DeviceGroup> served() const { return models::Preferences::fromJson(service.kept).deviceGroups(); }

  // Shared with localStore so that a test can inspect the raw stored values afterwards.
  std::shared_ptr<test::MemoryStoreState> kept = std::make_shared<test::MemoryStoreState>();
  api::LocalStore localStore = test::memoryLocalStore(kept);
  FakePreferenceService service;
  FakeGroupsHost host;
  VirtualClock clock;
  SessionScope scope{clock};
  LocalSettings local;
  PreferencesStore preferences_{scope, localStore, service, local};
  GroupsStore groups{scope, preferences_, host};
};

// Until the device list answers, a missing phone can't be told from one not loaded yet, so "gone"
// stays. Afterwards it is hidden, and the others keep the group's order, p2 before p1.
TEST_F(GroupsStoreAlone, ShownGroupsAreCutToTheListOnlyOnceItAnswered) {
  stored({{"g", "Work", {"p2", "gone", "p1"}, std::nullopt}});
  host.answered = false;
  EXPECT_EQ(groups.deviceGroups()[0].devices, (std::vector<std::string>{"p2", "gone", "p1"}));
  host.answered = true;
  EXPECT_EQ(groups.deviceGroups()[0].devices, (std::vector<std::string>{"p2", "p1"}));
  ASSERT_EQ(groups.ungroupedDevices().size(), 1u);
  EXPECT_EQ(groups.ungroupedDevices()[0].id, "p3");
}

// The list has answered here, so the shown group holds only p2. Saving that shown version would
// lose "gone" for good; the rename has to work on the full member list.
TEST_F(GroupsStoreAlone, ARenameKeepsMembersThatAreNotListed) {
  stored({{"g", "Work", {"p2", "gone"}, "red"}});
  EXPECT_TRUE(runTask(devices::renameGroupTo(groups, "g", "  Office ")));
  EXPECT_EQ(served(), (std::vector<DeviceGroup>{{"g", "Office", {"p2", "gone"}, "red"}}));
  // Blank text, the current name, and the current name with blanks around it all count as no
  // change and give false.
  for (const char* text : {"   ", "Office", " Office "}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(runTask(devices::renameGroupTo(groups, "g", text)));
  }
  EXPECT_FALSE(runTask(devices::renameGroupTo(groups, "unknown", "Name")));
}

// The bare name is the first choice and numbering starts at 2. Names are compared without regard
// to case, so "new group 2" takes the 2 and the next is 3. A used 2 alone leaves the bare name
// free.
TEST_F(GroupsStoreAlone, DefaultNamesTakeTheFirstFreeNumber) {
  EXPECT_EQ(devices::defaultGroupName({}), "New group");
  EXPECT_EQ(devices::defaultGroupName({{"a", "New group", {}, {}}, {"b", "new group 2", {}, {}}}), "New group 3");
  EXPECT_EQ(devices::defaultGroupName({{"a", "New group 2", {}, {}}}), "New group");
}

TEST_F(GroupsStoreAlone, DropsOnGroups) {
  const std::vector<DeviceGroup> start{{"work", "Work", {"p1"}, std::nullopt}, {"lab", "Lab", {"p2"}, std::nullopt}};
  struct Case {
    const char* name;
    // Holds the phone ids and where they were dragged from: nullopt for all phones, "_ungrouped"
    // for no group, otherwise a group id. The source decides between "Added" and "Moved" in the
    // message.
    devices::DeviceDrag drag;
    std::string target;
    bool accepted;
    std::optional<std::string> toast;
    std::vector<DeviceGroup> after;
  };
  // With p1 already in work and p2 coming from lab, the drop is accepted because one phone is new,
  // yet the message counts both. A drag holding only "gone" is accepted too, but gives no outcome
  // and changes nothing; next to p3 it is skipped and left out of the count.
  const Case cases[] = {
      {"one phone already there", {{"p1"}, std::nullopt}, "work", false, std::nullopt, start},
      {"from all phones", {{"p3"}, std::nullopt}, "work", true, "Added Spare to Work",
       {{"work", "Work", {"p1", "p3"}, {}}, start[1]}},
      {"from no group", {{"p3"}, "_ungrouped"}, "lab", true, "Added Spare to Lab",
       {start[0], {"lab", "Lab", {"p2", "p3"}, {}}}},
      {"from a group, one new of two", {{"p1", "p2"}, "lab"}, "work", true, "Moved 2 phones to Work",
       {{"work", "Work", {"p1", "p2"}, {}}, {"lab", "Lab", {}, {}}}},
      {"onto no group", {{"p2"}, "lab"}, "_ungrouped", true, "Work phone is in no group now",
       {start[0], {"lab", "Lab", {}, {}}}},
      {"onto no group, several", {{"p1", "p2"}, std::nullopt}, "_ungrouped", true, "2 phones are in no group now",
       {{"work", "Work", {}, {}}, {"lab", "Lab", {}, {}}}},
      {"onto no group, none grouped", {{"p3"}, std::nullopt}, "_ungrouped", false, std::nullopt, start},
      {"an unknown group", {{"p3"}, std::nullopt}, "nope", false, std::nullopt, start},
      {"phones that left the list", {{"gone"}, std::nullopt}, "work", true, std::nullopt, start},
      {"left ids are skipped", {{"gone", "p3"}, std::nullopt}, "work", true, "Added Spare to Work",
       {{"work", "Work", {"p1", "p3"}, {}}, start[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stored(start);
    // Must be asked before the drop, which changes the membership it judges: once p3 is in work,
    // the same drag would be refused.
    EXPECT_EQ(devices::canDropOnGroup(groups, c.drag, c.target), c.accepted);
    std::optional<devices::DropOutcome> outcome =
        runTask(devices::dropDevicesOnGroup(groups, host.phones, c.drag, c.target));
    EXPECT_EQ(outcome ? std::optional<std::string>(outcome->message) : std::nullopt, c.toast);
    EXPECT_EQ(served(), c.after);
  }
}

// The error reaches the caller, and the group shown must be back to p1 alone, without the p2 that
// was dropped.
TEST_F(GroupsStoreAlone, ARefusedDropPutsTheGroupsBack) {
  stored({{"work", "Work", {"p1"}, std::nullopt}});
  service.refusing = true;
  EXPECT_THROW(runTask(devices::dropDevicesOnGroup(groups, host.phones, {{"p2"}, std::nullopt}, "work")),
               api::ApiException);
  EXPECT_EQ(groups.deviceGroups()[0].devices, std::vector<std::string>{"p1"});
}

TEST_F(GroupsStoreAlone, LookupsAndColours) {
  stored({{"work", "Work", {"p2", "p1"}, "blue"}});
  std::vector<std::string> ids;
  // Phones come in the order of the device list, p1 then p2, although the group stores p2 first;
  // deviceGroups keeps the group's own order instead.
  for (const CloudPhone& phone : devices::devicesInGroup(groups, host.phones, "work")) ids.push_back(phone.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"p1", "p2"})) << "in list order";
  EXPECT_EQ(devices::devicesInGroup(groups, host.phones, "_ungrouped").size(), 1u);
  // An unknown group id is no error: it gives no phones here and a general name below.
  EXPECT_TRUE(devices::devicesInGroup(groups, host.phones, "unknown").empty());
  EXPECT_EQ(devices::groupName(groups, "work"), "Work");
  EXPECT_EQ(devices::groupName(groups, "_ungrouped"), "Not in a group");
  EXPECT_EQ(devices::groupName(groups, "unknown"), "Group");
  EXPECT_EQ(devices::GroupColors::of("pink")->argb, 0xFFD6409Fu);
  EXPECT_EQ(devices::GroupColors::of("mauve"), std::nullopt);
  EXPECT_EQ(devices::GroupColors::of(std::nullopt), std::nullopt);
}

TEST_F(GroupsStoreAlone, AChangeBeforeThePreferencesAreReadKeepsTheCachedGroups) {
  // The cache is keyed by account id, so "acc" has to match the account of the fake host for these
  // groups to be found.
  runTask(localStore.write("device_groups_cache", R"({"acc":[{"id":"g","name":"Kept","devices":["p1"]}]})"));
  runTask(preferences_.loadLocalFlags());
  // Not read yet: a local change must not overwrite the account's last seen groups.
  preferences_.changeLocally([](models::Preferences& p) { p.setSidebarCollapsed(true); });
  // Lets any write started by the change finish, so that the check of the raw store below sees the
  // final state.
  test::drainLoop();
  EXPECT_EQ(groups.deviceGroups()[0].name, "Kept");
  EXPECT_NE(kept->values.at("device_groups_cache").find("Kept"), std::string::npos);
}

}  // namespace
}  // namespace zelvo
