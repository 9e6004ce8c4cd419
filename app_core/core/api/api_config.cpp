/*
 * Works out the two service addresses from the environment and the build defaults. Each override
 * passes through variable() and then checked(), so an empty or refused one ends up as unset;
 * resolve() fills the gaps, and origins() holds the result for baseUrl() and realtimeUrl().
 */
#include "core/api/api_config.h"

#include <cstdlib>

#include "core/platform/web_address.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

std::optional<std::string> variable(const ApiConfig::Lookup& lookup, const char* name) {
  const char* value = lookup(name);
  if (!value || !*value) return std::nullopt;
  // Copied at once, because the text behind getenv's pointer may be changed by later environment
  // calls.
  return std::string(value);
}

std::optional<std::string> checked(std::optional<std::string> url, const char* name, std::string_view secure,
                                   std::string_view plain) {
  if (url && !ApiConfig::secureOrLoopback(*url, secure, plain)) {
    debugLog("api", std::string(name) + " is ignored: it must be a " + std::string(secure) + " address, or " +
                        std::string(plain) + " to this machine");
    return std::nullopt;
  }
  return url;
}

}  // namespace

std::string ApiConfig::realtimeOf(const std::string& apiOrigin) {
  std::optional<WebAddress> origin = WebAddress::parse(_strip(apiOrigin));
  if (!origin || !origin->isWeb()) return ZELVO_DEFAULT_REALTIME_URL;
  return origin->withScheme(origin->isSecure() ? "wss" : "ws").withPath(origin->path() + "/v1").text();
}

namespace {

const ApiConfig::Origins& origins() {
  // A function-local static is initialised once, even with several threads, so later changes to
  // the environment have no effect.
  static const ApiConfig::Origins resolved = ApiConfig::resolve([](const char* name) { return std::getenv(name); });
  return resolved;
}

}  // namespace

bool ApiConfig::onThisMachine(const std::string& url) {
  std::optional<WebAddress> address = WebAddress::parse(url);
  return address && address->isThisMachine();
}

bool ApiConfig::secureOrLoopback(const std::string& url, std::string_view secure, std::string_view plain) {
  std::optional<WebAddress> address = WebAddress::parse(url);
  if (!address) return false;
  return address->scheme() == secure || (address->scheme() == plain && address->isSecureOrThisMachine());
}

std::optional<std::string> ApiConfig::overrideFrom(const Lookup& lookup, const char* name, std::string_view secure,
                                                   std::string_view plain) {
  return checked(variable(lookup, name), name, secure, plain);
}

ApiConfig::Origins ApiConfig::resolve(const Lookup& lookup) {
  std::optional<std::string> api = overrideFrom(lookup, "ZELVO_API_ORIGIN", "https", "http");
  std::optional<std::string> realtime = overrideFrom(lookup, "ZELVO_REALTIME_URL", "wss", "ws");
  // A refused realtime override arrives here as none, so it too follows an overridden API origin.
  if (!realtime) realtime = api ? realtimeOf(*api) : std::string(ZELVO_DEFAULT_REALTIME_URL);
  return {api.value_or(ZELVO_DEFAULT_API_ORIGIN), std::move(*realtime)};
}

std::string ApiConfig::baseUrl() { return _strip(origins().apiOrigin); }

std::string ApiConfig::realtimeUrl() { return _strip(origins().realtimeUrl); }

std::string ApiConfig::_strip(std::string_view url) {
  if (url.ends_with('/')) url.remove_suffix(1);
  return std::string(url);
}

}  // namespace zelvo::api
