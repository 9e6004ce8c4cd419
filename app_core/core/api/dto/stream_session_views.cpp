/*
 * Makes a gateway address advertised as loopback reachable from another machine by borrowing the
 * host of the API address.
 */
#include "core/api/dto/stream_session_views.h"

#include "core/platform/web_address.h"

namespace zelvo::api {

std::string ApiStreamSession::gatewayUrl(std::string_view base) const {
  return rewriteLoopback(advertisedGatewayUrl(), base);
}

std::string ApiStreamSession::rewriteLoopback(std::string_view url, std::string_view base) {
  const std::optional<WebAddress> gateway = WebAddress::parse(url);
  if (!gateway || !gateway->isNamedLoopback()) return std::string(url);
  const std::optional<WebAddress> api = WebAddress::parse(base);
  // A loopback base offers no better host, so the advertised address stays as it is.
  if (!api || api->isNamedLoopback()) return std::string(url);
  return gateway->withHost(api->hostAsWritten()).text();
}

}  // namespace zelvo::api
