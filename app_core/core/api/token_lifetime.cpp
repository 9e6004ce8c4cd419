/*
 * Turns the "exp" and "iat" claims of a token into instants and remembers the outcome per token
 * string, including the outcome that none could be read.
 */
#include "core/api/token_lifetime.h"

#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "core/util/base64url.h"

namespace zelvo::api {
namespace {

constexpr std::size_t kMaxLifetimes = 8;

std::optional<Instant> instantOf(const nlohmann::json& seconds) {
  if (!seconds.is_number()) return std::nullopt;
  double millis = std::round(seconds.get<double>() * 1000.0);
  // The bound keeps the cast to long long defined, and it also turns away infinity and NaN. A
  // claim of 1.5 seconds becomes 1500 milliseconds.
  if (!std::isfinite(millis) || std::fabs(millis) > 8.0e15) return std::nullopt;
  return Instant(std::chrono::milliseconds(static_cast<long long>(millis)));
}

std::optional<TokenLifetime> read(const std::string& token) {
  auto claims = jwtClaims(token);
  if (!claims) return std::nullopt;
  auto expiry = instantOf(claims->value("exp", nlohmann::json()));
  if (!expiry) return std::nullopt;
  // A missing "iat" reads as null and leaves issuedAt empty; a missing "exp" has already ended the
  // read.
  return TokenLifetime{instantOf(claims->value("iat", nlohmann::json())), *expiry};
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
