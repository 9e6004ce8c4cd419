#include "core/util/redact.h"

#include <array>
#include <cctype>
#include <optional>

namespace zelvo {
namespace {

constexpr std::string_view kMask = "***";
// A name is secret when it is one of these words or ends in one of them after "_" or, in camel case, after a
// lower-case letter: "new_password", "totp_secret", "access_token", "refreshToken" and "clientSecret" are,
// "token_type" and "ticket_id" are not.
constexpr std::array<std::string_view, 5> kSecretWords = {"password", "passwd", "secret", "ticket", "token"};
// Secret as whole names of any letter case.
constexpr std::array<std::string_view, 3> kSecretNames = {"api_key", "apikey", "code_verifier"};
// Secret only as whole names before "=" (a sign-in code or a device code's user code in a query); a JSON "code" is
// an error code.
constexpr std::array<std::string_view, 2> kPairOnlyNames = {"code", "user_code"};
// A header whose whole value is secret, up to the end of its line ("Set-Cookie:" too).
constexpr std::string_view kSecretHeader = "cookie";

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool matchesAt(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// A whole word at `at` (not part of a longer name on either side), or 0.
std::size_t wordAt(std::string_view text, std::size_t at, std::string_view word) {
  if (at > 0 && isWordChar(text[at - 1])) return 0;
  if (!matchesAt(text, at, word)) return 0;
  std::size_t end = at + word.size();
  return end < text.size() && isWordChar(text[end]) ? 0 : word.size();
}

// The whole name that starts at `at`, or empty when `at` is inside a longer one.
std::string_view nameAt(std::string_view text, std::size_t at) {
  if (at > 0 && isWordChar(text[at - 1])) return {};
  std::size_t end = at;
  while (end < text.size() && isWordChar(text[end])) ++end;
  return text.substr(at, end - at);
}

bool isName(std::string_view name, std::string_view word) {
  return name.size() == word.size() && matchesAt(name, 0, word);
}

bool isSecretName(std::string_view name) {
  for (auto word : kSecretNames) {
    if (isName(name, word)) return true;
  }
  for (auto word : kSecretWords) {
    if (name.size() < word.size() || !matchesAt(name, name.size() - word.size(), word)) continue;
    if (name.size() == word.size()) return true;
    const char before = name[name.size() - word.size() - 1];
    const char first = name[name.size() - word.size()];
    if (before == '_') return true;
    if (std::islower(static_cast<unsigned char>(before)) && std::isupper(static_cast<unsigned char>(first))) {
      return true;
    }
  }
  return false;
}

bool isPairOnlyName(std::string_view name) {
  for (auto word : kPairOnlyNames) {
    if (isName(name, word)) return true;
  }
  return false;
}

bool endsPairValue(char c) {
  constexpr std::string_view kEnds = "&\"',;)]}<>\\#";
  return std::isspace(static_cast<unsigned char>(c)) || kEnds.find(c) != std::string_view::npos;
}

bool isCredentialChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~+/=").find(c) != std::string_view::npos;
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// The quote that closes a JSON string opened at `from`. `quoteWidth` is 1 for plain JSON and 2 for JSON escaped
// into a string (\"…\"), where the closing quote follows one backslash and an inner one three.
std::size_t closingQuote(std::string_view text, std::size_t from, std::size_t quoteWidth) {
  for (std::size_t p = from; p < text.size(); ++p) {
    if (text[p] != '"') continue;
    std::size_t backslashes = 0;
    while (p - backslashes > from && text[p - backslashes - 1] == '\\') ++backslashes;
    bool closes = quoteWidth == 1 ? backslashes % 2 == 0 : backslashes % 4 == 1;
    if (closes) return p - (quoteWidth - 1);
  }
  return text.size();  // cut off: hide the rest
}

struct Span {
  std::size_t keepUntil;   // text before the secret, copied as it is
  std::size_t resumeFrom;  // first character after the secret
};

// `"name": value` with the name at [at, end); the opening quote is at at - 1.
std::optional<Span> jsonMember(std::string_view text, std::size_t at, std::size_t end) {
  if (at == 0 || text[at - 1] != '"') return std::nullopt;
  std::size_t quoteWidth = 0;
  if (end < text.size() && text[end] == '"') {
    quoteWidth = 1;
  } else if (text.substr(end, 2) == "\\\"") {
    quoteWidth = 2;
  } else {
    return std::nullopt;
  }
  std::size_t p = skipSpaces(text, end + quoteWidth);
  if (p >= text.size() || text[p] != ':') return std::nullopt;
  p = skipSpaces(text, p + 1);
  if (quoteWidth == 1 ? text.substr(p, 1) == "\"" : text.substr(p, 2) == "\\\"") {
    std::size_t start = p + quoteWidth;
    std::size_t close = closingQuote(text, start, quoteWidth);
    if (close == start) return std::nullopt;  // an empty string hides nothing
    return Span{start, close};
  }
  std::size_t q = p;
  while (q < text.size() && (std::isdigit(static_cast<unsigned char>(text[q])) ||
                             std::string_view("+-.eE").find(text[q]) != std::string_view::npos)) {
    ++q;
  }
  if (q == p) return std::nullopt;  // null, true, false, objects: nothing secret to hide
  return Span{p, q};
}

// The credential after an authorization scheme word ("Bearer", "Basic") at `at`.
std::optional<Span> credentialAfter(std::string_view text, std::size_t at, std::string_view scheme) {
  auto length = wordAt(text, at, scheme);
  if (!length) return std::nullopt;
  std::size_t start = skipSpaces(text, at + length);
  std::size_t end = start;
  while (end < text.size() && isCredentialChar(text[end])) ++end;
  if (start > at + length && end > start) return Span{start, end};
  return std::nullopt;
}

// The value of a "Cookie:" or "Set-Cookie:" header line, to the end of the line.
std::optional<Span> cookieHeader(std::string_view text, std::size_t at) {
  auto length = wordAt(text, at, kSecretHeader);
  if (!length || at + length >= text.size() || text[at + length] != ':') return std::nullopt;
  std::size_t start = skipSpaces(text, at + length + 1);
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  if (end > start) return Span{start, end};
  return std::nullopt;
}

// "Basic" and base64 of "user:password": whole groups of four, so that "basic setup" in a sentence stays.
std::optional<Span> basicCredentials(std::string_view text, std::size_t at) {
  auto span = credentialAfter(text, at, "basic");
  if (!span) return std::nullopt;
  std::string_view value = text.substr(span->keepUntil, span->resumeFrom - span->keepUntil);
  bool base64 = value.size() % 4 == 0 &&
                value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                    std::string_view::npos;
  return base64 ? span : std::nullopt;
}

// The password of "scheme://user:password@host", the form that becomes HTTP Basic credentials.
std::optional<Span> addressPassword(std::string_view text, std::size_t schemeEnd) {
  if (text.substr(schemeEnd, 3) != "://") return std::nullopt;
  std::size_t start = schemeEnd + 3;
  std::size_t end = text.find_first_of("/?#@ \t\"'<>", start);
  if (end == std::string_view::npos || text[end] != '@') return std::nullopt;
  std::size_t colon = text.find(':', start);
  if (colon == std::string_view::npos || colon >= end || colon + 1 == end) return std::nullopt;
  return Span{colon + 1, end};
}

std::optional<Span> secretAt(std::string_view text, std::size_t at) {
  if (auto bearer = credentialAfter(text, at, "bearer")) return bearer;
  if (auto basic = basicCredentials(text, at)) return basic;
  if (auto cookie = cookieHeader(text, at)) return cookie;
  std::string_view name = nameAt(text, at);
  if (name.empty()) return std::nullopt;
  std::size_t end = at + name.size();
  if (auto password = addressPassword(text, end)) return password;
  bool pairOnly = isPairOnlyName(name);
  if (!pairOnly && !isSecretName(name)) return std::nullopt;
  if (end < text.size() && text[end] == '=') {
    std::size_t stop = end + 1;
    while (stop < text.size() && !endsPairValue(text[stop])) ++stop;
    if (stop > end + 1) return Span{end + 1, stop};
    return std::nullopt;
  }
  if (pairOnly) return std::nullopt;
  return jsonMember(text, at, end);
}

}  // namespace

std::string redactSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    auto secret = std::isalpha(static_cast<unsigned char>(text[at])) ? secretAt(text, at) : std::nullopt;
    if (!secret) {
      ++at;
      continue;
    }
    out.append(text.substr(copied, secret->keepUntil - copied));
    out.append(kMask);
    copied = at = secret->resumeFrom;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace zelvo
