// Sign-in and session endpoints: starting, continuing and ending a signed-in session.
#include <utility>
#include <variant>

#include "core/api/api_core.h"
#include "core/api/client_identity.h"
#include "core/api/clients/sign_in_client.h"
#include "core/api/path_segment.h"

namespace zelvo::api {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Sign-in routes go without a bearer and without session repair.
RequestOptions publicWith(OrderedJson body) {
  RequestOptions options;
  options.auth = false;
  options.body = std::move(body);
  return options;
}

// Sets no `auth`, so the request keeps the default of RequestOptions where publicWith turns it
// off. Called without an argument it leaves the body unset, which is not the same as sending an
// empty object.
RequestOptions authorizedWith(std::optional<OrderedJson> body = std::nullopt) {
  RequestOptions options;
  options.body = std::move(body);
  return options;
}

// An empty list leaves "agreements" out of the body instead of sending an empty array.
void addAgreements(OrderedJson& body, const std::vector<std::string>& agreements) {
  if (!agreements.empty()) body["agreements"] = agreements;
}

using SignInAnswer = std::variant<AuthSession, LoginRequiresTwoFactor>;

// The sign-in routes' one step: the request, then the answer's session read whole and adopted. With
// `secondFactorMayFollow`, an answer that asks for a second factor is given back instead and nothing is taken.
Task<SignInAnswer> signInThrough(ApiCore* api, std::string path, RequestOptions options, bool secondFactorMayFollow) {
  // A failed request throws from here, before anything is adopted, so the session held so far is
  // not touched by this step.
  Json answer = co_await api->request("POST", std::move(path), std::move(options));
  // Only a JSON `true` counts. A missing key, null, 1 or the text "true" falls through to reading
  // a session, and so does a real `true` when the caller passed false for `secondFactorMayFollow`.
  if (auto flag = answer.find("requires_2fa");
      secondFactorMayFollow && flag != answer.end() && flag->is_boolean() && flag->get<bool>())
    co_return LoginRequiresTwoFactor::fromAnswer(answer);
  AuthSession session = AuthSession::fromJson(answer);  // both tokens read before anything is taken
  // Awaited before the session is given back, so a caller that resumes normally finds the adoption
  // finished, and one whose adoption failed gets the exception instead of a session.
  co_await api->adoptSignIn(session);
  co_return session;
}

// Drops the session on purpose: signInThrough has already adopted it, so the caller needs to know
// only whether a second factor is still wanted.
LoginResult signedInOrAsked(SignInAnswer answer) {
  if (auto* asked = std::get_if<LoginRequiresTwoFactor>(&answer)) return std::move(*asked);
  return LoginSignedIn{};
}

}  // namespace

// The texts are taken by value because a coroutine keeps its parameters in its own frame;
// references could dangle once it suspends.
Task<LoginResult> SignInClient::login(std::string email, std::string password) {
  RequestOptions options = publicWith(OrderedJson{{"email", std::move(email)}, {"password", std::move(password)}});
  co_return signedInOrAsked(co_await signInThrough(&core_, "/v1/auth/login", std::move(options), true));
}

Task<LoginResult> SignInClient::loginWithGoogle(std::string idToken, std::vector<std::string> agreements) {
  OrderedJson body{{"id_token", std::move(idToken)}};
  addAgreements(body, agreements);
  co_return signedInOrAsked(co_await signInThrough(&core_, "/v1/auth/google", publicWith(std::move(body)), true));
}

Task<AuthSession> SignInClient::verifyTwoFactor(std::string challenge, std::string code) {
  RequestOptions options = publicWith(OrderedJson{{"challenge", std::move(challenge)}, {"code", std::move(code)}});
  // The `false` is what makes this std::get sound: signInThrough can then return nothing but an
  // AuthSession. With `true`, an answer asking for another factor would end in
  // std::bad_variant_access.
  co_return std::get<AuthSession>(co_await signInThrough(&core_, "/v1/auth/2fa/verify", std::move(options), false));
}

// The answer is discarded; the caller learns of a failure only through the exception. The same
// holds for requestPasswordReset and verifyEmail, none of which adopts a session.
Task<void> SignInClient::sendTwoFactorCode(std::string challenge) {
  RequestOptions options = publicWith(OrderedJson{{"challenge", std::move(challenge)}});
  co_await core_.request("POST", "/v1/auth/2fa/send-code", std::move(options));
}

Task<AuthSession> SignInClient::registerAccount(std::string email, std::string password,
                                                std::vector<std::string> agreements,
                                                std::optional<std::string> dateOfBirth) {
  OrderedJson body{{"email", std::move(email)}, {"password", std::move(password)}};
  addAgreements(body, agreements);
  if (dateOfBirth) body["date_of_birth"] = std::move(*dateOfBirth);
  co_return std::get<AuthSession>(
      co_await signInThrough(&core_, "/v1/auth/register", publicWith(std::move(body)), false));
}

