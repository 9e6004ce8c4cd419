#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/preferences.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class PreferencesStore;
class SessionScope;

// What the groups read of the session they belong to.
class GroupsHost {
 public:
  virtual ~GroupsHost() = default;
  // The signed-in account's id as the service named it; none while unknown.
  virtual const std::optional<std::string>& accountId() const = 0;
  virtual const std::vector<models::CloudPhone>& devices() const = 0;
  // The phone list shown is the service's answer of this session (not a stored copy, not a failed or pending load).
  virtual bool devicesAnswered() const = 0;
};

// The groups or the collapsed sidebar changed (the preferences, their cache or the phone list they are cut to).
struct GroupsChanged {};

// The groups as shown: `stored` with each group's members cut to the listed phones (order kept) once the service
// has answered the list; until then as stored, so a group whose phones are merely not loaded keeps them.
std::vector<models::DeviceGroup> shownGroups(std::vector<models::DeviceGroup> stored,
                                             const std::vector<models::CloudPhone>& devices, bool listAnswered);

// The account's phone groups and the collapsed sidebar, kept in the preferences' extras so they follow the account
// to other computers. Until a session's preferences are read the groups last seen for the account are shown.
// Every change goes through the preferences' chain of saves: a refusal puts the groups back and reaches the caller.
class GroupsStore {
 public:
  // The pseudo-group of the phones in no group.
  static constexpr std::string_view kUngrouped = "_ungrouped";

  GroupsStore(SessionScope& scope, PreferencesStore& preferences, GroupsHost& host);
  GroupsStore(const GroupsStore&) = delete;
  GroupsStore& operator=(const GroupsStore&) = delete;

  EventStream<GroupsChanged>& changes() { return changes_; }
  // Something they are read through changed (the phone list, the account): the groups shown may change.
  void sourcesChanged();

  std::vector<models::DeviceGroup> deviceGroups() const;
  std::optional<models::DeviceGroup> deviceGroup(const std::string& id) const;
  // The listed phones, in list order, that are in no group shown.
  std::vector<models::CloudPhone> ungroupedDevices() const;
  bool sidebarCollapsed() const;

  // Replaces the group with the same id in place, else adds it first (`first`) or last.
  [[nodiscard]] Task<void> saveDeviceGroup(models::DeviceGroup group, bool first = false);
  // Renames the group as stored, so members that are not in the live list stay in it.
  [[nodiscard]] Task<void> renameDeviceGroup(std::string id, std::string name);
  [[nodiscard]] Task<void> deleteDeviceGroup(std::string id);
  // None removes the colour. Saves the group as shown, so members no longer listed leave it.
  [[nodiscard]] Task<void> setDeviceGroupColor(std::string id, std::optional<std::string> color);
  // Appends the ids not yet members (`add`) or takes the ids out of that one group.
  [[nodiscard]] Task<void> setGroupMembers(std::string groupId, std::vector<std::string> phoneIds, bool add);
  // Into `targetGroupId` (appending), out of `fromGroupId`; to kUngrouped takes the phones out of every group.
  [[nodiscard]] Task<void> moveDevicesToGroup(std::vector<std::string> phoneIds, std::string targetGroupId,
                                              std::optional<std::string> fromGroupId = std::nullopt);
  [[nodiscard]] Task<void> setSidebarCollapsed(bool collapsed);
  // Keeps the account's groups of the read preferences as its last seen ones on this computer.
  void rememberGroups();

 private:
  [[nodiscard]] Task<void> changeGroups(std::function<void(std::vector<models::DeviceGroup>&)> change);
  void preferencesChanged();

  SessionScope& scope_;
  PreferencesStore& preferences_;
  GroupsHost& host_;
  EventStream<GroupsChanged> changes_;
  ScopedConnection preferencesWatch_;
  ScopedConnection sessionEnds_;
};

}  // namespace zelvo
