/*
 * Keeps the chosen sort and layout of the phone list in memory and mirrors them to the local
 * store. readOnce loads each stored value at most once and remembers the store, which the choose
 * methods then use to write in the background. A choice made before readOnce has run is held in
 * memory only. Store failures that arrive as standard exceptions are logged and don't reach the
 * caller.
 */
#include "core/devices/list_choices.h"

#include <exception>

#include "core/api/local_store.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::devices {
namespace {

// The parameters are taken by value so that the coroutine owns them: the caller spawns it and
// returns, and references to its temporaries would dangle.
Task<void> writeQuietly(api::LocalStore store, std::string key, std::string value) {
  try {
    co_await store.write(key, value);
  } catch (const std::exception& error) {
    debugLog("devices", "could not keep " + key + " (" + error.what() + ")");
  }
}

Task<std::optional<std::string>> readQuietly(api::LocalStore store, std::string key) {
  try {
    co_return co_await store.read(key);
  } catch (const std::exception& error) {
    debugLog("devices", "could not read " + key + " (" + error.what() + ")");
    co_return std::nullopt;
  }
}

}  // namespace

Task<bool> ListChoices::readOnce(api::LocalStore store) {
  if (!store_) store_ = store;
  bool arrived = false;
  if (!sort_ && !sortRead_) {
    // Set before the await, so a second call arriving during the read doesn't start another.
    sortRead_ = true;
    std::optional<std::string> text = co_await readQuietly(store, kSortKey);
    // `sort_` is tested again because chooseSort may have run during the await, and a fresh choice
    // must win over the stored one.
    if (text && !sort_) {
      // Exact names only: "Expiring" or "size" count as nothing stored.
      sort_ = kDeviceSorts.parse(*text);
      arrived = sort_.has_value();
    }
  }
  if (!listLayout_ && !layoutRead_) {
    layoutRead_ = true;
    std::optional<std::string> text = co_await readQuietly(store, kLayoutKey);
    if (text && !listLayout_) {
      // Any stored text other than "list" means the grid, and it still counts as arrived.
      listLayout_ = *text == "list";
      arrived = true;
    }
  }
  co_return arrived;
}

bool ListChoices::chooseSort(DeviceSort inForce, DeviceSort next) {
  // Picking the sort already in force stores nothing, so `sort_` can stay unset.
  if (next == inForce) return false;
  sort_ = next;
  if (store_) spawn("devices", "keep sort", writeQuietly(*store_, kSortKey, std::string(kDeviceSorts.wireOf(next))));
  return true;
}

bool ListChoices::chooseLayout(bool list) {
  if (list == listLayout()) return false;
  listLayout_ = list;
  if (store_) spawn("devices", "keep layout", writeQuietly(*store_, kLayoutKey, list ? "list" : "grid"));
  return true;
}

}  // namespace zelvo::devices
