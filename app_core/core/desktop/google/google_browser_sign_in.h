#pragma once

#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "core/desktop/google/google_auth_failure.h"
#include "core/desktop/google/google_auth_settings.h"
#include "core/util/async/completer.h"
#include "core/util/clock.h"
#include "core/util/gptr.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace zelvo {

// One browser sign-in: a loopback server on 127.0.0.1 waits (within the time limit) for the browser to come back
// with a code, which is exchanged for an ID token. Made by GoogleDesktopAuth::start; main loop only.
class GoogleBrowserSignIn : public std::enable_shared_from_this<GoogleBrowserSignIn> {
 public:
  // The ID token, or none when the attempt was cancelled (by the app or by the user on Google's page).
  using Outcome = std::optional<std::string>;

  GoogleBrowserSignIn(GoogleAuthSettings settings, Clock& clock);
  ~GoogleBrowserSignIn();
  GoogleBrowserSignIn(const GoogleBrowserSignIn&) = delete;
  GoogleBrowserSignIn& operator=(const GoogleBrowserSignIn&) = delete;

  // Completes exactly once: the token, none, or a GoogleAuthFailure.
  Future<Outcome> result() const { return result_.future(); }
  bool done() const { return result_.isCompleted(); }
  bool cancelled() const { return cancelled_; }
  bool handled() const { return handled_; }

  // Unless done: cancelled, completing with none. A code exchange under way still answers the browser tab.
  void cancel();
  // Opens the authorization address again; false before the server listens, once done, or when the opener fails.
  [[nodiscard]] Task<bool> openAgain();

  const std::string& codeVerifier() const { return codeVerifier_; }
  const std::string& state() const { return state_; }
  const std::string& nonce() const { return nonce_; }
  // Set once the server listens.
  const std::optional<std::string>& authorizationAddress() const { return authorizationAddress_; }
  const std::string& redirectAddress() const { return redirectAddress_; }

 private:
  friend class GoogleDesktopAuth;
  struct HeldReply;

  static Task<void> run(std::shared_ptr<GoogleBrowserSignIn> self);
  static void onRequest(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                        gpointer self);
  static Task<void> exchange(std::shared_ptr<GoogleBrowserSignIn> self, std::shared_ptr<HeldReply> reply,
                             std::string code);
  void take(SoupServerMessage* message);
  void finish(Outcome outcome);
  void fail(const GoogleAuthFailure& failure);
  void close();

  GoogleAuthSettings settings_;
  Clock& clock_;
  std::string codeVerifier_;
  std::string state_;
  std::string nonce_;
  Completer<Outcome> result_;
  GPtr<SoupServer> server_;
  Timer timer_;
  std::optional<std::string> authorizationAddress_;
  std::string redirectAddress_;
  bool handled_ = false;
  bool cancelled_ = false;
};

}  // namespace zelvo
