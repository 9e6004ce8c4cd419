#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zelvo::api {

// The tokens of one signed-in account. An empty refresh token marks a session borrowed from another window.
struct AuthTokens {
  std::string accessToken;
  std::string refreshToken;
  std::optional<std::string> accountId;

  // {"access_token", "refresh_token", "account_id" only when set}, in that order.
  nlohmann::ordered_json toJson() const;
  // Both tokens must be texts and "account_id" a text, absent or null; otherwise JsonTypeError.
  static AuthTokens fromJson(const nlohmann::json& object);

  AuthTokens withAccount(std::optional<std::string> id) const { return {accessToken, refreshToken, std::move(id)}; }

  bool operator==(const AuthTokens&) const = default;
};

}  // namespace zelvo::api
