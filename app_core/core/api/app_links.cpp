/*
 * Turns links, from the runner or from plain text, into typed places in the app.
 * LinkAddress::parse() splits and decodes the address, target() lines up its words and match()
 * compares them with the known forms. initial() asks the runner for a first link and links()
 * streams those that arrive through onLink; both install the handler before anything else.
 * signInRequestId() takes the same path but also checks the site, the port and the user info of an
 * https link.
 */
#include "core/api/app_links.h"

#include <glib.h>

#include <array>
#include <chrono>
#include <memory>

#include "core/platform/site.h"
#include "core/util/ascii_text.h"
#include "core/util/async/with_timeout.h"

namespace zelvo::api {
namespace {

using nlohmann::json;
using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

constexpr std::chrono::milliseconds kRunnerAnswerLimit{800};

std::string text(const char* value) { return value ? value : ""; }

std::optional<std::string> decoded(std::string_view segment) {
  std::unique_ptr<char, decltype(&g_free)> plain(
      g_uri_unescape_segment(segment.data(), segment.data() + segment.size(), nullptr), g_free);
  // Null means a broken escape such as %zz, or an escaped NUL (%00); parse() then refuses the
  // whole address.
  if (!plain) return std::nullopt;
  return std::string(plain.get());
}

// Ids and codes: letters, digits, "_" and "-", optionally padded with "=". Scanned by hand: links come from
// outside, and a regular expression would recurse once per character of a long one.
bool plain(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (g_ascii_isalnum(value[i]) || value[i] == '_' || value[i] == '-')) ++i;
  if (i == 0) return false;
  while (i < value.size() && value[i] == '=') ++i;
  // "ab-1==" passes. "a=b" stops after 2 of its 3 characters and fails, and "==" was already
  // refused for having nothing before the padding.
  return i == value.size();
}

std::optional<TopUpReturn> topUpReturn(const std::map<std::string, std::string>& query) {
  auto found = query.find("topup");
  if (found == query.end()) return std::nullopt;
  if (found->second == "done") return TopUpReturn::done;
  if (found->second == "back") return TopUpReturn::back;
  if (found->second == "cancelled") return TopUpReturn::cancelled;
  if (found->second == "bank") return TopUpReturn::bank;
  // An unrecognised value reads like a missing one, so the wallet link still matches, just without
  // a result.
  return std::nullopt;
}

std::optional<CardsReturn> cardsReturn(const std::map<std::string, std::string>& query) {
  auto found = query.find("cards");
  if (found == query.end()) return std::nullopt;
  if (found->second == "added") return CardsReturn::added;
  if (found->second == "cancelled") return CardsReturn::cancelled;
  return std::nullopt;
}

// The forms in order; the first that matches wins, and each needs exactly its number of segments.
std::optional<AppLinkTarget> match(const std::vector<std::string>& s, const std::map<std::string, std::string>& query) {
  const std::size_t n = s.size();
  // The bounds check lets any position be asked for: an https link without a path arrives here
  // with no words at all.
  auto is = [&](std::size_t at, std::string_view word) { return at < n && s[at] == word; };
  auto id = [&](std::size_t at) { return at < n && plain(s[at]); };

  if (n == 2 && (is(0, "s") || is(0, "share")) && id(1)) return InviteLink{s[1]};
  if (is(0, "open")) {
    if (n == 3 && is(1, "device") && id(2)) return DeviceLink{s[2]};
    if (n == 3 && is(1, "tickets") && id(2)) return TicketLink{s[2]};
    if (n == 2 && is(1, "wallet")) return WalletLink{topUpReturn(query), cardsReturn(query)};
    if (n == 2 && is(1, "notifications")) return NotificationsLink{};
    if (n == 2 && is(1, "support")) return SupportLink{};
    // Home is not a section name of its own: it becomes devices, and the query is dropped.
    if (n == 2 && is(1, "home")) return SectionLink{"devices", {}};
    if (n == 4 && is(1, "shares") && id(2) && (is(3, "accept") || is(3, "decline"))) {
      return ShareActionLink{s[2], is(3, "accept")};
    }
    if (n == 4 && is(1, "transfers") && id(2) && (is(3, "accept") || is(3, "decline"))) {
      return TransferActionLink{s[2], is(3, "accept")};
    }
    if (n == 3 && is(1, "signin") && id(2)) return SignInRequestLink{s[2]};
  }
  // devices/abc is a PhoneLink and devices alone is a section, while open/device/abc gives a
  // DeviceLink.
  if (n == 2 && is(0, "devices") && id(1)) return PhoneLink{s[1]};
  static constexpr std::array<std::string_view, 7> kSections = {"devices", "store", "wallet", "learn",
                                                                "proxies", "account", "support"};
  for (auto section : kSections) {
    // The query is passed on unread. A bare wallet ends here, whereas open/wallet with topup=done
    // gives a WalletLink holding that result.
    if (n == 1 && is(0, section)) return SectionLink{std::string(section), query};
  }
  if (n == 1 && is(0, "settings")) return SettingsLink{"profile"};
  if (n == 2 && is(0, "settings") && id(1)) return SettingsLink{s[1]};
  return std::nullopt;
}

bool onWebSite(const LinkAddress& address) {
  const std::string www = "www." + std::string(Site::kDomain);
  // parse() has already lowered the host's letters. Subdomains other than www do not match.
  return address.host == Site::kDomain || address.host == www;
}

}  // namespace

