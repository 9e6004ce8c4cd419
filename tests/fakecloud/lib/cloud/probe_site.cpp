#include "cloud/probe_site.h"

#include <glib.h>

#include <stdexcept>

#include "cloud/fake_cloud.h"

namespace zelvo::fakecloud {

namespace {

// The double's listening port that is not the API's; 0 before `listenForProbes`.
int probePortOf(const FakeCloud& cloud) {
  int found = 0;
  GSList* uris = soup_server_get_uris(cloud.server());
  for (GSList* at = uris; at; at = at->next) {
    const int port = g_uri_get_port(static_cast<GUri*>(at->data));
    if (port > 0 && port != cloud.port()) found = port;
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return found;
}

std::string probePath(const std::string& code) {
  char* escaped = g_uri_escape_string(code.c_str(), nullptr, FALSE);
  std::string path = "/probe/" + std::string(escaped);
  g_free(escaped);
  return path;
}

}  // namespace

void listenForProbes(FakeCloud& cloud) {
  GError* error = nullptr;
  if (!soup_server_listen_local(cloud.server(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    const std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("fakecloud: probes cannot listen on 127.0.0.1: " + text);
  }
  // Only on the probes' own origin: a request there names its port in "host".
  cloud.route("GET", "/probe/{region}", [&cloud](const Request& request) {
    const std::string own = "127.0.0.1:" + std::to_string(probePortOf(cloud));
    return request.header("host") == own ? Answer::empty(204) : Answer::empty(404);
  });
  // A region's servers carry its stream gateway too, which is what a client's guess from the probe address (the
  // link connected ahead of a phone's first open) counts on.
  cloud.setGatewayUrl("ws://127.0.0.1:" + std::to_string(probePortOf(cloud)));
}

std::string probeOrigin(const FakeCloud& cloud) { return "http://127.0.0.1:" + std::to_string(probePortOf(cloud)); }

std::string probeAddress(const FakeCloud& cloud, std::string_view code) {
  return probeOrigin(cloud) + probePath(std::string(code));
}

void slowProbe(FakeCloud& cloud, const std::string& code, std::chrono::milliseconds delay) {
  cloud.script("GET", probePath(code), Answer::empty(204).withDelay(delay));
}

void withholdProbe(FakeCloud& cloud, const std::string& code) {
  cloud.script("GET", probePath(code), Answer::json(nlohmann::json::object()).stalledAfter(0));
}

}  // namespace zelvo::fakecloud
