#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::models {

// A proxy address read from the user's text.
struct ProxyParts {
  std::optional<std::string> scheme;  // lower-cased
  std::string host;                   // an IPv6 address keeps its brackets
  std::optional<std::int64_t> port;
  std::optional<std::string> username;
  std::optional<std::string> password;

  bool operator==(const ProxyParts&) const = default;
};

// One address as the user types or pastes it: [scheme "://"] [user [":" password] "@"] host [":" port], anything
// from the first "/", "?" or "#" on dropped; user and password percent-decoded. None when there is no host, or
// when the user information holds a bad percent escape or decodes to something that is not UTF-8.
std::optional<ProxyParts> parseProxyInput(std::string_view text);

// One line of an import list: host:port:user:password (taken as written), or an address with a port.
std::optional<ProxyParts> parseProxyLine(std::string_view text);

struct ProxyListFailure {
  std::size_t line = 0;  // counted from 1 in the text as given
  std::string text;      // the line, trimmed
  std::string reason;    // "no host and port", "no host", "port 0 is not between 1 and 65535", …

  bool operator==(const ProxyListFailure&) const = default;
};

struct ProxyList {
  std::vector<ProxyParts> parts;  // in order
  std::vector<ProxyListFailure> failures;
};

// A whole import list: line feeds with or without a carriage return; blank lines and lines starting with "#" are
// skipped but counted.
ProxyList parseProxyList(std::string_view text);

enum class ProxyAddressField { host, port };

struct ProxyAddressProblem {
  ProxyAddressField field;
  std::string message;  // shown under the field

  bool operator==(const ProxyAddressProblem&) const = default;
};

// None when the host is not blank and the port is between 1 and 65535; a blank host is named first.
std::optional<ProxyAddressProblem> proxyAddressProblem(std::string_view host, std::optional<std::int64_t> port);

}  // namespace zelvo::models
