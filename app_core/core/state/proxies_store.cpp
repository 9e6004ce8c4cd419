// Saved proxies, each phone's proxy and the proxies remembered on this computer.
#include "core/state/proxies_store.h"

#include <algorithm>
#include <exception>

#include "core/api/api_exception.h"
#include "core/api/local_store.h"
#include "core/state/session_scope.h"
#include "core/util/async/spawn.h"
#include "core/util/bounded_json.h"

namespace zelvo {

using models::DeviceProxy;
using models::ProxyDeviceApply;
using models::ProxySaveResult;
using models::SavedProxy;

namespace {

// Gives one entry for each line in the same order, so callers can match them by position.
std::vector<ProxyDeviceApply> appliesOf(const std::vector<api::ApiProxyDeviceApply>& lines) {
  std::vector<ProxyDeviceApply> applies;
  applies.reserve(lines.size());
  for (const api::ApiProxyDeviceApply& line : lines) applies.push_back({line.applyError()});
  return applies;
}

// `appliedWhenSaid`: an answer without "applied" leaves it unknown rather than false.
ProxySaveResult resultOf(const api::ApiProxyResult& answer, bool appliedWhenSaid) {
  ProxySaveResult result;
  if (auto proxy = answer.proxy()) result.proxy = DeviceProxy::from(*proxy);
  // When the flag is set and the answer says nothing of "applied", the result keeps its initial
  // value. Switching and clearing pass true; saving a proxy or using a saved one pass false and
  // take answer.applied() as it is.
  if (!appliedWhenSaid || answer.reportsApplied()) result.applied = answer.applied();
  result.applyError = answer.applyError();
  return result;
}

// Status 405 means the route exists but does not take this method, which for the switch comes to
// the same as no route.
bool switchRefused(const api::ApiException& error) { return error.isRouteMissing() || error.status() == 405; }

}  // namespace

ProxiesStore::ProxiesStore(SessionScope& scope, api::LocalStore localStore, ProxiesService& service)
    : scope_(scope), localStore_(std::move(localStore)), service_(service) {
  sessionEnds_ = scope_.ended().listen([this](const SessionEnded&) { onSessionEnded(); });
}

void ProxiesStore::notify(ProxiesChanged::Topic topic) {
  if (!scope_.disposed()) changes_.emit(ProxiesChanged{topic});
}

// The switch flag and the remembered proxies belong to this computer and stay.
void ProxiesStore::onSessionEnded() {
  savedProxies_.clear();
  // Back to unknown, so proxyUsersChanged starts no reads until a load in the next session has
  // succeeded.
  savedProxiesKept_.reset();
  savedProxiesError_.reset();
  // A load cut off by the session's end returns before it lowers this flag, so it is lowered here.
  savedProxiesLoading_ = false;
  notify(ProxiesChanged::Topic::saved);
}

std::optional<SavedProxy> ProxiesStore::savedProxyOrNull(const std::string& id) const {
  auto it = std::find_if(savedProxies_.begin(), savedProxies_.end(),
                         [&id](const SavedProxy& proxy) { return proxy.id == id; });
  if (it == savedProxies_.end()) return std::nullopt;
  // A copy, so it stays valid when a later load rebuilds the list.
  return *it;
}

// ---- Saved proxies -------------------------------------------------------------------------------------------------

Task<void> ProxiesStore::loadSavedProxies() {
  if (!scope_.signedIn() || scope_.disposed()) co_return;
  const std::uint64_t generation = scope_.generation();
  // Two separate checks follow each wait: the watch tells whether the store still exists, the
  // generation whether the session is the same. The watch must be asked first, because scope_ is
  // reached through the store.
  const AliveWatch alive = scope_.watch();
  savedProxiesLoading_ = true;
  notify(ProxiesChanged::Topic::saved);
  std::optional<std::vector<api::ApiSavedProxy>> items;
  std::exception_ptr failure;
  try {
    items = co_await service_.savedProxies();
  } catch (const api::ApiException& error) {
    if (alive && scope_.stillCurrent(generation)) {
      if (error.isRouteMissing()) {
        // False means the service keeps no saved proxies, as opposed to unset, which means not
        // known yet. A later load that succeeds sets it to true.
        savedProxiesKept_ = false;
      } else {
        // The list read earlier stays in place beside the error; only a successful read replaces
        // it.
        savedProxiesError_ = error.message();
      }
    }
  } catch (...) {
    // Held until the loading flag is lowered and listeners are told, then thrown on to the caller.
    failure = std::current_exception();
  }
  // A session that ended meanwhile keeps nothing of this read; the next one has its own. A store that went with
  // its app state is not touched at all.
  if (!alive || !scope_.stillCurrent(generation)) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  if (items) {
    savedProxies_.clear();
    for (const api::ApiSavedProxy& item : *items) {
      SavedProxy saved = SavedProxy::from(item);
      // An entry without an id is left out, since lookup, update and delete all find entries by
      // id.
      if (!saved.id.empty()) savedProxies_.push_back(std::move(saved));
    }
    savedProxiesKept_ = true;
    savedProxiesError_.reset();
  }
  savedProxiesLoading_ = false;
  notify(ProxiesChanged::Topic::saved);
  if (failure) std::rethrow_exception(failure);
}

void ProxiesStore::proxyUsersChanged() {
  // Both unknown and false stop here: a list that has not been loaded yet needs no renewal, and a
  // missing route is not asked again.
  if (savedProxiesKept_ != true || !scope_.signedIn() || scope_.disposed()) return;
  scope_.spawn("proxies", "saved proxies", loadSavedProxies());
}

Task<SavedProxy> ProxiesStore::addSavedProxy(api::ProxyFields proxy, std::string name) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  Task<api::ApiSavedProxy> creating = service_.createSavedProxy(std::move(name), std::move(proxy));
  api::ApiSavedProxy answer = co_await std::move(creating);
  SavedProxy saved = SavedProxy::from(answer);
  // The proxy exists on the service either way, so the caller gets it even when the store or the
  // session has gone; only the list is left alone then.
  if (alive && scope_.stillCurrent(generation)) {
    savedProxies_.insert(savedProxies_.begin(), saved);
    notify(ProxiesChanged::Topic::saved);
  }
  co_return saved;
}

