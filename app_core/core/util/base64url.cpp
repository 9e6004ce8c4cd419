/*
 * Converts between raw bytes and base64url text by way of GLib's standard base64, swapping the two
 * characters that differ. jwtClaims builds on the decoder: it cuts out the middle part, decodes
 * it, checks that it is UTF-8 and parses it with the depth bound.
 */
#include "core/util/base64url.h"

#include <glib.h>

#include <algorithm>

#include "core/util/bounded_json.h"
#include "core/util/gptr.h"

namespace zelvo {

std::string base64UrlEncode(std::string_view bytes) {
  GPtr<char> encoded(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  std::string text(encoded.get());
  std::ranges::replace(text, '+', '-');
  std::ranges::replace(text, '/', '_');
  std::erase(text, '=');
  return text;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  std::string standard(text);
  std::ranges::replace(standard, '-', '+');
  std::ranges::replace(standard, '_', '/');
  // g_base64_decode skips characters outside its alphabet without reporting them, so they are
  // refused before it runs.
  if (standard.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
      std::string::npos)
    return std::nullopt;
  while (standard.size() % 4 != 0) standard += '=';  // padding is often left out
  gsize length = 0;
  guchar* data = g_base64_decode(standard.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(data), length);
  g_free(data);
  return out;
}

std::optional<nlohmann::json> jwtClaims(std::string_view token) {
  auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = token.find('.', first + 1);
  // Exactly two dots pass: "a.b.c" goes on, "a.b" and "a.b.c.d" give none.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
  if (!payload || !g_utf8_validate_len(payload->data(), static_cast<gssize>(payload->size()), nullptr))
    return std::nullopt;
  nlohmann::json claims = parseBoundedJson(*payload);
  // Invalid or too deeply nested JSON arrives as a discarded value, which is no object either.
  if (!claims.is_object()) return std::nullopt;
  return claims;
}

}  // namespace zelvo
