#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/desktop/google/google_auth_failure.h"
#include "core/desktop/google/google_auth_settings.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo {

class GoogleBrowserSignIn;

// A loopback request that is not an answer to this attempt; stale when it carries a code or an error for another.
struct LoopbackIgnored {
  bool stale = false;
  bool operator==(const LoopbackIgnored&) const = default;
};
// Google answered with an error code.
struct LoopbackError {
  std::string code;
  bool cancelled() const { return code == "access_denied"; }  // the user declined
  bool operator==(const LoopbackError&) const = default;
};
// Google answered with an authorization code.
struct LoopbackCode {
  std::string code;
  bool operator==(const LoopbackCode&) const = default;
};
using LoopbackRequest = std::variant<LoopbackIgnored, LoopbackError, LoopbackCode>;

// The shared operations of signing in with Google in the browser: an installed app's authorization-code flow with a
// PKCE challenge (S256) and a loopback redirect.
class GoogleDesktopAuth {
 public:
  GoogleDesktopAuth() = delete;

  // Cancels the current attempt, if any, and starts a new one (running before this returns) that is then current.
  // Its time limit runs on `clock`.
  static std::shared_ptr<GoogleBrowserSignIn> start(Clock& clock);
  static std::shared_ptr<GoogleBrowserSignIn> start(GoogleAuthSettings settings, Clock& clock);
  // The attempt that is running, or null.
  static std::shared_ptr<GoogleBrowserSignIn> current();

  // `n` bytes of the secure random source, base64url without padding.
  static std::string randomToken(std::size_t n);
  // The S256 challenge of a code verifier.
  static std::string challengeFor(std::string_view verifier);
  static std::string authorizationUrl(const GoogleAuthSettings& settings, std::string_view redirectAddress,
                                      std::string_view verifier, std::string_view state, std::string_view nonce);
  // What a request to the loopback server (its path and query) says to an attempt with `state`.
  static LoopbackRequest readRedirect(std::string_view target, std::string_view state);

  // Exchanges the code for an ID token with a client of its own; throws GoogleAuthFailure for the token endpoint's
  // refusals and for network failures, anything else unchanged.
  [[nodiscard]] static Task<std::string> exchangeCode(GoogleAuthSettings settings, std::string code,
                                                      std::string redirectAddress, std::string verifier);

  // One self-contained page for the browser tab (no script, nothing from outside); every text is HTML-escaped.
  static std::string page(std::string_view body, std::string_view heading, bool ok = true);
  static std::string failurePage(const GoogleAuthFailure& failure);

  // The keys a failure is recorded with for crash reports.
  static std::map<std::string, std::string> crashKeys(const GoogleAuthFailure& failure);
};

}  // namespace zelvo
