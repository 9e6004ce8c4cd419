#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/preferences.h"
#include "core/state/device_list_view.h"

namespace zelvo::devices {

// The chosen group's phones: kUngrouped gives the phones in no group, an id that names no group gives none.
inline constexpr const char* kUngrouped = "_ungrouped";

// What narrows and orders the list besides the phones themselves.
struct ListLens {
  DeviceListView view;
  std::optional<std::string> groupId;
  std::vector<models::DeviceGroup> groups;
  DeviceSort sort = DeviceSort::recent;
};

// The visible phones: `byRecent` (most recently used first) narrowed by group, search (lower-cased, as typed, over
// name, code, model and plan name), status, region, sharing and auto-renew, then ordered by the sort. Pointers
// into `byRecent`; ties keep the recency order.
std::vector<const models::CloudPhone*> visiblePhones(const std::vector<const models::CloudPhone*>& byRecent,
                                                     const ListLens& lens);

// The text lower-cased as the list compares names (Unicode, not only ASCII).
std::string lowerCased(const std::string& text);
// Whether `field`, lower-cased, contains `needle` (already lower-cased).
bool holdsFolded(const std::string& field, const std::string& needle);

// True when any of status, region, sharing or auto-renew is set; the query and the group do not count.
bool isFiltered(const DeviceListView& view);

// " (" + n + ")", or "" while the list on screen is the stored offline copy.
std::string countedSuffix(bool storedCopyShown, std::size_t n);

// The sort in force: the view's, else the saved one, else recent.
DeviceSort sortInForce(const DeviceListView& view, std::optional<DeviceSort> saved);

}  // namespace zelvo::devices
