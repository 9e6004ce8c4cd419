#pragma once

#include <optional>

#include "core/api/local_store.h"
#include "core/state/device_list_view.h"
#include "core/util/async/task.h"

namespace zelvo::devices {

// The phone list's saved sort and layout, kept under "devices_sort" and "devices_layout" and read once: the app state
// holds one that every list screen over it shares. A failed read leaves the defaults; a failed write is ignored (the
// choice holds for the rest of the run).
class ListChoices {
 public:
  static constexpr const char* kSortKey = "devices_sort";
  static constexpr const char* kLayoutKey = "devices_layout";

  const std::optional<DeviceSort>& sort() const { return sort_; }
  // True for the list layout; none counts as the grid.
  bool listLayout() const { return listLayout_.value_or(false); }
  bool layoutKnown() const { return listLayout_.has_value(); }

  // Reads what is still unknown from `store`, where later choices are kept too; true when a value arrived. A layout
  // chosen meanwhile stays.
  [[nodiscard]] Task<bool> readOnce(api::LocalStore store);
  // Saves `next` unless it is the sort in force; true when it changed.
  bool chooseSort(DeviceSort inForce, DeviceSort next);
  // Saves the layout unless it is the one in force; true when it changed.
  bool chooseLayout(bool list);

 private:
  std::optional<api::LocalStore> store_;  // none before the first read: choices are then held, not kept
  std::optional<DeviceSort> sort_;
  std::optional<bool> listLayout_;
  bool sortRead_ = false;
  bool layoutRead_ = false;
};

}  // namespace zelvo::devices
