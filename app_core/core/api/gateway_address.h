#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::api {

// The gateway's socket address for a stream session's gateway address: an origin with an optional path prefix.
// One trailing "/" is dropped and "/v1/connect" is added unless the address already ends with it, so a session
// that hands out the full socket address and one that hands out only the gateway's origin dial the same path.
std::string gatewayConnectAddress(std::string_view gatewayUrl);

// The connect address: gatewayConnectAddress(base), then "?ticket=" with the ticket percent-encoded (so that "&",
// "+" or "%" in it reach the gateway as they are) and "&resume=1", each part only when given.
std::string gatewayConnectUrl(std::string_view base, std::optional<std::string_view> ticket, bool resume);

// A text (a dial error) with the ticket masked: its raw and percent-encoded forms, and every "ticket=" value up
// to the next "&", blank or quote, become "***". None when the text names neither the ticket nor "ticket=".
std::optional<std::string> scrubTicket(std::string_view text, std::string_view ticket);

// The key under which a gateway is remembered: its lower-cased host, ":" and its port (the explicit one, else 443
// for https/wss and 80 for http/ws). None when the address does not parse, has no host or another scheme.
std::optional<std::string> gatewayKey(std::string_view address);

// "wss://" (for https and wss) or "ws://" (for http and ws), the address's host and explicit port, and its path (a
// gateway behind a path prefix), without query or fragment: where a socket to the gateway is opened before its ticket
// exists. Dialled through gatewayConnectAddress, like the address itself. None for other schemes or without a host.
std::optional<std::string> gatewaySocketBase(std::string_view address);

}  // namespace zelvo::api
