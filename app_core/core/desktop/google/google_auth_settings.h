#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/api/api_config.h"
#include "core/util/async/task.h"

namespace zelvo {

// Opens an address in the browser and answers whether it could.
using GoogleOpener = std::function<Task<bool>(std::string address)>;

// What every browser sign-in attempt is given. The client id, its secret and the two endpoints are build settings
// (CMake cache variables); ZELVO_GOOGLE_CLIENT_ID, ZELVO_GOOGLE_CLIENT_SECRET, ZELVO_GOOGLE_AUTH_URL and
// ZELVO_GOOGLE_TOKEN_URL override them (the local double, tests), read once at first use. The secret is only ever
// sent to the token endpoint: never logged, never put in an error text.
struct GoogleAuthSettings {
  std::string clientId;
  std::string clientSecret;
  std::string authorizationEndpoint;
  std::string tokenEndpoint;
  GoogleOpener opener;  // Launcher::open unless a test gives another
  std::chrono::microseconds timeLimit = std::chrono::seconds(300);

  // A client id and secret are set and both endpoints are usable addresses (https, or http to this machine).
  bool configured() const;

  // The build settings under the overrides found through `lookup`; the opener is Launcher::open.
  static GoogleAuthSettings resolve(const api::ApiConfig::Lookup& lookup);
  // The process's settings, from the environment at first use.
  static const GoogleAuthSettings& defaults();
};

}  // namespace zelvo
