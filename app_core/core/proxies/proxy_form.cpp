/*
 * Reads what is typed or pasted into a proxy form and turns stored values back into field text.
 * splitPastedProxy leans on two parsers: the line parser, tried first only when four-part forms
 * are wanted, and the general input parser for the rest.
 */
#include "core/proxies/proxy_form.h"

#include "core/models/proxy_address.h"
#include "core/util/integer_text.h"
#include "core/util/trim.h"

namespace zelvo::proxies {
namespace {

// host:port:user:password: the only form an import line reads with a user name and no "@".
bool isFourPartProxy(std::string_view text) {
  if (text.find('@') != std::string_view::npos) return false;
  const auto parts = models::parseProxyLine(text);
  return parts && parts->username.has_value();
}

}  // namespace

// The match is exact: "SOCKS5" in capitals or an empty scheme does not count, and formScheme turns
// both into "socks5".
bool isFormScheme(std::string_view scheme) { return scheme == kSocks5 || scheme == kHttp; }

std::string formScheme(std::string_view scheme) { return std::string(isFormScheme(scheme) ? scheme : kSocks5); }

std::optional<std::int64_t> portOfText(std::string_view text) { return parseIntegerText(trimWhitespace(text)); }

std::string portFieldText(std::int64_t port) { return port == 0 ? std::string() : std::to_string(port); }

std::optional<PastedProxy> splitPastedProxy(std::string_view hostText, PasteForms forms) {
  const std::string_view text = trimWhitespace(hostText);
  std::optional<models::ProxyParts> parts;
  if (forms == PasteForms::addressesAndFourParts) {
    parts = models::parseProxyLine(text);
  } else if (isFourPartProxy(text)) {
    // This has to come before parseProxyInput, so that four-part text stays as typed whatever that
    // parser would make of it.
    return std::nullopt;
  }
  if (!parts) parts = models::parseProxyInput(text);
  if (!parts || parts->host == text) return std::nullopt;
  PastedProxy pasted{.host = parts->host, .port = parts->port, .username = parts->username, .password = parts->password};
  if (parts->scheme && isFormScheme(*parts->scheme)) pasted.scheme = parts->scheme;
  return pasted;
}

}  // namespace zelvo::proxies
