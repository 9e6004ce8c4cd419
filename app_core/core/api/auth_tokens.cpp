/*
 * Converts a session's tokens to JSON and back. Both directions must use the same key names, or
 * fromJson could not read what toJson wrote.
 */
#include "core/api/auth_tokens.h"

#include "core/api/dto/json_view.h"

namespace zelvo::api {

nlohmann::ordered_json AuthTokens::toJson() const {
  nlohmann::ordered_json object;
  object["access_token"] = accessToken;
  object["refresh_token"] = refreshToken;
  if (accountId) object["account_id"] = *accountId;
  return object;
}

AuthTokens AuthTokens::fromJson(const nlohmann::json& object) {
  if (!object.is_object()) throw JsonTypeError("tokens", "object", &object);
  const JsonReader reader(object);
  // Braces evaluate left to right, so the access token is checked first.
  return {reader.readRequiredText("access_token"), reader.readRequiredText("refresh_token"),
          reader.readTextOrNone("account_id")};
}

}  // namespace zelvo::api
