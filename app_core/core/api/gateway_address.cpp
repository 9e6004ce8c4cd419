#include "core/api/gateway_address.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zelvo::api {
namespace {

constexpr std::string_view kConnectPath = "/v1/connect";

constexpr std::string_view kMask = "***";

std::string escaped(std::string_view text) {
  std::string raw(text);
  std::unique_ptr<char, decltype(&g_free)> out(g_uri_escape_string(raw.c_str(), nullptr, FALSE), &g_free);
  return out.get();
}

bool endsTicketValue(char c) { return c == '&' || c == '\'' || c == '"' || g_ascii_isspace(c); }

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

std::string gatewayConnectAddress(std::string_view gatewayUrl) {
  std::string address(gatewayUrl);
  if (!address.empty() && address.back() == '/') address.pop_back();
  if (!address.ends_with(kConnectPath)) address += kConnectPath;
  return address;
}

std::string gatewayConnectUrl(std::string_view base, std::optional<std::string_view> ticket, bool resume) {
  std::string url = gatewayConnectAddress(base);
  std::vector<std::string> parts;
  if (ticket) parts.push_back("ticket=" + escaped(*ticket));
  if (resume) parts.emplace_back("resume=1");
  for (std::size_t i = 0; i < parts.size(); ++i) url += (i == 0 ? "?" : "&") + parts[i];
  return url;
}

std::optional<std::string> scrubTicket(std::string_view text, std::string_view ticket) {
  std::vector<std::string> forms;
  if (!ticket.empty()) {
    forms.emplace_back(ticket);
    std::string encoded = escaped(ticket);
    if (encoded != ticket) forms.push_back(std::move(encoded));
  }
  std::string out(text);
  bool named = out.find("ticket=") != std::string::npos;
  for (const auto& form : forms) named = named || out.find(form) != std::string::npos;
  if (!named) return std::nullopt;
  // The longest form first, so that a raw ticket inside its own encoded form cannot leave a remainder.
  std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& form : forms) replaceAll(out, form, kMask);
  constexpr std::string_view kName = "ticket=";
  for (std::size_t at = out.find(kName); at != std::string::npos; at = out.find(kName, at + kName.size())) {
    std::size_t start = at + kName.size();
    std::size_t stop = start;
    while (stop < out.size() && !endsTicketValue(out[stop])) ++stop;
    out.replace(start, stop - start, kMask);
  }
  return out;
}

std::optional<std::string> gatewayKey(std::string_view address) {
  std::string text(address);
  std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!scheme || !host || !*host) return std::nullopt;
  std::string lowerScheme(scheme);
  for (char& c : lowerScheme) c = g_ascii_tolower(c);
  int defaultPort = 0;
  if (lowerScheme == "https" || lowerScheme == "wss") defaultPort = 443;
  if (lowerScheme == "http" || lowerScheme == "ws") defaultPort = 80;
  if (defaultPort == 0) return std::nullopt;
  int port = g_uri_get_port(uri.get());
  std::unique_ptr<char, decltype(&g_free)> lowered(g_ascii_strdown(host, -1), &g_free);
  return std::string(lowered.get()) + ":" + std::to_string(port > 0 ? port : defaultPort);
}

std::optional<std::string> gatewaySocketBase(std::string_view address) {
  std::string text(address);
  std::unique_ptr<GUri, UriDeleter> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!scheme || !host || !*host) return std::nullopt;
  const char* socketScheme = nullptr;
  if (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "wss") == 0) socketScheme = "wss";
  if (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "ws") == 0) socketScheme = "ws";
  if (!socketScheme) return std::nullopt;
  std::unique_ptr<char, decltype(&g_free)> joined(
      g_uri_join(G_URI_FLAGS_NONE, socketScheme, nullptr, host, g_uri_get_port(uri.get()), g_uri_get_path(uri.get()),
                 nullptr, nullptr),
      &g_free);
  return std::string(joined.get());
}

}  // namespace zelvo::api
