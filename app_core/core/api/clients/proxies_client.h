#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/clients/client_forward.h"
#include "core/api/dto/proxy_views.h"
#include "core/api/endpoint_types.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// A phone's proxy and the account's saved proxies.
class ProxiesClient {
 public:
  explicit ProxiesClient(ApiCore& core) : core_(core) {}
  ProxiesClient(const ProxiesClient&) = delete;
  ProxiesClient& operator=(const ProxiesClient&) = delete;

  [[nodiscard]] Task<std::optional<ApiProxy>> deviceProxy(std::string phoneId);
  // "username" goes out as null when none; "password" only when given.
  [[nodiscard]] Task<ApiProxyResult> setDeviceProxy(std::string phoneId, ProxyFields proxy,
                                                    std::vector<std::string> bypass);
  [[nodiscard]] Task<ApiProxyResult> useSavedProxy(std::string phoneId, std::vector<std::string> bypass,
                                                   std::string savedProxyId);
  [[nodiscard]] Task<ApiProxyResult> setDeviceProxyEnabled(std::string phoneId, bool enabled);
  // Falls back to setting an empty proxy where the service has no DELETE route (404 "unknown" or 405).
  [[nodiscard]] Task<ApiProxyResult> clearDeviceProxy(std::string phoneId);
  [[nodiscard]] Task<std::vector<ApiSavedProxy>> savedProxies();
  [[nodiscard]] Task<ApiSavedProxy> createSavedProxy(std::string name, ProxyFields proxy);
  [[nodiscard]] Task<std::pair<ApiSavedProxy, std::vector<ApiProxyDeviceApply>>> updateSavedProxy(
      std::string savedProxyId, std::string name, ProxyFields proxy);
  [[nodiscard]] Task<std::vector<ApiProxyDeviceApply>> deleteSavedProxy(std::string savedProxyId, bool detach);
  // At most 500 proxy objects per call, made by the caller.
  [[nodiscard]] Task<ApiProxyImport> importSavedProxies(nlohmann::json proxies);

 private:
  ApiCore& core_;
};

}  // namespace zelvo::api