Task<std::vector<ProxyDeviceApply>> ProxiesStore::updateSavedProxy(std::string id, std::string name,
                                                                   api::ProxyFields proxy) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  auto updating = service_.updateSavedProxy(id, std::move(name), std::move(proxy));
  auto answer = co_await std::move(updating);
  // With the store gone only the answer and local values may be used; appliesOf is a free function
  // and touches no member.
  if (!alive) co_return appliesOf(answer.second);
  SavedProxy updated = SavedProxy::from(answer.first);
  // An answer without an id leaves the listed entry as it was, because an entry with an empty id
  // could not be found again.
  if (scope_.stillCurrent(generation) && !updated.id.empty()) {
    // Looked up when the answer came: a read meanwhile may have moved it.
    auto it = std::find_if(savedProxies_.begin(), savedProxies_.end(),
                           [&id](const SavedProxy& saved) { return saved.id == id; });
    // If the entry has left the list meanwhile, it is not put back.
    if (it != savedProxies_.end()) *it = std::move(updated);
  }
  notify(ProxiesChanged::Topic::saved);
  co_return appliesOf(answer.second);
}

Task<std::vector<ProxyDeviceApply>> ProxiesStore::deleteSavedProxy(std::string id, bool detach) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  std::vector<api::ApiProxyDeviceApply> lines = co_await service_.deleteSavedProxy(id, detach);
  if (!alive) co_return appliesOf(lines);
  // The entry goes only after the service has answered; a refusal throws at the wait above and
  // leaves the list unchanged.
  if (scope_.stillCurrent(generation)) {
    std::erase_if(savedProxies_, [&id](const SavedProxy& saved) { return saved.id == id; });
  }
  notify(ProxiesChanged::Topic::saved);
  co_return appliesOf(lines);
}

