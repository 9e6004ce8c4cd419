#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::proxies {

// The two protocols a proxy form offers.
inline constexpr std::string_view kSocks5 = "socks5";
inline constexpr std::string_view kHttp = "http";

bool isFormScheme(std::string_view scheme);
// A scheme read from the service or this computer as the form shows it: anything but the two becomes "socks5".
std::string formScheme(std::string_view scheme);

// The port field's text as a port: the trimmed text read as a whole number, else none.
std::optional<std::int64_t> portOfText(std::string_view text);
// A stored port as the field shows it: 0 leaves the field empty.
std::string portFieldText(std::int64_t port);

// Which pasted forms the host field splits. The saved-proxy editor takes the four-part form
// (host:port:user:password) as well; a phone's own page leaves that form as typed.
enum class PasteForms { addressesAndFourParts, addressesOnly };

// What a whole proxy pasted into the host field fills in. `scheme` is set only for "socks5" and "http" (any other
// leaves the protocol as it was); the other parts only where the paste had them.
struct PastedProxy {
  std::string host;
  std::optional<std::string> scheme;
  std::optional<std::int64_t> port;
  std::optional<std::string> username;
  std::optional<std::string> password;

  bool operator==(const PastedProxy&) const = default;
};

// None when the host text holds nothing to split: no readable proxy, one whose host is the text itself, or (with
// `addressesOnly`) the four-part form. A user name or password with a bad percent escape reads as nothing, so the
// field keeps what was typed.
std::optional<PastedProxy> splitPastedProxy(std::string_view hostText, PasteForms forms);

}  // namespace zelvo::proxies
