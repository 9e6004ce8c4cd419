#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/proxy_views.h"

namespace zelvo::models {

// A phone's current proxy.
struct DeviceProxy {
  std::string scheme;
  std::string host;
  std::int64_t port = 0;
  std::string username;
  bool hasPassword = false;
  std::vector<std::string> bypass;
  std::optional<std::string> proxyId;  // the saved proxy used, if any
  std::string name;                    // the saved proxy's name
  bool enabled = true;

  static DeviceProxy from(const api::ApiProxy& proxy);
  std::string label() const;  // "socks5://host:1080"

  bool operator==(const DeviceProxy&) const = default;
};

// A proxy saved in the account.
struct SavedProxy {
  std::string id;
  std::string name;
  std::string scheme;
  std::string host;
  std::int64_t port = 0;
  std::string username;
  bool hasPassword = false;
  std::string source;
  std::vector<std::string> deviceIds;

  static SavedProxy from(const api::ApiSavedProxy& proxy);
  std::string label() const;  // the name, else "host:port"

  bool operator==(const SavedProxy&) const = default;
};

// The outcome of changing a phone's proxy.
struct ProxySaveResult {
  std::optional<DeviceProxy> proxy;  // none after clearing
  std::optional<bool> applied;       // none when the answer did not say
  std::optional<std::string> applyError;

  bool operator==(const ProxySaveResult&) const = default;
};

// One phone's refusal after a saved proxy changed.
struct ProxyDeviceApply {
  std::optional<std::string> applyError;

  bool operator==(const ProxyDeviceApply&) const = default;
};

// The outcome of an import; failures carry their row number in the whole import.
struct ProxyImportResult {
  std::vector<SavedProxy> saved;
  std::vector<std::pair<std::int64_t, std::string>> failed;

  bool operator==(const ProxyImportResult&) const = default;
};

// The last proxy a phone used, kept on this computer so that it can be switched back on after it was cleared.
// Keeps whether a password was set, never the password.
struct RememberedProxy {
  std::optional<std::string> proxyId;  // when set, the address fields are empty
  std::string scheme;
  std::string host;
  std::int64_t port = 0;
  std::string username;
  bool hasPassword = false;
  std::vector<std::string> bypass;

  static RememberedProxy of(const DeviceProxy& proxy);
  // None for anything that fits neither stored shape.
  static std::optional<RememberedProxy> fromJson(const nlohmann::json& value);
  nlohmann::ordered_json toJson() const;

  bool operator==(const RememberedProxy&) const = default;
};

}  // namespace zelvo::models