Task<models::ProxyImportResult> ProxiesStore::importSavedProxies(std::vector<models::ProxyParts> parts,
                                                                 std::string defaultScheme) {
  const std::uint64_t generation = scope_.generation();
  const AliveWatch alive = scope_.watch();
  models::ProxyImportResult result;
  // Batches go one after another, each waiting for the answer before. If a batch held 100, 250
  // parts would go as 0 to 99, 100 to 199 and 200 to 249.
  for (std::size_t start = 0; start < parts.size(); start += kImportBatch) {
    const std::size_t end = std::min(parts.size(), start + kImportBatch);
    nlohmann::json batch = nlohmann::json::array();
    for (std::size_t i = start; i < end; ++i) {
      const models::ProxyParts& part = parts[i];
      // A part without a scheme takes the default one, and a part without a port is sent with port
      // 0 rather than without the key.
      nlohmann::json entry{{"scheme", part.scheme.value_or(defaultScheme)},
                           {"host", part.host},
                           {"port", part.port.value_or(0)}};
      // An empty user name or password counts as none, and its key is left out.
      if (part.username && !part.username->empty()) entry["username"] = *part.username;
      if (part.password && !part.password->empty()) entry["password"] = *part.password;
      batch.push_back(std::move(entry));
    }
    api::ApiProxyImport answer = co_await service_.importSavedProxies(std::move(batch));
    for (const api::ApiSavedProxy& created : answer.created()) result.saved.push_back(SavedProxy::from(created));
    for (const api::ApiProxyImport::Failure& failed : answer.failed()) {
      // The service counts within the batch, the caller within all parts. With batches of 100,
      // index 3 of the second batch becomes 103.
      result.failed.emplace_back(failed.index + static_cast<std::int64_t>(start), failed.message);
    }
    // The rest is not sent: the service the store asked through went with it.
    if (!alive) co_return result;
  }
  // Proxies made for a session that has ended are returned but not listed. If A, B and C were made
  // and D was listed, the list becomes C, B, A, D, while the result keeps the order A, B, C.
  if (scope_.stillCurrent(generation) && !result.saved.empty()) {
    // The last one made comes first.
    savedProxies_.insert(savedProxies_.begin(), result.saved.rbegin(), result.saved.rend());
    notify(ProxiesChanged::Topic::saved);
  }
  co_return result;
}

// ---- One phone's proxy ---------------------------------------------------------------------------------------------

void ProxiesStore::setSwitchKept(bool kept) {
  // Each phone's load or switch may confirm the same fact again; listeners hear only of a change.
  if (proxySwitchKept_ == kept) return;
  proxySwitchKept_ = kept;
  notify(ProxiesChanged::Topic::proxySwitch);
}

void ProxiesStore::forgetSoon(const std::string& phoneId) {
  // Has no cancellation token, so a session's end does not stop the removal of the stored copy.
  scope_.spawn("proxies", "forget remembered proxy", forgetProxy(phoneId), CancellationToken::none());
}

Task<std::optional<DeviceProxy>> ProxiesStore::loadProxy(std::string phoneId) {
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiProxy> proxy = co_await service_.deviceProxy(std::move(phoneId));
  if (!proxy) co_return std::nullopt;
  // An answer that reports the enabled state shows that the service has the switch. One that does
  // not proves nothing, so the flag is never lowered here.
  if (alive && proxy->reportsEnabled()) setSwitchKept(true);
  co_return DeviceProxy::from(*proxy);
}

Task<ProxySaveResult> ProxiesStore::saveProxy(std::string phoneId, std::vector<std::string> bypass,
                                              api::ProxyFields proxy) {
  const AliveWatch alive = scope_.watch();
  // The phone's id is not moved away, because it is needed again below to forget the remembered
  // proxy.
  Task<api::ApiProxyResult> setting = service_.setDeviceProxy(phoneId, std::move(proxy), std::move(bypass));
  api::ApiProxyResult answer = co_await std::move(setting);
  if (!alive) co_return resultOf(answer, false);
  // Read once the change landed, so the saved list never shows the phone's earlier proxy as in use.
  proxyUsersChanged();
  // Reached only after the service took the proxy: a refusal throws earlier and the remembered one
  // stays available.
  forgetSoon(phoneId);
  co_return resultOf(answer, false);
}

