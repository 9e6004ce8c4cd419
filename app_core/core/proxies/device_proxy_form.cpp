/*
 * Turns a phone's proxy record into what its proxy page shows, and the bypass field's text into a
 * list and back. The status line and the form fill both start from the proxy the phone has now.
 * The remembered proxy is looked at only when the phone has none.
 */
#include "core/proxies/device_proxy_form.h"

#include "core/proxies/proxy_form.h"
#include "core/util/trim.h"

namespace zelvo::proxies {

std::vector<std::string> bypassList(std::string_view text) {
  std::vector<std::string> list;
  while (true) {
    // With no comma left, npos makes substr take all the rest, so the last piece is handled before
    // the loop ends. "a, ,b" gives "a" and "b".
    const std::size_t comma = text.find(',');
    const std::string_view piece = trimWhitespace(text.substr(0, comma));
    if (!piece.empty()) list.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return list;
}

std::string bypassText(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& entry : list) text += (text.empty() ? "" : ", ") + entry;
  return text;
}

ProxyStatusLine proxyStatusLine(const std::optional<models::DeviceProxy>& proxy) {
  if (!proxy) return {.label = "Direct connection"};
  const bool saved = proxy->proxyId.has_value();
  // Only a saved proxy can show its name; an unnamed one, or an address of the phone's own, shows
  // label() instead.
  ProxyStatusLine line{.label = saved && !proxy->name.empty() ? proxy->name : proxy->label()};
  if (!proxy->enabled) {
    line.trailing = "Off";
    return line;
  }
  line.accent = true;
  if (saved) {
    line.trailing = "Saved proxy";
  } else if (proxy->hasPassword) {
    line.trailing = "Signed in";
  }
  return line;
}

std::optional<DeviceProxyFill> deviceProxyFill(const std::optional<models::DeviceProxy>& proxy,
                                               const std::optional<models::RememberedProxy>& restore) {
  DeviceProxyFill fill;
  if (proxy) {
    fill.bypass = bypassText(proxy->bypass);
    if (proxy->proxyId) return fill;
    fill.server = true;
    fill.scheme = formScheme(proxy->scheme);
    fill.host = proxy->host;
    fill.port = portFieldText(proxy->port);
    fill.username = proxy->username;
    fill.passwordStored = proxy->hasPassword;
    return fill;
  }
  if (!restore || restore->proxyId || restore->host.empty()) return std::nullopt;
  fill.server = true;
  fill.scheme = formScheme(restore->scheme);
  fill.host = restore->host;
  fill.port = portFieldText(restore->port);
  fill.username = restore->username;
  fill.bypass = bypassText(restore->bypass);
  // A password of the phone's own proxy counts as stored; a remembered one has to be asked for
  // again.
  fill.passwordNeeded = restore->hasPassword;
  return fill;
}

}  // namespace zelvo::proxies
