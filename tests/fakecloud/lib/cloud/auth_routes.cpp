/*
 * Registers the health, token refresh, logout and account routes, and calls the installers of the
 * other route groups. The handlers read the request, leave token state to the account store and
 * turn its result into JSON or a 401 or 404 error. They hold the cloud by reference, so it must
 * outlive them.
 */
#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"

namespace zelvo::fakecloud {

nlohmann::json signedIn(const IssuedTokens& tokens, const Account& account) {
  nlohmann::json answer = {{"access_token", tokens.accessToken},
                           {"refresh_token", tokens.refreshToken},
                           {"token_type", "Bearer"},
                           {"account", account.toJson()}};
  // A held account's sign-in says so beside the account, as the service does, so the client knows at once.
  const nlohmann::json& extra = account.extra;
  // Held means support_only is exactly true or deletion is an object; a null deletion does not
  // count.
  const bool held = (extra.contains("support_only") && extra["support_only"] == true) ||
                    (extra.contains("deletion") && extra["deletion"].is_object());
  if (held) {
    for (const char* key : {"support_only", "support_email", "suspended_message", "suspended_code", "deletion"}) {
      // Only keys that are present are copied. They also appear inside "account", since toJson()
      // merges extra there.
      if (extra.contains(key)) answer[key] = extra[key];
    }
  }
  return answer;
}

std::string text(const nlohmann::json& body, const char* key) {
  // The order matters: indexing a const JSON object needs a key that exists, so contains() must
  // come first.
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

void installApiRoutes(FakeCloud& cloud) {
  cloud.route("GET", "/healthz", [](const Request&) {
    Answer answer;
    answer.body = "ok";
    answer.contentType = "text/plain";
    return answer;
  });
  installAuthRoutes(cloud);
  installSignInRoutes(cloud);
  installPhoneRoutes(cloud);
  installDeviceRoutes(cloud);
  installFileRoutes(cloud);
  installAccountRoutes(cloud);
  installBillingRoutes(cloud);
  installOfferRoutes(cloud);
  installSharingRoutes(cloud);
  installProxyRoutes(cloud);
  installSupportRoutes(cloud);
  installGoogleProviderRoutes(cloud);
}

void installAuthRoutes(FakeCloud& cloud) {
  cloud.route("POST", "/v1/auth/refresh", [&cloud](const Request& request) {
    // The old refresh token is spent here, before the account is looked up. If no account has that
    // id, the new pair is still answered, without "account", so the client does not lose its
    // session.
    const auto tokens = cloud.accounts().refresh(text(request.json(), "refresh_token"));
    if (!tokens) return Answer::error(401, "invalid_refresh", "Your session ended. Sign in again.");
    const Account* account = cloud.accounts().find(tokens->accountId);
    return Answer::json(account ? signedIn(*tokens, *account)
                                : nlohmann::json{{"access_token", tokens->accessToken},
                                                 {"refresh_token", tokens->refreshToken}});
  });

  cloud.route("POST", "/v1/auth/logout", [&cloud](const Request& request) {
    // Goes straight to signOut() instead of authorize(); signOut() ignores expiry, so an expired
    // token can still log out. A second logout with the same token gets the 401.
    const auto token = request.bearer();
    if (!token || !cloud.accounts().signOut(*token))
      return Answer::error(401, "unauthorized", "Sign in to continue.");
    return Answer::json({{"ok", true}});
  });

  cloud.route("GET", "/v1/account", [&cloud](const Request& request) {
    auto who = cloud.authorize(request);
    // authorize() yields either a ready refusal, passed on unchanged, or the account id.
    if (auto* refusal = std::get_if<Answer>(&who)) return *refusal;
    const Account* account = cloud.accounts().find(std::get<std::string>(who));
    if (!account) return Answer::error(404, "not_found", "There is no such account.");
    return Answer::json({{"account", account->toJson()}});
  });
}

}  // namespace zelvo::fakecloud
