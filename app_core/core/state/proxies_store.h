#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/dto/proxy_views.h"
#include "core/api/endpoint_types.h"
#include "core/api/local_store.h"
#include "core/models/proxy_address.h"
#include "core/models/proxy_records.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

class SessionScope;

// What the proxies ask of the service.
class ProxiesService {
 public:
  virtual ~ProxiesService() = default;
  [[nodiscard]] virtual Task<std::vector<api::ApiSavedProxy>> savedProxies() = 0;
  [[nodiscard]] virtual Task<api::ApiSavedProxy> createSavedProxy(std::string name, api::ProxyFields proxy) = 0;
  [[nodiscard]] virtual Task<std::pair<api::ApiSavedProxy, std::vector<api::ApiProxyDeviceApply>>> updateSavedProxy(
      std::string id, std::string name, api::ProxyFields proxy) = 0;
  [[nodiscard]] virtual Task<std::vector<api::ApiProxyDeviceApply>> deleteSavedProxy(std::string id, bool detach) = 0;
  [[nodiscard]] virtual Task<api::ApiProxyImport> importSavedProxies(nlohmann::json proxies) = 0;
  [[nodiscard]] virtual Task<std::optional<api::ApiProxy>> deviceProxy(std::string phoneId) = 0;
  [[nodiscard]] virtual Task<api::ApiProxyResult> setDeviceProxy(std::string phoneId, api::ProxyFields proxy,
                                                                 std::vector<std::string> bypass) = 0;
  [[nodiscard]] virtual Task<api::ApiProxyResult> useSavedProxy(std::string phoneId, std::vector<std::string> bypass,
                                                                std::string savedProxyId) = 0;
  [[nodiscard]] virtual Task<api::ApiProxyResult> setDeviceProxyEnabled(std::string phoneId, bool enabled) = 0;
  [[nodiscard]] virtual Task<api::ApiProxyResult> clearDeviceProxy(std::string phoneId) = 0;
};

// Which part of the proxies changed.
struct ProxiesChanged {
  enum class Topic { saved, proxySwitch, remembered };
  Topic topic;
};

// The account's saved proxies, each phone's proxy, and the last proxy of each phone remembered on this computer
// (so a proxy that was cleared can be switched back on). Saved proxies belong to the session; the switch flag and
// the remembered proxies belong to this computer and outlive it.
class ProxiesStore {
 public:
  static constexpr std::size_t kImportBatch = 500;

  ProxiesStore(SessionScope& scope, api::LocalStore localStore, ProxiesService& service);
  ProxiesStore(const ProxiesStore&) = delete;
  ProxiesStore& operator=(const ProxiesStore&) = delete;

  EventStream<ProxiesChanged>& changes() { return changes_; }

  // ---- Saved proxies -------------------------------------------------------------------------------------------
  // In the service's order, new ones first.
  const std::vector<models::SavedProxy>& savedProxies() const { return savedProxies_; }
  // True after a read, false where the service keeps no saved proxies, none before the first read.
  std::optional<bool> savedProxiesKept() const { return savedProxiesKept_; }
  bool savedProxiesLoading() const { return savedProxiesLoading_; }
  const std::optional<std::string>& savedProxiesError() const { return savedProxiesError_; }
  std::optional<models::SavedProxy> savedProxyOrNull(const std::string& id) const;

  // A service refusal never reaches the caller: it shows as `savedProxiesError` or as not kept.
  [[nodiscard]] Task<void> loadSavedProxies();
  [[nodiscard]] Task<models::SavedProxy> addSavedProxy(api::ProxyFields proxy, std::string name = {});
  // The phones that use it get the change: one line per phone.
  [[nodiscard]] Task<std::vector<models::ProxyDeviceApply>> updateSavedProxy(std::string id, std::string name,
                                                                             api::ProxyFields proxy);
  [[nodiscard]] Task<std::vector<models::ProxyDeviceApply>> deleteSavedProxy(std::string id, bool detach);
  // Sent in batches of kImportBatch, one after another; refused rows are numbered in the whole list. A failing
  // batch ends the import with its error; what earlier batches made shows after the next read.
  [[nodiscard]] Task<models::ProxyImportResult> importSavedProxies(std::vector<models::ProxyParts> parts,
                                                                   std::string defaultScheme);

  // ---- One phone's proxy ---------------------------------------------------------------------------------------
  // True once an answer showed the phone's proxy can be switched off and on; false once the switch was refused.
  std::optional<bool> proxySwitchKept() const { return proxySwitchKept_; }

  [[nodiscard]] Task<std::optional<models::DeviceProxy>> loadProxy(std::string phoneId);
  [[nodiscard]] Task<models::ProxySaveResult> saveProxy(std::string phoneId, std::vector<std::string> bypass,
                                                        api::ProxyFields proxy);
  [[nodiscard]] Task<models::ProxySaveResult> useSavedProxy(std::string phoneId, std::string savedProxyId,
                                                            std::vector<std::string> bypass = {});
  [[nodiscard]] Task<models::ProxySaveResult> setProxyEnabled(std::string phoneId, bool on);
  [[nodiscard]] Task<models::ProxySaveResult> clearProxy(std::string phoneId);

  // ---- Remembered proxies (never fail) -------------------------------------------------------------------------
  [[nodiscard]] Task<void> rememberProxy(std::string phoneId, models::RememberedProxy proxy);
  // Read from this computer once per phone, then from memory; anything unreadable counts as none.
  [[nodiscard]] Task<std::optional<models::RememberedProxy>> rememberedProxy(std::string phoneId);
  [[nodiscard]] Task<void> forgetProxy(std::string phoneId);

 private:
  void notify(ProxiesChanged::Topic topic);
  void onSessionEnded();
  // The phones using the saved proxies may have changed: read the list again where it is kept.
  void proxyUsersChanged();
  void forgetSoon(const std::string& phoneId);
  void setSwitchKept(bool kept);

  SessionScope& scope_;
  api::LocalStore localStore_;
  ProxiesService& service_;
  EventStream<ProxiesChanged> changes_;
  ScopedConnection sessionEnds_;

  std::optional<bool> proxySwitchKept_;
  std::map<std::string, std::optional<models::RememberedProxy>> rememberedProxies_;
  std::vector<models::SavedProxy> savedProxies_;
  std::optional<bool> savedProxiesKept_;
  bool savedProxiesLoading_ = false;
  std::optional<std::string> savedProxiesError_;
};

}  // namespace zelvo
