// Phone groups and the collapsed sidebar: what is shown, the changes saved through the preferences, and the groups
// kept per account on this computer. The operations hand the preferences' save back rather than awaiting it: no
// capturing lambda stands in a co_await expression.
#include "core/state/groups_store.h"

#include <algorithm>
#include <unordered_set>

#include "core/state/preferences_store.h"
#include "core/state/session_scope.h"

namespace zelvo {

using models::DeviceGroup;

namespace {

// Checks against the growing list, so an id repeated in `ids` is added once too: members [a, b]
// with ids [b, c, c] become [a, b, c]. The members already there keep their places.
void appendMissing(std::vector<std::string>& members, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
  }
}

// A task that saves nothing, for an operation that finds nothing to change but must still hand its
// caller something to await.
Task<void> nothing() { co_return; }

// Ids that are not members are ignored, and the members left keep their order.
void removeAll(std::vector<std::string>& members, const std::vector<std::string>& ids) {
  std::erase_if(members, [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

}  // namespace

std::vector<DeviceGroup> shownGroups(std::vector<DeviceGroup> stored, const std::vector<models::CloudPhone>& devices,
                                     bool listAnswered) {
  // Before the service has answered, an empty or partial phone list proves nothing, so cutting by
  // it would make groups look empty.
  if (!listAnswered) return stored;
  std::unordered_set<std::string> listed;
  for (const models::CloudPhone& phone : devices) listed.insert(phone.id);
  // Only members are dropped. A group whose phones have all gone stays in the result with an empty
  // list.
  for (DeviceGroup& group : stored) {
    std::erase_if(group.devices, [&listed](const std::string& id) { return !listed.count(id); });
  }
  return stored;
}

GroupsStore::GroupsStore(SessionScope& scope, PreferencesStore& preferences, GroupsHost& host)
    : scope_(scope), preferences_(preferences), host_(host) {
  // Other topics are ignored. Both of these can alter what deviceGroups() reads: the preferences
  // themselves or the copy kept on this computer.
  preferencesWatch_ = preferences_.changes().listen([this](const PreferencesChanged& change) {
    if (change.topic == PreferencesChanged::Topic::preferences ||
        change.topic == PreferencesChanged::Topic::localSettings) {
      preferencesChanged();
    }
  });
  // The end of a session only announces a change. It does not write the kept groups, which serve
  // the account until its preferences are read again.
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { sourcesChanged(); });
}

// The kept copy is refreshed before listeners are told, and also when the scope is disposed; only
// the event is held back then.
void GroupsStore::preferencesChanged() {
  rememberGroups();
  if (!scope_.disposed()) changes_.emit(GroupsChanged{});
}

void GroupsStore::sourcesChanged() {
  if (!scope_.disposed()) changes_.emit(GroupsChanged{});
}

std::vector<DeviceGroup> GroupsStore::deviceGroups() const {
  std::vector<DeviceGroup> stored;
  const std::optional<std::string>& account = host_.accountId();
  // Without the service's route the groups live in the local copy alone, and changes to them must show.
  if (!preferences_.preferencesLoaded() && preferences_.preferencesKept() && account) {
    // The cache is keyed by account id, so one account is never shown the groups kept for another.
    auto kept = preferences_.groupCache().find(*account);
    if (kept != preferences_.groupCache().end()) stored = kept->second;
  }
  // Reached with an empty list when the preferences are loaded, the account is unknown, or nothing
  // is kept for it. A kept but empty list ends up here as well.
  if (stored.empty()) stored = preferences_.preferences().deviceGroups();
  return shownGroups(std::move(stored), host_.devices(), host_.devicesAnswered());
}

// Searches the groups as shown, so the result has its members already cut to the listed phones.
// The loop keeps the returned vector alive, which is why the match can be moved out of it.
std::optional<DeviceGroup> GroupsStore::deviceGroup(const std::string& id) const {
  for (DeviceGroup& group : deviceGroups()) {
    if (group.id == id) return std::move(group);
  }
  return std::nullopt;
}

std::vector<models::CloudPhone> GroupsStore::ungroupedDevices() const {
  std::unordered_set<std::string> grouped;
  for (const DeviceGroup& group : deviceGroups()) grouped.insert(group.devices.begin(), group.devices.end());
  std::vector<models::CloudPhone> out;
  for (const models::CloudPhone& phone : host_.devices()) {
    if (!grouped.count(phone.id)) out.push_back(phone);
  }
  return out;
}

bool GroupsStore::sidebarCollapsed() const { return preferences_.preferences().sidebarCollapsed(); }

// Every group edit passes through here. The callback works on a copy of the stored groups, not on
// the cut ones of deviceGroups(), and the whole list is then written back. `change` is moved into
// the closure because the save may run after this call has returned.
Task<void> GroupsStore::changeGroups(std::function<void(std::vector<DeviceGroup>&)> change) {
  return preferences_.updatePreferences([change = std::move(change)](models::Preferences& preferences) {
    std::vector<DeviceGroup> groups = preferences.deviceGroups();
    change(groups);
    preferences.setDeviceGroups(groups);
  });
}

Task<void> GroupsStore::saveDeviceGroup(DeviceGroup group, bool first) {
  return changeGroups([group = std::move(group), first](std::vector<DeviceGroup>& groups) {
    // The id is looked up when the save runs, in the list being saved, so `first` matters only if
    // the group is not there by then.
    auto at = std::find_if(groups.begin(), groups.end(), [&group](const DeviceGroup& g) { return g.id == group.id; });
    if (at != groups.end()) {
      *at = group;
    } else if (first) {
      groups.insert(groups.begin(), group);
    } else {
      groups.push_back(group);
    }
  });
}

Task<void> GroupsStore::renameDeviceGroup(std::string id, std::string name) {
  return changeGroups([id = std::move(id), name = std::move(name)](std::vector<DeviceGroup>& groups) {
    for (DeviceGroup& group : groups) {
      // An id that matches no group leaves the names as they were, but the list is still written
      // back.
      if (group.id == id) group.name = name;
    }
  });
}

Task<void> GroupsStore::deleteDeviceGroup(std::string id) {
  return changeGroups([id = std::move(id)](std::vector<DeviceGroup>& groups) {
    // The phones are not touched. Those in no other group then appear in ungroupedDevices().
    std::erase_if(groups, [&id](const DeviceGroup& group) { return group.id == id; });
  });
}

Task<void> GroupsStore::setDeviceGroupColor(std::string id, std::optional<std::string> color) {
  std::optional<DeviceGroup> group = deviceGroup(id);
  // An id not among the shown groups ends here without a save.
  if (!group) return nothing();
  group->color = std::move(color);
  return saveDeviceGroup(std::move(*group));
}

Task<void> GroupsStore::setGroupMembers(std::string groupId, std::vector<std::string> phoneIds, bool add) {
  return changeGroups([groupId = std::move(groupId), phoneIds = std::move(phoneIds), add](
                            std::vector<DeviceGroup>& groups) {
    for (DeviceGroup& group : groups) {
      // Other groups are left alone, so adding a phone here does not take it out of a group it was
      // in. moveDevicesToGroup does that for a given source group.
      if (group.id != groupId) continue;
      if (add) {
        appendMissing(group.devices, phoneIds);
      } else {
        removeAll(group.devices, phoneIds);
      }
    }
  });
}

Task<void> GroupsStore::moveDevicesToGroup(std::vector<std::string> phoneIds, std::string targetGroupId,
                                           std::optional<std::string> fromGroupId) {
  return changeGroups([phoneIds = std::move(phoneIds), target = std::move(targetGroupId),
                         from = std::move(fromGroupId)](std::vector<DeviceGroup>& groups) {
    for (DeviceGroup& group : groups) {
      // Moving phone 1 from A [1, 2] to B [3] gives A [2] and B [3, 1]. Without a source group the
      // phones also stay where they were. With kUngrouped this branch is taken for each group,
      // whatever the source.
      if (target == kUngrouped || (from && group.id == *from)) {
        removeAll(group.devices, phoneIds);
      } else if (group.id == target) {
        appendMissing(group.devices, phoneIds);
      }
    }
  });
}

Task<void> GroupsStore::setSidebarCollapsed(bool collapsed) {
  return preferences_.updatePreferences(
      [collapsed](models::Preferences& preferences) { preferences.setSidebarCollapsed(collapsed); });
}

// Fills the cache that deviceGroups() falls back on at the next start. The groups are kept uncut,
// as the preferences hold them.
void GroupsStore::rememberGroups() {
  const std::optional<std::string>& account = host_.accountId();
  // Preferences not read yet hold no groups of the account: keeping them would erase its last seen ones.
  if (!account || !preferences_.preferencesLoaded()) return;
  preferences_.keepGroups(*account, preferences_.preferences().deviceGroups());
}

}  // namespace zelvo
