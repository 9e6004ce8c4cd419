/*
 * Reads proxy addresses typed or pasted by the user, either as a URL-like address or as
 * host:port:user:password. `readLine` tries the four-part form first and then `readAddress`, and
 * insists on a port. `parseProxyInput` calls `readAddress` directly, so there the port may be
 * missing. `parseProxyList` runs `readLine` on each line and sorts the results into parts and
 * failures with a reason. The port range is checked by the list and by `proxyAddressProblem`, not
 * by the two single-address parsers.
 */
#include "core/models/proxy_address.h"

#include <glib.h>

#include <memory>

#include "core/util/ascii_text.h"
#include "core/util/integer_text.h"

namespace zelvo::models {
namespace {

constexpr std::int64_t kLowestPort = 1;
constexpr std::int64_t kHighestPort = 65535;

// Why an address could not be read; the list names the reason on the line.
enum class Unreadable { noAddress, badEscape };

struct Reading {
  std::optional<ProxyParts> parts;
  // Has a meaning only while `parts` is empty; a default Reading thus stands for "no address".
  Unreadable why = Unreadable::noAddress;
};

// Percent-decoded text; none for a bad escape, an escaped NUL, or bytes that are not UTF-8 (they could not travel
// in a JSON request later).
std::optional<std::string> percentDecoded(std::string_view text) {
  std::unique_ptr<char, decltype(&g_free)> decoded(
      g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr), &g_free);
  if (!decoded || !g_utf8_validate(decoded.get(), -1, nullptr)) return std::nullopt;
  return std::string(decoded.get());
}

// Without the mark `find` gives npos, and `substr` then returns the whole text.
std::string_view cutAtFirst(std::string_view text, char mark) { return text.substr(0, text.find(mark)); }

Reading readAddress(std::string_view text) {
  text = asciiTrim(text);
  if (text.empty()) return {};

  ProxyParts parts;
  if (std::size_t schemeEnd = text.find("://"); schemeEnd != std::string_view::npos && schemeEnd >= 1) {
    parts.scheme = asciiLower(text.substr(0, schemeEnd));
    text.remove_prefix(schemeEnd + 3);
  }
  // Cuts off path, query and fragment before the '@' is looked for, so "u:p@h:8080/x" leaves
  // "u:p@h:8080". These three marks must be percent-escaped inside a user name or password.
  text = cutAtFirst(cutAtFirst(cutAtFirst(text, '/'), '?'), '#');

  // The last '@' ends the user info and the first colon splits it, so a password may hold both
  // unescaped: "u:p@s:s@h:80" gives the password "p@s:s".
  if (std::size_t at = text.rfind('@'); at != std::string_view::npos) {
    std::string_view userInfo = text.substr(0, at);
    text.remove_prefix(at + 1);
    std::size_t colon = userInfo.find(':');
    std::optional<std::string> user = percentDecoded(userInfo.substr(0, colon));
    if (!user) return {std::nullopt, Unreadable::badEscape};
    if (colon == std::string_view::npos) {
      // "@h:80" leaves the user name unset, whereas ":p@h:80" has a colon and sets it to an empty
      // text.
      if (!user->empty()) parts.username = std::move(user);
    } else {
      parts.password = percentDecoded(userInfo.substr(colon + 1));
      if (!parts.password) return {std::nullopt, Unreadable::badEscape};
      parts.username = std::move(user);
    }
  }

  std::string_view host = text;
  // A bracketed IPv6 host has colons of its own, so the port is sought only after the ']'.
  // "[::1]:1080" gives host "[::1]", brackets kept, and port 1080.
  if (!text.empty() && text.front() == '[') {
    if (std::size_t close = text.find(']'); close != std::string_view::npos) {
      host = text.substr(0, close + 1);
      std::string_view rest = text.substr(close + 1);
      if (!rest.empty() && rest.front() == ':') parts.port = parseIntegerText(rest.substr(1));
    }
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    // The text is split only if a number follows the last colon; otherwise the colon stays in the
    // host and no port is set.
    if (std::optional<std::int64_t> port = parseIntegerText(text.substr(colon + 1))) {
      parts.port = port;
      host = text.substr(0, colon);
    }
  }
  host = asciiTrim(host);
  if (host.empty()) return {};
  parts.host = std::string(host);
  return {std::move(parts)};
}

// host:port:user:password, the user name and password exactly as written.
std::optional<ProxyParts> readFourParts(std::string_view line) {
  // Any of these marks belongs to the address form, which is left to `readAddress`.
  if (line.find('@') != std::string_view::npos || line.find("://") != std::string_view::npos ||
      line.find('[') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> pieces;
  // Empty pieces are kept, so "h:80::" still has four, with an empty user name and password. After
  // the last colon the count exceeds what is left, and `substr` stops at the end.
  for (std::size_t start = 0;;) {
    std::size_t colon = line.find(':', start);
    pieces.push_back(line.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (pieces.size() != 4) return std::nullopt;
  std::optional<std::int64_t> port = parseIntegerText(pieces[1]);
  std::string_view host = asciiTrim(pieces[0]);
  if (!port || host.empty()) return std::nullopt;
  return ProxyParts{std::nullopt, std::string(host), port, std::string(pieces[2]), std::string(pieces[3])};
}

Reading readLine(std::string_view text) {
  std::string_view line = asciiTrim(text);
  if (line.empty()) return {};
  // Must come before the address form, which would take the last number of "h:1080:u:99" as the
  // port.
  if (std::optional<ProxyParts> parts = readFourParts(line)) return {std::move(parts)};
  Reading reading = readAddress(line);
  // Dropping the parts leaves `why` at `noAddress`, so the list reports a missing port as "no host
  // and port".
  if (reading.parts && !reading.parts->port) reading.parts.reset();
  return reading;
}

}  // namespace

std::optional<ProxyParts> parseProxyInput(std::string_view text) { return readAddress(text).parts; }

std::optional<ProxyParts> parseProxyLine(std::string_view text) { return readLine(text).parts; }

ProxyList parseProxyList(std::string_view text) {
  ProxyList list;
  std::size_t number = 0;
  // `number` also advances on blank and '#' lines, so a reported line number matches the pasted
  // text.
  for (std::size_t start = 0; start <= text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    std::string_view line = asciiTrim(text.substr(start, end - start));
    // One past the size ends the loop after the last line, since a start equal to the size still
    // runs once for an empty one.
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (line.empty() || line.front() == '#') continue;

    // Parts returned here always have a port, which the range check below relies on when it
    // dereferences it.
    Reading reading = readLine(line);
    std::string reason;
    if (!reading.parts) {
      reason = reading.why == Unreadable::badEscape ? "bad percent escape in the user name or password"
                                                    : "no host and port";
    } else if (asciiTrim(reading.parts->host).empty()) {
      reason = "no host";
    } else if (std::int64_t port = *reading.parts->port; port < kLowestPort || port > kHighestPort) {
      reason = "port " + std::to_string(port) + " is not between 1 and 65535";
    } else {
      list.parts.push_back(std::move(*reading.parts));
      continue;
    }
    list.failures.push_back({number + 1, std::string(line), std::move(reason)});
  }
  return list;
}

std::optional<ProxyAddressProblem> proxyAddressProblem(std::string_view host, std::optional<std::int64_t> port) {
  // The host is checked first, so when both are wrong only the host is reported.
  if (asciiTrim(host).empty()) return ProxyAddressProblem{ProxyAddressField::host, "Enter the proxy host."};
  if (!port || *port < kLowestPort || *port > kHighestPort) {
    return ProxyAddressProblem{ProxyAddressField::port, "Enter the proxy port, between 1 and 65535."};
  }
  return std::nullopt;
}

}  // namespace zelvo::models
