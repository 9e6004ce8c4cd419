#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/phone_groups.h"
#include "core/models/preferences.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo {
class GroupsStore;
}

namespace zelvo::ui {

// The group operations as the screens offer them: each saves through the app state above `context` and, while
// `context` is still shown, says a refusal in a warning toast.

// Makes a group first in the list, named `named` or with the first free default name; without a name the sidebar
// opens its name field on it. None after a failure.
[[nodiscard]] Task<std::optional<models::DeviceGroup>> createGroupInline(Gtk::Widget* context,
                                                                         std::vector<std::string> including = {},
                                                                         std::optional<std::string> named = {});
[[nodiscard]] Task<void> renameGroup(Gtk::Widget* context, std::string id, std::string text);
// Moves or adds the dragged phones and says so in a toast.
[[nodiscard]] Task<void> dropDeviceOnGroup(Gtk::Widget* context, devices::DeviceDrag drag, std::string id);
// Asks with the delete sheet, then deletes the group (never its phones); true once deleted.
[[nodiscard]] Task<bool> confirmDeleteGroup(Gtk::Widget* context, models::DeviceGroup group);
// Runs one change of the groups; a refusal of the service is said in the warning toast while `context` is shown.
// False after a refusal.
[[nodiscard]] Task<bool> changeGroupsFrom(Gtk::Widget* context, std::function<Task<void>(GroupsStore&)> change);

}  // namespace zelvo::ui
