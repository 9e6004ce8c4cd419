#pragma once

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/preferences.h"
#include "core/util/async/task.h"
#include "core/util/value_notifier.h"

namespace zelvo {
class GroupsStore;
}

namespace zelvo::devices {

// One colour of the phone groups; a group stores the key.
struct GroupColor {
  std::string_view key;
  std::string_view label;
  std::uint32_t argb;
};

class GroupColors {
 public:
  static const std::array<GroupColor, 8>& all();
  // None for none or a key not in the table.
  static std::optional<GroupColor> of(const std::optional<std::string>& key);
};

// The payload of a drag of phones: the dragged ids (at least one) and the group the list showed when the drag
// began (a group id, "_ungrouped", or none for all phones).
struct DeviceDrag {
  std::vector<std::string> phoneIds;
  std::optional<std::string> fromGroup;
  bool operator==(const DeviceDrag&) const = default;
};

// The group whose name is being edited in place in the sidebar, or none; one for the process.
ValueNotifier<std::optional<std::string>>& groupNaming();

// The phones of the group in list order; for "_ungrouped" the phones in no group; none for an unknown id.
std::vector<models::CloudPhone> devicesInGroup(const GroupsStore& groups, const std::vector<models::CloudPhone>& list,
                                               const std::string& id);
// "Not in a group" for "_ungrouped", the group's name, else "Group".
std::string groupName(const GroupsStore& groups, const std::string& id);
// "New group", else "New group 2", 3, … : the first not taken by `names` (ignoring case).
std::string defaultGroupName(const std::vector<models::DeviceGroup>& groups);
// Onto "_ungrouped": some group holds a dragged phone; onto a group: it exists and lacks a dragged phone.
bool canDropOnGroup(const GroupsStore& groups, const DeviceDrag& drag, const std::string& id);

// What a drop did, for its toast; none when it did nothing.
struct DropOutcome {
  std::string message;
};
// Moves the dragged phones still listed onto the group (leaving the source group, if any); failures of the save
// reach the caller. "_ungrouped" as from-group counts as none.
[[nodiscard]] Task<std::optional<DropOutcome>> dropDevicesOnGroup(GroupsStore& groups,
                                                                  std::vector<models::CloudPhone> list,
                                                                  DeviceDrag drag, std::string id);
// Saves the group under the trimmed name; false when nothing was to be saved (unknown group, blank or unchanged
// name). Failures of the save reach the caller.
[[nodiscard]] Task<bool> renameGroupTo(GroupsStore& groups, std::string id, std::string text);

}  // namespace zelvo::devices