Task<void> SignInClient::requestPasswordReset(std::string email) {
  RequestOptions options = publicWith(OrderedJson{{"email", std::move(email)}});
  co_await core_.request("POST", "/v1/auth/password-reset", std::move(options));
}

Task<void> SignInClient::verifyEmail(std::string email, std::string code) {
  RequestOptions options = publicWith(OrderedJson{{"email", std::move(email)}, {"code", std::move(code)}});
  co_await core_.request("POST", "/v1/auth/verify-email", std::move(options));
}

Task<ApiDeviceLoginStart> SignInClient::startDeviceLogin(std::string deviceName) {
  // The JSON library turns a braced list into an object when each element is a pair starting with
  // a text, so this becomes an object with three keys, nested below under "client".
  OrderedJson client{
      {"name", std::move(deviceName)}, {"platform", "linux"}, {"version", std::string(ClientIdentity::appVersion)}};
  RequestOptions options = publicWith(OrderedJson{{"client", std::move(client)}});
  Json answer = co_await core_.request("POST", "/v1/auth/device/start", std::move(options));
  co_return ApiDeviceLoginStart(std::move(answer));
}

Task<ApiDeviceLoginPoll> SignInClient::pollDeviceLogin(std::string requestId, std::string deviceSecret) {
  RequestOptions options =
      publicWith(OrderedJson{{"request_id", std::move(requestId)}, {"device_secret", std::move(deviceSecret)}});
  Json answer = co_await core_.request("POST", "/v1/auth/device/poll", std::move(options));
  ApiDeviceLoginPoll poll(std::move(answer));
  // Any other status goes back to the caller as it came, with nothing adopted.
  if (poll.status() == DeviceLoginStatus::approved) {
    std::optional<AuthSession> session = poll.session();
    // An approval without a session is raised as an error; returning it would tell the caller it
    // is signed in while no tokens had been taken.
    if (!session) throw ApiException("unknown", "Something went wrong.", false, 200);
    co_await core_.adoptSignIn(std::move(*session));
  }
  co_return poll;
}

Task<ApiDeviceLoginRequest> SignInClient::deviceLoginRequest(std::string requestId) {
  std::string path = "/v1/auth/device/" + pathSegment(requestId);
  Json answer = co_await core_.request("GET", std::move(path));
  co_return ApiDeviceLoginRequest(std::move(answer));
}

Task<void> SignInClient::approveDeviceLogin(std::string requestId, std::string userCode) {
  std::string path = "/v1/auth/device/" + pathSegment(requestId) + "/approve";
  RequestOptions options = authorizedWith(OrderedJson{{"user_code", std::move(userCode)}});
  co_await core_.request("POST", std::move(path), std::move(options));
}

Task<void> SignInClient::denyDeviceLogin(std::string requestId) {
  std::string path = "/v1/auth/device/" + pathSegment(requestId) + "/deny";
  // The body is an explicit empty object; a default-constructed OrderedJson would be null.
  RequestOptions options = authorizedWith(OrderedJson::object());
  co_await core_.request("POST", std::move(path), std::move(options));
}

// Sends nothing when there are no tokens or the refresh token is empty, so a window with a
// borrowed session does not end it for its owner. Otherwise it makes one request, or three when
// the access token is refused: logout, refresh, logout again.
Task<void> SignInClient::logout(std::optional<std::string> pushToken) {
  // The tokens are captured before anything waits: the caller ends and clears the session meanwhile, and the
  // service must still be told.
  if (!core_.currentTokens() || core_.currentTokens()->refreshToken.empty()) co_return;
  const AuthTokens held = *core_.currentTokens();
  // The bearer is set on the request itself, so it does not depend on a session that may be
  // cleared by then. The push token is copied, not moved, because this can run twice.
  auto logoutWith = [&pushToken](std::string bearer) {
    RequestOptions options;
    options.bearer = std::move(bearer);
    if (pushToken) options.body = OrderedJson{{"push_token", *pushToken}};
    return options;
  };
  RequestOptions first = logoutWith(held.accessToken);
  try {
    co_await core_.requestOnce("POST", "/v1/auth/logout", std::move(first));
    co_return;
  } catch (const ApiException& error) {
    // Other errors go to the caller. The second attempt stands after the handler because C++ does
    // not allow co_await inside a catch block.
    if (!error.isUnauthorized()) throw;
  }
  // The access token had expired: buy one more for this request only; it is neither taken nor stored.
  RequestOptions refresh = publicWith(OrderedJson{{"refresh_token", held.refreshToken}});
  refresh.retryOnUnauthorized = false;
  Json answer = co_await core_.requestOnce("POST", "/v1/auth/refresh", std::move(refresh));
  // Both tokens must be present as texts even though only the access token is used; otherwise this
  // throws and the second logout is not sent.
  AuthTokens once = AuthTokens::fromJson(answer);
  RequestOptions second = logoutWith(once.accessToken);
  co_await core_.requestOnce("POST", "/v1/auth/logout", std::move(second));
}

}  // namespace zelvo::api
