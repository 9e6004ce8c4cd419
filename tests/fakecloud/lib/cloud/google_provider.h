#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::fakecloud {

class FakeCloud;

// Google's side of a desktop sign-in, for tests and the run command: an authorization page that sends the browser
// straight back to the app's loopback address with a code (or an error), and a token endpoint that checks the PKCE
// verifier against the challenge and issues an ID token carrying the nonce. The double's Google sign-in route
// accepts the ID tokens issued here.
class GoogleProvider {
 public:
  static constexpr std::string_view kAuthorizationPath = "/google/auth";
  static constexpr std::string_view kTokenPath = "/google/token";
  static constexpr std::string_view kClientId = "fakecloud-desktop.apps.googleusercontent.com";
  static constexpr std::string_view kClientSecret = "GOCSPX-fakecloudDesktopSecret-0123456";

  // Who the authorization page signs in: the demo account unless set.
  void setAccount(std::string email) { email_ = std::move(email); }
  const std::string& account() const { return email_; }
  // The authorization page answers with this error (for example "access_denied") instead of a code, until cleared.
  void setAuthorizationError(std::optional<std::string> error) { authorizationError_ = std::move(error); }
  // ID tokens carry this nonce instead of the one the app asked for, until cleared.
  void setNonce(std::optional<std::string> nonce) { nonce_ = std::move(nonce); }

  // An ID token for `email` with `nonce`, JWT-shaped; accepted by the Google sign-in route.
  std::string issueIdToken(const std::string& email, const std::string& nonce);
  // The account e-mail of an ID token issued here.
  std::optional<std::string> accountOf(std::string_view idToken) const;

 private:
  friend void installGoogleProviderRoutes(FakeCloud& cloud);
  struct Grant {
    std::string redirectUri;
    std::string challenge;
    std::string nonce;
    std::string email;
  };

  std::string email_ = "demo@zelvo.test";
  std::optional<std::string> authorizationError_;
  std::optional<std::string> nonce_;
  std::map<std::string, Grant> grants_;  // by code, each used once
  std::map<std::string, std::string> idTokens_;
  int issued_ = 0;
};

void installGoogleProviderRoutes(FakeCloud& cloud);

}  // namespace zelvo::fakecloud
