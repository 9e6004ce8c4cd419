/*
 * Builds the addresses for dialling a gateway and masks tickets in texts that may quote them.
 * gatewayConnectUrl extends the result of gatewayConnectAddress with its query, while gatewayKey
 * and gatewaySocketBase work on a parsed WebAddress and give none for what they cannot use. No
 * state is shared, but scrubTicket and gatewayConnectUrl must use the same escaping, or the
 * encoded ticket would not be found again.
 */
#include "core/api/gateway_address.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/platform/web_address.h"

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

// The search resumes behind the inserted text, so a replacement is not itself searched. `what`
// must not be empty: it would match at every step and the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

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
  // Ticket "a+b" with resume gives "?ticket=a%2Bb&resume=1", resume alone "?resume=1". `base` must
  // not bring a query of its own.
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
  // This pass also catches tickets other than the given one: "ticket=old&resume=1" becomes
  // "ticket=***&resume=1". A value masked above is just replaced by the same mask.
  for (std::size_t at = out.find(kName); at != std::string::npos; at = out.find(kName, at + kName.size())) {
    std::size_t start = at + kName.size();
    std::size_t stop = start;
    while (stop < out.size() && !endsTicketValue(out[stop])) ++stop;
    out.replace(start, stop - start, kMask);
  }
  return out;
}

std::optional<std::string> gatewayKey(std::string_view address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed || parsed->effectivePort() < 0) return std::nullopt;
  return parsed->hostAndPort();
}

std::optional<std::string> gatewaySocketBase(std::string_view address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed || !(parsed->isWeb() || parsed->isSocket())) return std::nullopt;
  return parsed->withScheme(parsed->isSecure() ? "wss" : "ws").withPath(parsed->path()).text();
}

}  // namespace zelvo::api
