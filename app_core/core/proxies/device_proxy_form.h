#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/proxy_records.h"

namespace zelvo::proxies {

// The bypass text as the service takes it: split at every ",", each piece trimmed, empty pieces dropped.
std::vector<std::string> bypassList(std::string_view text);
// A list as the bypass field shows it.
std::string bypassText(const std::vector<std::string>& list);

// The status card of a phone's proxy page.
struct ProxyStatusLine {
  std::string label;
  std::optional<std::string> trailing;
  bool accent = false;  // else muted

  bool operator==(const ProxyStatusLine&) const = default;
};
ProxyStatusLine proxyStatusLine(const std::optional<models::DeviceProxy>& proxy);

// What a phone's proxy page fills its form with once the phone's proxy is read; none fills nothing. A saved proxy
// fills only the bypass (`server` false); with no proxy, a remembered address of its own (not a saved-proxy
// reference) fills everything but the password, which must be typed again.
struct DeviceProxyFill {
  bool server = false;  // the protocol, address and sign-in fields are filled too
  std::string scheme = "socks5";
  std::string host;
  std::string port;
  std::string username;
  std::string bypass;
  bool passwordStored = false;
  bool passwordNeeded = false;

  bool operator==(const DeviceProxyFill&) const = default;
};
std::optional<DeviceProxyFill> deviceProxyFill(const std::optional<models::DeviceProxy>& proxy,
                                               const std::optional<models::RememberedProxy>& restore);

}  // namespace zelvo::proxies
