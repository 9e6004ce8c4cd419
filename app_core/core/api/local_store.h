#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/api/key_value_store.h"

namespace zelvo::api {

// The app-wide store of small values: one backing KeyValueStore, made by KeyValueStore::forHost on first use.
// Never fails its callers. Main thread only.
class LocalStore {
 public:
  LocalStore() = delete;

  static Task<std::optional<std::string>> read(std::string key);
  static Task<void> write(std::string key, std::string value);
  static Task<void> remove(std::string key);

  static std::string deviceListKey(const std::string& accountId) { return "device_list_" + accountId; }
  static std::string rememberedProxyKey(const std::string& phoneId) { return "proxy_remembered_" + phoneId; }

  // Replaces the backing store (tests; none: made again on next use). Tasks already started keep the old one alive.
  static void setBacking(std::unique_ptr<KeyValueStore> store);

 private:
  static std::shared_ptr<KeyValueStore> backing();
};

}  // namespace zelvo::api
