#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/api/key_value_store.h"

namespace zelvo::api {

// The store of small values this client keeps on the computer: a handle on one backing KeyValueStore, copied to
// whoever keeps values there. The runner makes one over the host's store and hands it to the service client; tests
// make their own. Never fails its callers. Main thread only.
class LocalStore {
 public:
  explicit LocalStore(std::shared_ptr<KeyValueStore> backing) : backing_(std::move(backing)) {}
  // Over KeyValueStore::forHost().
  static LocalStore forHost();

  // Tasks keep the backing alive, even when this handle goes first.
  Task<std::optional<std::string>> read(std::string key) const;
  Task<void> write(std::string key, std::string value) const;
  Task<void> remove(std::string key) const;

  static std::string deviceListKey(const std::string& accountId) { return "device_list_" + accountId; }
  static std::string rememberedProxyKey(const std::string& phoneId) { return "proxy_remembered_" + phoneId; }

 private:
  std::shared_ptr<KeyValueStore> backing_;
};

}  // namespace zelvo::api
