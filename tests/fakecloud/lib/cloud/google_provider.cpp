/*
 * Plays both halves of an authorization code sign-in with PKCE. The authorization page stores a
 * grant under a fresh code and redirects with it; the token endpoint takes that grant out, checks
 * it against the form and issues an ID token, which is remembered so that accountOf can later map
 * it to an e-mail. One counter numbers codes and ID tokens alike, so a first sign-in gets code
 * number 1 and the subject "google-2".
 */
#include "cloud/google_provider.h"

#include <glib.h>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "core/util/base64url.h"
#include "core/util/digest.h"
#include "core/util/form_encoding.h"

namespace zelvo::fakecloud {
namespace {

std::string s256(std::string_view verifier) { return base64UrlEncode(sha256Digest(verifier)); }

bool isLoopbackRedirect(std::string_view uri) {
  return uri.starts_with("http://127.0.0.1:") || uri.starts_with("http://localhost:") || uri.starts_with("http://[::1]:");
}

// Lends the form body to a temporary request as its query, so that queryValue does the splitting
// and decoding, with "+" read as a space. A missing field and an empty one both give an empty
// string.
std::string formValue(const Request& request, std::string_view name) {
  Request form;
  form.query = request.body;
  return form.queryValue(name).value_or("");
}

Answer tokenError(int status, const char* error) { return Answer::json({{"error", error}}, status); }

// Keeps a query the redirect address already has: "/cb" is continued with "?", "/cb?x=1" with "&".
Answer redirectTo(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& query) {
  Answer answer = Answer::empty(302);
  answer.withHeader("location", uri + (uri.find('?') == std::string::npos ? "?" : "&") + formEncode(query));
  return answer;
}

}  // namespace

std::string GoogleProvider::issueIdToken(const std::string& email, const std::string& nonce) {
  const nlohmann::json header = {{"alg", "RS256"}, {"kid", "fakecloud"}, {"typ", "JWT"}};
  const auto now = g_get_real_time() / G_USEC_PER_SEC;
  const nlohmann::json claims = {{"iss", "https://accounts.google.com"},
                                 {"aud", kClientId},
                                 {"sub", "google-" + std::to_string(++issued_)},
                                 {"email", email},
                                 {"email_verified", true},
                                 {"nonce", nonce},
                                 {"iat", now},
                                 {"exp", now + 3600}};
  // The last part is readable text and not an RS256 signature, so the token has the shape of a JWT
  // but cannot be verified with a key. The counter in it and in "sub" keeps two tokens for the
  // same e-mail, nonce and second apart.
  std::string token = base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump()) + "." +
                      base64UrlEncode("fakecloud signature " + std::to_string(issued_));
  idTokens_[token] = email;
  return token;
}

std::optional<std::string> GoogleProvider::accountOf(std::string_view idToken) const {
  // The whole token is the key, so a changed character finds nothing. The "exp" claim plays no
  // part in this lookup.
  const auto found = idTokens_.find(std::string(idToken));
  if (found == idTokens_.end()) return std::nullopt;
  return found->second;
}

void installGoogleProviderRoutes(FakeCloud& cloud) {
  GoogleProvider& google = cloud.google();

  cloud.route("GET", std::string(GoogleProvider::kAuthorizationPath), [&google](const Request& request) {
    const std::string redirect = request.queryValue("redirect_uri").value_or("");
    // These two errors are shown on the page itself, because an address that failed the check must
    // not be redirected to. Later errors go back to the app along with its state.
    if (request.queryValue("client_id") != GoogleProvider::kClientId || !isLoopbackRedirect(redirect)) {
      Answer refused = Answer::empty(400);
      refused.body = "The client id or redirect address is not right.";
      refused.contentType = "text/plain";
      return refused;
    }
    const std::string state = request.queryValue("state").value_or("");
    if (google.authorizationError_) return redirectTo(redirect, {{"error", *google.authorizationError_}, {"state", state}});
    if (request.queryValue("response_type") != "code" || request.queryValue("code_challenge_method") != "S256")
      return redirectTo(redirect, {{"error", "invalid_request"}, {"state", state}});
    const std::string code = "4/fake-" + std::to_string(++google.issued_) + "-" + std::to_string(g_random_int());
    // The e-mail is fixed here, so a later setAccount does not change who this code signs in. The
    // nonce override is read only at the exchange and can still be set in between.
    google.grants_[code] = {redirect, request.queryValue("code_challenge").value_or(""),
                            request.queryValue("nonce").value_or(""), google.email_};
    return redirectTo(redirect, {{"state", state}, {"code", code}, {"scope", "email profile openid"}});
  });

  cloud.route("POST", std::string(GoogleProvider::kTokenPath), [&google](const Request& request) {
    if (formValue(request, "grant_type") != "authorization_code") return tokenError(400, "unsupported_grant_type");
    if (formValue(request, "client_id") != GoogleProvider::kClientId ||
        formValue(request, "client_secret") != GoogleProvider::kClientSecret)
      return tokenError(401, "invalid_client");
    const auto grant = google.grants_.find(formValue(request, "code"));
    if (grant == google.grants_.end()) return tokenError(400, "invalid_grant");
    // The grant is copied before the erase, which would leave `grant` dangling. Erasing before the
    // checks below means that a wrong verifier or redirect address also uses up the code, while a
    // wrong client secret, refused earlier, does not.
    const GoogleProvider::Grant taken = grant->second;
    google.grants_.erase(grant);  // a code is good once
    if (formValue(request, "redirect_uri") != taken.redirectUri ||
        s256(formValue(request, "code_verifier")) != taken.challenge)
      return tokenError(400, "invalid_grant");
    return Answer::json({{"access_token", "ya29.fake-" + std::to_string(google.issued_)},
                         {"expires_in", 3599},
                         {"token_type", "Bearer"},
                         {"scope", "openid email profile"},
                         {"id_token", google.issueIdToken(taken.email, google.nonce_.value_or(taken.nonce))}});
  });
}

}  // namespace zelvo::fakecloud
