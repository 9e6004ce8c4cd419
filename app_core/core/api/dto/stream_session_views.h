#pragma once

#include <string>
#include <string_view>

#include "core/api/dto/json_view.h"

namespace zelvo::api {

// A stream session for one phone: its id, the gateway to dial, the admission ticket and the ICE servers. The ticket
// is a credential: never logged, never put into an error text.
class ApiStreamSession : public JsonView {
 public:
  using JsonView::JsonView;

  std::string sessionId() const { return readRequiredText("session_id"); }
  std::string advertisedGatewayUrl() const { return readRequiredText("gateway_url"); }
  // The advertised address, its loopback host replaced by the host of `base`, the API base address of the client
  // that asked for the session.
  std::string gatewayUrl(std::string_view base) const;
  std::string ticket() const { return readRequiredText("ticket"); }
  // Each an object handed unchanged to the WebRTC library; empty when absent or null.
  TypedList<JsonRef> iceServers() const { return readTypedList<JsonRef>("ice_servers"); }

  // A gateway on "localhost", "127.0.0.1" or "::1" is reached at `base`'s host, everything else of `url` kept.
  // Unchanged when either address does not parse, or `base` has no host or is loopback itself.
  static std::string rewriteLoopback(std::string_view url, std::string_view base);
};

}  // namespace zelvo::api