Task<ProxySaveResult> ProxiesStore::useSavedProxy(std::string phoneId, std::string savedProxyId,
                                                  std::vector<std::string> bypass) {
  const AliveWatch alive = scope_.watch();
  api::ApiProxyResult answer =
      co_await service_.useSavedProxy(phoneId, std::move(bypass), std::move(savedProxyId));
  if (!alive) co_return resultOf(answer, false);
  proxyUsersChanged();
  // As in saveProxy, the phone now has a proxy on the service, so the one remembered here is
  // dropped.
  forgetSoon(phoneId);
  co_return resultOf(answer, false);
}

Task<ProxySaveResult> ProxiesStore::setProxyEnabled(std::string phoneId, bool on) {
  const AliveWatch alive = scope_.watch();
  std::optional<api::ApiProxyResult> answer;
  try {
    answer = co_await service_.setDeviceProxyEnabled(std::move(phoneId), on);
  } catch (const api::ApiException& error) {
    // Only a missing route or a 405 says that the service has no switch. Other errors, such as a
    // failed connection, leave the flag as it was; all of them reach the caller.
    if (alive && switchRefused(error)) setSwitchKept(false);
    throw;
  }
  if (alive) setSwitchKept(true);
  co_return resultOf(*answer, true);
}

Task<ProxySaveResult> ProxiesStore::clearProxy(std::string phoneId) {
  const AliveWatch alive = scope_.watch();
  api::ApiProxyResult answer = co_await service_.clearDeviceProxy(std::move(phoneId));
  if (alive) proxyUsersChanged();
  ProxySaveResult result = resultOf(answer, true);
  // Whatever proxy the answer carries, the phone has none after clearing. The remembered proxy is
  // not touched here, unlike in saveProxy.
  result.proxy.reset();
  co_return result;
}

// ---- Remembered proxies --------------------------------------------------------------------------------------------

Task<void> ProxiesStore::rememberProxy(std::string phoneId, models::RememberedProxy proxy) {
  // The text is made first, because the next line moves the proxy into the map.
  std::string text = proxy.toJson().dump();
  rememberedProxies_[phoneId] = std::move(proxy);
  // The map is updated and announced before the disk write, so rememberedProxy returns the new
  // value at once. If the write fails, the caller gets the error and the map keeps the value.
  notify(ProxiesChanged::Topic::remembered);
  co_await localStore_.write(api::LocalStore::rememberedProxyKey(phoneId), std::move(text));
}

Task<std::optional<models::RememberedProxy>> ProxiesStore::rememberedProxy(std::string phoneId) {
  // The map has three states: no entry means the disk was not read yet, an empty entry means
  // nothing is remembered, and a filled one is the proxy. An empty entry is returned too, without
  // a read.
  if (auto cached = rememberedProxies_.find(phoneId); cached != rememberedProxies_.end()) co_return cached->second;
  const AliveWatch alive = scope_.watch();
  std::optional<std::string> text = co_await localStore_.read(api::LocalStore::rememberedProxyKey(phoneId));
  if (!alive) co_return std::nullopt;
  // Remembered or forgotten while this read ran: that is newer than the disk.
  if (auto cached = rememberedProxies_.find(phoneId); cached != rememberedProxies_.end()) co_return cached->second;
  std::optional<models::RememberedProxy> remembered;
  if (text) {
    const nlohmann::json value = parseBoundedJson(*text);
    if (!value.is_discarded()) remembered = models::RememberedProxy::fromJson(value);
  }
  // The result is kept even when it is empty, so missing or unreadable text is not read again on
  // the next call.
  rememberedProxies_[phoneId] = remembered;
  co_return remembered;
}

Task<void> ProxiesStore::forgetProxy(std::string phoneId) {
  // An empty entry is stored instead of erasing the key. Without it, a read already under way
  // would find no entry and bring the forgotten proxy back, and a later call could read the disk
  // before the removal is done.
  rememberedProxies_[phoneId] = std::nullopt;
  notify(ProxiesChanged::Topic::remembered);
  co_await localStore_.remove(api::LocalStore::rememberedProxyKey(phoneId));
}

}  // namespace zelvo