std::optional<LinkAddress> LinkAddress::parse(std::string_view text) {
  const std::string owned(text);
  // Not normalised: that would put the scheme's default port in where none is written.
  UriPtr uri(g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, nullptr), g_uri_unref);
  if (!uri) return std::nullopt;
  LinkAddress address;
  address.text = owned;
  address.scheme = asciiLower(zelvo::api::text(g_uri_get_scheme(uri.get())));
  address.host = asciiLower(zelvo::api::text(g_uri_get_host(uri.get())));
  if (const int port = g_uri_get_port(uri.get()); port >= 0) address.port = port;
  address.hasUserInfo = g_uri_get_userinfo(uri.get()) != nullptr;
  const std::string path = zelvo::api::text(g_uri_get_path(uri.get()));
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty pieces are skipped, so /open//wallet/ gives open and wallet.
    if (end > start) {
      // Split first, decoded after: a%2Fb stays one segment, "a/b", which plain() then refuses as
      // an id.
      auto segment = decoded(std::string_view(path).substr(start, end - start));
      if (!segment) return std::nullopt;
      address.segments.push_back(std::move(*segment));
    }
    start = end + 1;
  }
  if (const char* query = g_uri_get_query(uri.get())) {
    GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
    // A query that cannot be parsed leaves address.query empty; the link itself is kept.
    if (params) {
      GHashTableIter iter;
      gpointer key = nullptr;
      gpointer value = nullptr;
      g_hash_table_iter_init(&iter, params);
      while (g_hash_table_iter_next(&iter, &key, &value)) {
        address.query[static_cast<const char*>(key)] = static_cast<const char*>(value);
      }
      // The table owns the keys and values, so it is released after they have been copied into the
      // map.
      g_hash_table_unref(params);
    }
  }
  return address;
}

AppLinks::AppLinks(MethodChannels& channels, Clock& clock) : channels_(channels), clock_(clock) {}

AppLinks& AppLinks::instance() {
  static AppLinks links(methodChannels(), appClock());  // the process's one, on the system clock
  return links;
}

void AppLinks::installHandler() {
  // initial() and links() both come here, so a second call must not serve the channel method
  // again.
  if (installed_) return;
  installed_ = true;
  onLink_ = channels_.serveSync(kChannel, "onLink", [this](const json& argument) {
    if (!argument.is_null() && !argument.is_string()) throw std::invalid_argument("onLink takes a text");
    // A null argument is parsed as an empty text, which is no absolute URI. Like any other address
    // that fails to parse, it is dropped without an event.
    if (auto address = LinkAddress::parse(argument.is_string() ? argument.get<std::string>() : "")) {
      links_.emit(*address);
    }
    return json(nullptr);
  });
}

Task<std::optional<LinkAddress>> AppLinks::initial() {
  installHandler();
  json answer;
  try {
    auto asking = withTimeout(kRunnerAnswerLimit, channels_.invoke(kChannel, "initialLink"), clock_);
    answer = co_await std::move(asking);
  } catch (const Cancelled& cancelled) {
    // Running into the 800 ms limit reads as no link. A cancellation from elsewhere goes on to the
    // caller, which would otherwise continue as if no link had been given.
    if (!cancelled.timedOut()) throw;
    co_return std::nullopt;  // a slow runner: no link
  } catch (const std::exception&) {
    co_return std::nullopt;  // no runner: no link
  }
  if (!answer.is_string() || answer.get<std::string>().empty()) co_return std::nullopt;
  co_return LinkAddress::parse(answer.get<std::string>());
}

EventStream<LinkAddress>& AppLinks::links() {
  installHandler();
  return links_;
}

std::optional<AppLinkTarget> AppLinks::target(const LinkAddress& address) {
  std::vector<std::string> segments;
  if (address.scheme == "cloudphone") {
    // The host is the first word; a link without one starts with an empty word and matches nothing.
    segments.push_back(address.host);
  } else if (address.scheme != "https") {
    return std::nullopt;
  }
  // A cloudphone link with the host open and the path /device/abc, and an https link with the path
  // /open/device/abc, both become open, device, abc. For https the host is not among the words.
  segments.insert(segments.end(), address.segments.begin(), address.segments.end());
  return match(segments, address.query);
}

std::optional<AppLinkTarget> AppLinks::target(std::string_view address) {
  auto parsed = LinkAddress::parse(address);
  return parsed ? target(*parsed) : std::nullopt;
}

std::optional<std::string> AppLinks::signInRequestId(std::string_view text) {
  auto address = LinkAddress::parse(asciiTrim(text));
  if (!address) return std::nullopt;
  if (address->scheme == "https") {
    // Any written port is refused, even an explicit 443, since parse() records it as it stands.
    if (!onWebSite(*address) || address->port || address->hasUserInfo) return std::nullopt;
  } else if (address->scheme != "cloudphone") {
    return std::nullopt;
  }
  auto found = target(*address);
  // A valid link of another kind, such as open/support, gives none.
  if (auto* request = found ? std::get_if<SignInRequestLink>(&*found) : nullptr) return request->requestId;
  return std::nullopt;
}

}  // namespace zelvo::api
