#include "core/api/token_lifetime.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

namespace zelvo::api {
namespace {

constexpr std::size_t kMaxLifetimes = 8;

std::optional<std::string> base64UrlDecoded(std::string text) {
  std::ranges::replace(text, '-', '+');
  std::ranges::replace(text, '_', '/');
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") != text.npos)
    return std::nullopt;
  while (text.size() % 4 != 0) text += '=';  // padding is often left out
  gsize length = 0;
  guchar* data = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(data), length);
  g_free(data);
  return out;
}

std::optional<Instant> instantOf(const nlohmann::json& seconds) {
  if (!seconds.is_number()) return std::nullopt;
  double millis = std::round(seconds.get<double>() * 1000.0);
  if (!std::isfinite(millis) || std::fabs(millis) > 8.0e15) return std::nullopt;
  return Instant(std::chrono::milliseconds(static_cast<long long>(millis)));
}

std::optional<TokenLifetime> read(const std::string& token) {
  auto first = token.find('.');
  if (first == token.npos) return std::nullopt;
  auto second = token.find('.', first + 1);
  if (second == token.npos || token.find('.', second + 1) != token.npos) return std::nullopt;
  auto payload = base64UrlDecoded(token.substr(first + 1, second - first - 1));
  if (!payload || !g_utf8_validate_len(payload->data(), payload->size(), nullptr)) return std::nullopt;
  nlohmann::json claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  auto expiry = instantOf(claims.value("exp", nlohmann::json()));
  if (!expiry) return std::nullopt;
  return TokenLifetime{instantOf(claims.value("iat", nlohmann::json())), *expiry};
}

}  // namespace

std::optional<TokenLifetime> tokenLifetime(const std::string& accessToken) {
  static std::map<std::string, std::optional<TokenLifetime>> lifetimes;
  if (auto known = lifetimes.find(accessToken); known != lifetimes.end()) return known->second;
  auto lifetime = read(accessToken);
  if (lifetimes.size() > kMaxLifetimes) lifetimes.clear();
  lifetimes.emplace(accessToken, lifetime);
  return lifetime;
}

}  // namespace zelvo::api
