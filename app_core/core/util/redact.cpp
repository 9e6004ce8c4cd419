#include "core/util/redact.h"

#include <array>
#include <cctype>
#include <optional>

namespace zelvo {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::array<std::string_view, 7> kSecretNames = {"access_token", "refresh_token", "id_token", "device_secret",
                                                          "password",     "ticket",        "token"};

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

std::size_t secretNameAt(std::string_view text, std::size_t at) {
  for (auto name : kSecretNames) {
    if (auto length = wordAt(text, at, name)) return length;
  }
  return 0;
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

std::optional<Span> secretAt(std::string_view text, std::size_t at) {
  if (auto bearer = wordAt(text, at, "bearer")) {
    std::size_t start = skipSpaces(text, at + bearer);
    std::size_t end = start;
    while (end < text.size() && isCredentialChar(text[end])) ++end;
    if (start > at + bearer && end > start) return Span{start, end};
  }
  std::size_t length = secretNameAt(text, at);
  if (!length) return std::nullopt;
  std::size_t end = at + length;
  if (end < text.size() && text[end] == '=') {
    std::size_t stop = end + 1;
    while (stop < text.size() && !endsPairValue(text[stop])) ++stop;
    if (stop > end + 1) return Span{end + 1, stop};
    return std::nullopt;
  }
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
