/*
 * Supplies the parts of a browser sign-in that need no network: random tokens, the PKCE challenge,
 * the authorization address, the reading of the redirect and the page shown in the tab. The
 * address carries the challenge and the state but not the verifier, which is sent later with the
 * code exchange; readRedirect accepts an answer only when the same state comes back. Nothing here
 * is remembered between calls, so the caller must hold on to the verifier, state and redirect
 * address for the whole attempt.
 */
#include "core/desktop/google/google_desktop_auth.h"

#include <glib.h>

#include <vector>

#include "core/util/base64url.h"
#include "core/util/digest.h"
#include "core/util/form_encoding.h"
#include "core/util/gptr.h"
#include "core/util/secure_random.h"

namespace zelvo {
namespace {

constexpr const char* kProduct = "Zelvo Cloud";
constexpr const char* kPlatform = "linux";

// The length is passed because a view need not end in a zero byte. GLib returns a new buffer,
// which is copied into the result before `out` goes away.
std::string escaped(std::string_view text) {
  GPtr<char> out(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
  return out.get();
}

// Every parameter of a query, decoded; the last of a repeated name wins. Empty when the query does not parse.
std::map<std::string, std::string> queryOf(std::string_view query) {
  std::map<std::string, std::string> out;
  // A target without "?" arrives here as a default view, whose data pointer is null; it goes no
  // further.
  if (query.empty()) return out;
  GHashTable* table = g_uri_parse_params(query.data(), static_cast<gssize>(query.size()), "&",
                                         G_URI_PARAMS_WWW_FORM, nullptr);
  if (!table) return out;
  GHashTableIter iter;
  gpointer key = nullptr;
  gpointer value = nullptr;
  g_hash_table_iter_init(&iter, table);
  // The table owns its keys and values, so they are copied before the unref below. Repeated names
  // were already merged while parsing, so emplace meets no duplicates.
  while (g_hash_table_iter_next(&iter, &key, &value))
    out.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
  g_hash_table_unref(table);
  return out;
}

}  // namespace

// The result is longer than `n`: 32 bytes become 43 characters.
std::string GoogleDesktopAuth::randomToken(std::size_t n) {
  std::string bytes(n, '\0');
  fillSecureRandom(reinterpret_cast<std::uint8_t*>(bytes.data()), n);
  return base64UrlEncode(bytes);
}

// The digest's raw bytes are encoded, not their hex form: 32 bytes give 43 characters.
std::string GoogleDesktopAuth::challengeFor(std::string_view verifier) {
  return base64UrlEncode(sha256Digest(verifier));
}

std::string GoogleDesktopAuth::authorizationUrl(const GoogleAuthSettings& settings, std::string_view redirectAddress,
                                                std::string_view verifier, std::string_view state,
                                                std::string_view nonce) {
  // Values stand here unescaped because formEncode escapes them. The redirect address must equal
  // the one later sent to the token endpoint, or the exchange is refused.
  const std::vector<std::pair<std::string, std::string>> query{
      {"client_id", settings.clientId},
      {"redirect_uri", std::string(redirectAddress)},
      {"response_type", "code"},
      {"scope", "openid email profile"},
      {"code_challenge", challengeFor(verifier)},
      {"code_challenge_method", "S256"},
      {"state", std::string(state)},
      {"nonce", std::string(nonce)},
      {"prompt", "select_account"},
  };
  const std::string& endpoint = settings.authorizationEndpoint;
  // An endpoint that already has a query is extended with "&" instead of getting a second "?".
  return endpoint + (endpoint.find('?') == std::string::npos ? "?" : "&") + formEncode(query);
}

// With state "s1", "/?code=abc&state=s1" gives LoopbackCode "abc", the same with state "s2" is
// stale, and "/favicon.ico" is ignored without being stale.
LoopbackRequest GoogleDesktopAuth::readRedirect(std::string_view target, std::string_view state) {
  target = target.substr(0, target.find('#'));
  const auto mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  if (!path.empty() && path != "/") return LoopbackIgnored{false};
  const auto params = queryOf(mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1));
  const auto code = params.find("code");
  const auto error = params.find("error");
  if (code == params.end() && error == params.end()) return LoopbackIgnored{false};
  const auto given = params.find("state");
  // The state is compared before the code or error is looked at, so an answer left over from
  // another attempt can neither finish nor fail this one.
  if (given == params.end() || given->second != state) return LoopbackIgnored{true};
  // An error takes precedence when both are present. If whichever is present is empty, the request
  // is ignored and not stale.
  if (error != params.end() && !error->second.empty()) return LoopbackError{error->second};
  if (code != params.end() && !code->second.empty()) return LoopbackCode{code->second};
  return LoopbackIgnored{false};
}

// `ok` changes only the sign and its two colours, one for light and one for dark mode; the layout
// and escaping are shared.
std::string GoogleDesktopAuth::page(std::string_view body, std::string_view heading, bool ok) {
  const char* lightMark = ok ? "#2D3A1F" : "#8A4A12";
  const char* darkMark = ok ? "#D2B667" : "#E2914A";
  const char* sign = ok ? R"(<path d="M7 12.5l3.2 3.2L17 9"/>)" : R"(<path d="M12 7.5v5.5"/><path d="M12 16.5v.01"/>)";
  std::string html;
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  html += "<meta name=\"referrer\" content=\"no-referrer\">\n";
  html += "<title>" + escaped(heading) + " | " + escaped(kProduct) + "</title>\n<style>\n";
  html += std::string(":root{--bg:#FFFFFF;--card:#F1F6EE;--line:#D5E0CE;--text:#2D3A1F;--muted:#4A5A3B;--mark:") +
          lightMark + "}\n";
  html += std::string("@media (prefers-color-scheme: dark){:root{--bg:#0E1309;--card:#141A0C;--line:#2E3A22;"
                      "--text:#F4F1E8;--muted:#C6C9B5;--mark:") +
          darkMark + "}}\n";
  html += "html,body{height:100%;margin:0}\n";
  html += "body{display:flex;align-items:center;justify-content:center;background:var(--bg);color:var(--text);"
          "font:15px/1.55 system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif}\n";
  html += ".card{box-sizing:border-box;max-width:420px;width:calc(100% - 32px);padding:32px 28px;"
          "background:var(--card);border:1px solid var(--line);border-radius:16px;text-align:center}\n";
  html += ".mark{width:44px;height:44px;color:var(--mark)}\n";
  html += "h1{margin:12px 0 8px;font:600 22px/1.3 \"Fraunces\",Georgia,serif}\n";
  html += "p{margin:0;color:var(--muted)}\n</style>\n</head>\n<body>\n<main class=\"card\">\n";
  html += "<svg class=\"mark\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.8\" "
          "stroke-linecap=\"round\" stroke-linejoin=\"round\" aria-hidden=\"true\"><circle cx=\"12\" cy=\"12\" "
          "r=\"9.5\"/>";
  html += sign;
  html += "</svg>\n<h1>" + escaped(heading) + "</h1>\n<p>" + escaped(body) + "</p>\n</main>\n</body>\n</html>\n";
  return html;
}

std::string GoogleDesktopAuth::failurePage(const GoogleAuthFailure& failure) {
  return page(failure.sentence() + " You can close this tab and go back to the app.", "Couldn't sign you in", false);
}

std::map<std::string, std::string> GoogleDesktopAuth::crashKeys(const GoogleAuthFailure& failure) {
  // Both keys are present even when the failure has no cause; the cause is then an empty string.
  return {{"google_platform", kPlatform}, {"google_cause", failure.cause().value_or("")}};
}

}  // namespace zelvo
