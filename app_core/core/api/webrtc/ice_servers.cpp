#include "core/api/webrtc/ice_servers.h"

#include <glib.h>

#include <string_view>

namespace zelvo::api {
namespace {

std::string escaped(const std::string& text) {
  gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

std::vector<std::string> urlsOf(const nlohmann::json& server) {
  std::vector<std::string> urls;
  for (const char* key : {"urls", "url"}) {
    const auto found = server.find(key);
    if (found == server.end()) continue;
    if (found->is_string()) urls.push_back(found->get<std::string>());
    if (found->is_array()) {
      for (const auto& url : *found) {
        if (url.is_string()) urls.push_back(url.get<std::string>());
      }
    }
  }
  return urls;
}

std::optional<std::string> textOf(const nlohmann::json& server, const char* key) {
  const auto found = server.find(key);
  if (found == server.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return {};
  return found->get<std::string>();
}

}  // namespace

IceServerUris IceServerUris::from(const nlohmann::json& servers) {
  IceServerUris uris;
  if (!servers.is_array()) return uris;
  for (const auto& server : servers) {
    if (!server.is_object()) continue;
    for (const std::string& url : urlsOf(server)) {
      const auto colon = url.find(':');
      if (colon == std::string::npos || colon + 1 == url.size()) continue;
      const std::string scheme = url.substr(0, colon);
      std::string_view rest = std::string_view(url).substr(colon + 1);
      while (rest.starts_with('/')) rest.remove_prefix(1);
      if (rest.empty()) continue;
      if (scheme == "stun") {
        if (!uris.stun) uris.stun = "stun://" + std::string(rest);
      } else if (scheme == "turn" || scheme == "turns") {
        const auto username = textOf(server, "username");
        const auto credential = textOf(server, "credential");
        if (!username || !credential) continue;
        uris.turn.push_back(scheme + "://" + escaped(*username) + ":" + escaped(*credential) + "@" + std::string(rest));
      }
    }
  }
  return uris;
}

}  // namespace zelvo::api
