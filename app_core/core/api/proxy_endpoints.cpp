// A phone's proxy and the account's saved proxies.
#include <utility>

#include "core/api/api_core.h"
#include "core/api/clients/proxies_client.h"
#include "core/api/endpoint_helpers.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using endpoint::withBody;

std::string proxyPath(const std::string& phoneId) { return "/v1/devices/" + pathSegment(phoneId) + "/proxy"; }

std::string savedProxyPath(const std::string& savedProxyId) { return "/v1/proxies/" + pathSegment(savedProxyId); }

// Name, scheme, host and port, then the user name and the password only when given.
OrderedJson savedProxyBody(const std::string& name, const ProxyFields& proxy) {
  // The first four fields are always sent. Leaving out an absent user name differs from
  // `setDeviceProxy`, which sends null for it.
  OrderedJson body{{"name", name}, {"scheme", proxy.scheme}, {"host", proxy.host}, {"port", proxy.port}};
  if (proxy.username) body["username"] = *proxy.username;
  if (proxy.password) body["password"] = *proxy.password;
  return body;
}

}  // namespace

// ---- A phone's proxy -----------------------------------------------------------------------------------------------

Task<std::optional<ApiProxy>> ProxiesClient::deviceProxy(std::string phoneId) {
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", proxyPath(phoneId), options));
  co_return answer.readView<ApiProxy>("proxy");
}

Task<ApiProxyResult> ProxiesClient::setDeviceProxy(std::string phoneId, ProxyFields proxy,
                                                   std::vector<std::string> bypass) {
  OrderedJson body{{"scheme", proxy.scheme}, {"host", proxy.host}, {"port", proxy.port}};
  // The user name is always mentioned, as null when there is none, whereas an absent password is
  // left out of the body. The two cases are therefore distinct on the wire: an explicit "no user
  // name" against a password that is not spoken of.
  body["username"] = proxy.username ? OrderedJson(*proxy.username) : OrderedJson(nullptr);
  if (proxy.password) body["password"] = *proxy.password;
  body["bypass"] = bypass;
  RequestOptions options = withBody(std::move(body));
  co_return ApiProxyResult(co_await core_.request("PUT", proxyPath(phoneId), options));
}

// Uses the same route and method as `setDeviceProxy`; the body names a saved proxy by id in place
// of scheme, host, port and login.
Task<ApiProxyResult> ProxiesClient::useSavedProxy(std::string phoneId, std::vector<std::string> bypass,
                                                  std::string savedProxyId) {
  RequestOptions options = withBody({{"proxy_id", savedProxyId}, {"bypass", bypass}});
  co_return ApiProxyResult(co_await core_.request("PUT", proxyPath(phoneId), options));
}

Task<ApiProxyResult> ProxiesClient::setDeviceProxyEnabled(std::string phoneId, bool enabled) {
  // Sends the switch alone, so turning a proxy on or off does not require the caller to know its
  // address or password.
  RequestOptions options = withBody({{"enabled", enabled}});
  co_return ApiProxyResult(co_await core_.request("PATCH", proxyPath(phoneId), options));
}

// Tries DELETE first and falls back to PUT when the service does not offer that route. The
// fallback stands after the handler because C++ does not allow co_await inside a catch block; the
// handler only decides whether to go on.
Task<ApiProxyResult> ProxiesClient::clearDeviceProxy(std::string phoneId) {
  RequestOptions options;
  try {
    co_return ApiProxyResult(co_await core_.request("DELETE", proxyPath(phoneId), options));
  } catch (const ApiException& error) {
    // Status 405 means the path exists but does not take DELETE, so it counts like a missing
    // route. Any other failure, such as a 500, is rethrown and no PUT follows.
    if (!error.isRouteMissing() && error.status() != 405) throw;
  }
  // A service without the DELETE route clears a proxy by setting an empty one.
  RequestOptions empty =
      withBody({{"scheme", ""}, {"host", ""}, {"port", 0}, {"bypass", OrderedJson::array()}});
  co_return ApiProxyResult(co_await core_.request("PUT", proxyPath(phoneId), empty));
}

// ---- Saved proxies -------------------------------------------------------------------------------------------------

Task<std::vector<ApiSavedProxy>> ProxiesClient::savedProxies() {
  RequestOptions options;
  JsonReader answer(co_await core_.request("GET", "/v1/proxies", options));
  co_return answer.readViewsOnly<ApiSavedProxy>("items");
}

Task<ApiSavedProxy> ProxiesClient::createSavedProxy(std::string name, ProxyFields proxy) {
  RequestOptions options = withBody(savedProxyBody(name, proxy));
  co_return ApiSavedProxy(endpoint::wrapped(co_await core_.request("POST", "/v1/proxies", options), "proxy"));
}

Task<std::pair<ApiSavedProxy, std::vector<ApiProxyDeviceApply>>> ProxiesClient::updateSavedProxy(
    std::string savedProxyId, std::string name, ProxyFields proxy) {
  RequestOptions options = withBody(savedProxyBody(name, proxy));
  // The answer is shared because it is read twice: for the saved proxy under "proxy" and for the
  // list of results per phone.
  JsonRef answer = shareJson(co_await core_.request("PATCH", savedProxyPath(savedProxyId), options));
  JsonRef saved = JsonReader(answer).readObjectIfAny("proxy");
  // Without a "proxy" object the view is built over an empty one, so the results for the phones
  // still reach the caller.
  co_return std::pair(ApiSavedProxy(saved ? saved : shareJson(Json::object())), ApiProxyDeviceApply::listOf(answer));
}

Task<std::vector<ApiProxyDeviceApply>> ProxiesClient::deleteSavedProxy(std::string savedProxyId, bool detach) {
  RequestOptions options;
  // The query is added only when detaching is wanted; false is expressed by leaving it out, not by
  // sending "false".
  if (detach) options.query["detach"] = "true";
  co_return ApiProxyDeviceApply::listOf(
      shareJson(co_await core_.request("DELETE", savedProxyPath(savedProxyId), options)));
}

Task<ApiProxyImport> ProxiesClient::importSavedProxies(Json proxies) {
  // The entries go out as given under "proxies", with no check here; the outcome is whatever the
  // answer reports.
  RequestOptions options = withBody({{"proxies", OrderedJson(proxies)}});
  co_return ApiProxyImport(co_await core_.request("POST", "/v1/proxies/import", options));
}

}  // namespace zelvo::api
