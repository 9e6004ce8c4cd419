#include "core/api/dto/stream_session_views.h"

#include <glib.h>

#include <memory>

#include "core/api/api_config.h"
#include "core/util/ascii_text.h"

namespace zelvo::api {
namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

// Components stay percent-encoded, so writing the address back changes nothing but the host.
UriPtr parse(std::string_view text) {
  const std::string address(text);
  return UriPtr(g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr), &g_uri_unref);
}

std::string hostOf(const UriPtr& uri) {
  const char* host = g_uri_get_host(uri.get());
  return host ? asciiLower(host) : std::string();
}

}  // namespace

std::string ApiStreamSession::gatewayUrl() const { return rewriteLoopback(advertisedGatewayUrl(), ApiConfig::baseUrl()); }

bool ApiStreamSession::_isLoopback(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

std::string ApiStreamSession::rewriteLoopback(std::string_view url, std::string_view base) {
  const UriPtr gateway = parse(url);
  if (!gateway || !_isLoopback(hostOf(gateway))) return std::string(url);
  const UriPtr api = parse(base);
  if (!api) return std::string(url);
  const std::string apiHost = hostOf(api);
  if (apiHost.empty() || _isLoopback(apiHost)) return std::string(url);

  const char* apiHostAsGiven = g_uri_get_host(api.get());
  const UriPtr rewritten(
      g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(gateway.get()), g_uri_get_userinfo(gateway.get()),
                  apiHostAsGiven, g_uri_get_port(gateway.get()), g_uri_get_path(gateway.get()),
                  g_uri_get_query(gateway.get()), g_uri_get_fragment(gateway.get())),
      &g_uri_unref);
  const std::unique_ptr<char, decltype(&g_free)> text(g_uri_to_string(rewritten.get()), &g_free);
  return text ? std::string(text.get()) : std::string(url);
}

}  // namespace zelvo::api
