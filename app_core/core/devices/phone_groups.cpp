// The group rules every place shares: lookups, default names, colours, drops and renames.
#include "core/devices/phone_groups.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/state/groups_store.h"
#include "core/util/ascii_text.h"
#include "core/util/trim.h"

namespace zelvo::devices {

using models::CloudPhone;
using models::DeviceGroup;

namespace {

// A plain linear scan, meant for short id lists. The match is exact, so ids that differ only in
// case are different ids.
bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// The table is built on the first call and lives until the process ends, so the returned reference
// stays valid. The string_views point at literals, so a copied GroupColor stays valid too.
const std::array<GroupColor, 8>& GroupColors::all() {
  static const std::array<GroupColor, 8> table{{
      {"red", "Red", 0xFFE5484D},
      {"orange", "Orange", 0xFFF76B15},
      {"yellow", "Yellow", 0xFFE2B33C},
      {"green", "Green", 0xFF46A758},
      {"teal", "Teal", 0xFF12A594},
      {"blue", "Blue", 0xFF3E8BEB},
      {"purple", "Purple", 0xFF8E4EC6},
      {"pink", "Pink", 0xFFD6409F},
  }};
  return table;
}

// The comparison is exact: "red" finds an entry, while "Red", which is the label, finds none.
std::optional<GroupColor> GroupColors::of(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  for (const GroupColor& color : all()) {
    if (color.key == *key) return color;
  }
  return std::nullopt;
}

ValueNotifier<std::optional<std::string>>& groupNaming() {
  static ValueNotifier<std::optional<std::string>> naming(std::nullopt);
  return naming;
}

std::vector<CloudPhone> devicesInGroup(const GroupsStore& groups, const std::vector<CloudPhone>& list,
                                       const std::string& id) {
  // This branch never reads `list`: which phones come back, and in what order, is the store's
  // answer alone.
  if (id == GroupsStore::kUngrouped) return groups.ungroupedDevices();
  std::optional<DeviceGroup> group = groups.deviceGroup(id);
  std::vector<CloudPhone> out;
  if (!group) return out;
  // Walking `list` rather than the group's ids gives the list's order and drops ids the group
  // still holds for phones that are not listed.
  for (const CloudPhone& phone : list) {
    if (contains(group->devices, phone.id)) out.push_back(phone);
  }
  return out;
}

std::string groupName(const GroupsStore& groups, const std::string& id) {
  if (id == GroupsStore::kUngrouped) return "Not in a group";
  if (std::optional<DeviceGroup> group = groups.deviceGroup(id)) return group->name;
  return "Group";
}

std::string defaultGroupName(const std::vector<DeviceGroup>& groups) {
  std::set<std::string> taken;
  for (const DeviceGroup& group : groups) taken.insert(asciiLower(group.name));
  std::string name = "New group";
  // Both sides are lowercased, so with "new group" and "NEW GROUP 2" taken the loop passes n = 2
  // and stops at "New group 3". It must end, because the set of taken names is finite.
  for (int n = 2; taken.count(asciiLower(name)); ++n) name = "New group " + std::to_string(n);
  return name;
}

bool canDropOnGroup(const GroupsStore& groups, const DeviceDrag& drag, const std::string& id) {
  const std::vector<DeviceGroup> shown = groups.deviceGroups();
  // Leaving all groups asks the opposite question from joining one: the drop is useful only if at
  // least one dragged phone is in some group now.
  if (id == GroupsStore::kUngrouped) {
    return std::any_of(shown.begin(), shown.end(), [&drag](const DeviceGroup& group) {
      return std::any_of(drag.phoneIds.begin(), drag.phoneIds.end(),
                         [&group](const std::string& phone) { return contains(group.devices, phone); });
    });
  }
  auto group = std::find_if(shown.begin(), shown.end(), [&id](const DeviceGroup& g) { return g.id == id; });
  if (group == shown.end()) return false;
  // One phone outside the group is enough. If the group holds a, dragging a and b is accepted,
  // while dragging a alone is refused because nothing would change.
  return std::any_of(drag.phoneIds.begin(), drag.phoneIds.end(),
                     [&group](const std::string& phone) { return !contains(group->devices, phone); });
}

// The list, the drag and the id are taken by value so that they live in the coroutine across the
// await. `groups` is a reference, so the store must outlive the task.
Task<std::optional<DropOutcome>> dropDevicesOnGroup(GroupsStore& groups, std::vector<CloudPhone> list,
                                                    DeviceDrag drag, std::string id) {
  std::vector<std::string> ids;
  std::string firstName;
  // Keeps drag order while skipping unlisted and repeated ids: a, a, x with x not in `list`
  // becomes just a. The first id kept also supplies the name for the message.
  for (const std::string& dragged : drag.phoneIds) {
    auto phone = std::find_if(list.begin(), list.end(), [&dragged](const CloudPhone& p) { return p.id == dragged; });
    if (phone == list.end() || contains(ids, dragged)) continue;
    if (ids.empty()) firstName = phone->name;
    ids.push_back(dragged);
  }
  if (ids.empty()) co_return std::nullopt;
  // The check runs again on the filtered ids, so a phone that is no longer listed cannot justify
  // the drop on its own.
  if (!canDropOnGroup(groups, DeviceDrag{ids, drag.fromGroup}, id)) co_return std::nullopt;
  std::optional<std::string> source = drag.fromGroup;
  // Besides what is passed to the store, this decides the wording: without a source the message
  // says "Added", otherwise "Moved".
  if (source == GroupsStore::kUngrouped) source.reset();
  // Read before the await, so the message names the group as it was at the drop even if it is
  // renamed or removed while the move is pending.
  const std::string target = groupName(groups, id);
  co_await groups.moveDevicesToGroup(ids, id, source);

  const bool one = ids.size() == 1;
  const std::string subject = one ? firstName : std::to_string(ids.size()) + " phones";
  if (id == GroupsStore::kUngrouped) co_return DropOutcome{subject + (one ? " is" : " are") + " in no group now"};
  if (!source) co_return DropOutcome{"Added " + subject + " to " + target};
  co_return DropOutcome{"Moved " + subject + " to " + target};
}

Task<bool> renameGroupTo(GroupsStore& groups, std::string id, std::string text) {
  const std::string name(trimWhitespace(text));
  std::optional<DeviceGroup> group = groups.deviceGroup(id);
  // The comparison with the old name is case-sensitive, so changing "lab" to "Lab" is saved, while
  // "lab" with spaces around it is not.
  if (!group || name.empty() || name == group->name) co_return false;
  co_await groups.renameDeviceGroup(std::move(id), name);
  co_return true;
}

}  // namespace zelvo::devices
