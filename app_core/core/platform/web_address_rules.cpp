// WebAddress as a value: parsing, writing back and the rules of where plain http and credentials may go.
#include <glib.h>

#include <array>
#include <charconv>
#include <memory>

#include "core/platform/web_address.h"
#include "core/util/ascii_text.h"

namespace zelvo {
namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

std::string textOr(const char* text) { return text ? std::string(text) : std::string(); }

// A blank or a control character has no place in an address; a parser that lets one through hands it on.
bool hasControlOrBlank(std::string_view text) {
  // Unsigned, so that bytes of 0x80 and up, as in UTF-8 text, are not taken for negative values
  // below 0x20.
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Four decimal numbers of 0 to 255, dot-separated, the first being 127.
bool isLoopbackIpv4(std::string_view host) {
  // `at` is the next unread character. "127.1" fails for want of a second dot after the 1;
  // "127.0.0.1.example" yields four numbers but leaves text over, so the last line refuses it.
  std::array<int, 4> parts{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      if (at >= host.size() || host[at] != '.') return false;
      ++at;
    }
    const std::size_t start = at;
    while (at < host.size() && host[at] >= '0' && host[at] <= '9') ++at;
    // The limit of three digits also keeps the number within int, so the from_chars result needs
    // no check; 999 still parses and then falls to the range test.
    if (at == start || at - start > 3) return false;
    std::from_chars(host.data() + start, host.data() + at, parts[i]);
    if (parts[i] > 255) return false;
  }
  return at == host.size() && parts[0] == 127;
}

}  // namespace

std::optional<WebAddress> WebAddress::parse(std::string_view text) {
  // Refusing control characters first also rules out an embedded NUL, at which c_str() would cut
  // the address short.
  if (text.empty() || hasControlOrBlank(text)) return std::nullopt;
  const std::string owned(text);
  const UriPtr uri(g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, nullptr), &g_uri_unref);
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri.get());
  if (!host || !*host) return std::nullopt;
  WebAddress address;
  address.scheme_ = asciiLower(textOr(g_uri_get_scheme(uri.get())));
  address.userinfo_ = textOr(g_uri_get_userinfo(uri.get()));
  address.hostAsWritten_ = host;
  address.host_ = asciiLower(host);
  address.port_ = g_uri_get_port(uri.get());
  address.path_ = textOr(g_uri_get_path(uri.get()));
  // An empty query differs from none: the flag lets text() write the "?" of "/list?" back, which
  // an empty query_ alone could not tell.
  address.hasQuery_ = g_uri_get_query(uri.get()) != nullptr;
  address.query_ = textOr(g_uri_get_query(uri.get()));
  address.hasFragment_ = g_uri_get_fragment(uri.get()) != nullptr;
  address.fragment_ = textOr(g_uri_get_fragment(uri.get()));
  return address;
}

std::optional<WebAddress> WebAddress::resolve(std::string_view reference) const {
  const std::string owned(reference);
  GError* error = nullptr;
  const std::unique_ptr<char, decltype(&g_free)> joined(
      g_uri_resolve_relative(text().c_str(), owned.c_str(), G_URI_FLAGS_ENCODED, &error), &g_free);
  if (!joined) {
    g_clear_error(&error);
    return std::nullopt;
  }
  // Parsed again so that the joined address meets the same rules as a direct one: from the path
  // "/x/y" the reference "../z" gives "/z", while an absolute "mailto:" reference gives none.
  return parse(joined.get());
}

int WebAddress::effectivePort() const {
  if (port_ > 0) return port_;
  if (scheme_ == "https" || scheme_ == "wss") return 443;
  if (scheme_ == "http" || scheme_ == "ws") return 80;
  return -1;
}

std::string WebAddress::text() const {
  // Uses the host as written, not the lower-case one. g_uri_join leaves out a port of -1 and null
  // parts, and puts the brackets round an IPv6 host.
  const std::unique_ptr<char, decltype(&g_free)> joined(
      g_uri_join(G_URI_FLAGS_ENCODED, scheme_.c_str(), userinfo_.empty() ? nullptr : userinfo_.c_str(),
                 hostAsWritten_.c_str(), port_, path_.c_str(), hasQuery_ ? query_.c_str() : nullptr,
                 hasFragment_ ? fragment_.c_str() : nullptr),
      &g_free);
  return joined ? std::string(joined.get()) : std::string();
}

// Built on the lower-case host, so two spellings of one host give the same key, as do an https
// address without a port and one with 443.
std::string WebAddress::hostAndPort() const { return host_ + ":" + std::to_string(effectivePort()); }

WebAddress WebAddress::withHost(std::string_view host) const {
  // Both forms of the host must change together: the rules below judge host_, while text() writes
  // hostAsWritten_.
  WebAddress changed = *this;
  changed.hostAsWritten_ = std::string(host);
  changed.host_ = asciiLower(host);
  return changed;
}

WebAddress WebAddress::withScheme(std::string_view scheme) const {
  // The port stays as it was: an http address without one moves from 80 to 443 under https, while
  // an explicit 8080 remains 8080.
  WebAddress changed = *this;
  changed.scheme_ = asciiLower(scheme);
  return changed;
}

WebAddress WebAddress::withPath(std::string_view path) const {
  WebAddress changed = *this;
  changed.path_ = std::string(path);
  changed.query_.clear();
  changed.fragment_.clear();
  changed.hasQuery_ = changed.hasFragment_ = false;
  return changed;
}

bool WebAddress::isSecure() const { return scheme_ == "https" || scheme_ == "wss"; }

bool WebAddress::isPlain() const { return scheme_ == "http" || scheme_ == "ws"; }

bool WebAddress::isWeb() const { return scheme_ == "https" || scheme_ == "http"; }

bool WebAddress::isSocket() const { return scheme_ == "wss" || scheme_ == "ws"; }

bool WebAddress::isNamedLoopback() const { return host_ == "localhost" || host_ == "127.0.0.1" || host_ == "::1"; }

bool WebAddress::isThisMachine() const { return host_ == "localhost" || host_ == "::1" || isLoopbackIpv4(host_); }

// A scheme that is neither secure nor plain fails even on this machine, so "ftp" to localhost is
// refused.
bool WebAddress::isSecureOrThisMachine() const { return isSecure() || (isPlain() && isThisMachine()); }

bool WebAddress::isSameOrigin(const WebAddress& other) const {
  return scheme_ == other.scheme_ && host_ == other.host_ && effectivePort() == other.effectivePort();
}

bool WebAddress::mayCarryCredentialsOf(const WebAddress& api) const {
  // Testing this address alone is enough, since the same origin gives `api` the same scheme and
  // host. Two equal http origins on a remote host still fail the last test, and a wss address
  // fails the first.
  return isWeb() && isSameOrigin(api) && isSecureOrThisMachine();
}

}  // namespace zelvo
