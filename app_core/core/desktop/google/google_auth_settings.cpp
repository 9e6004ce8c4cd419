/*
 * Builds the settings of a browser sign-in by laying environment values over the ones compiled in.
 * defaults() does this once for the process, and configured() tells an attempt whether the result
 * can be used before it opens anything.
 */
#include "core/desktop/google/google_auth_settings.h"

#include <cstdlib>

#include "core/platform/launcher.h"

namespace zelvo {
namespace {

bool usableEndpoint(const std::string& address) {
  return api::ApiConfig::secureOrLoopback(address, "https", "http");
}

// A variable that is set but empty counts as unset, so it cannot blank out a build setting.
std::string valueOr(const api::ApiConfig::Lookup& lookup, const char* name, const char* fallback) {
  const char* value = lookup(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

bool GoogleAuthSettings::configured() const {
  return !clientId.empty() && !clientSecret.empty() && usableEndpoint(authorizationEndpoint) &&
         usableEndpoint(tokenEndpoint);
}

GoogleAuthSettings GoogleAuthSettings::resolve(const api::ApiConfig::Lookup& lookup) {
  GoogleAuthSettings settings;
  // The quoted name is looked up at run time; the same name unquoted is the build's own value,
  // used as the fallback.
  settings.clientId = valueOr(lookup, "ZELVO_GOOGLE_CLIENT_ID", ZELVO_GOOGLE_CLIENT_ID);
  settings.clientSecret = valueOr(lookup, "ZELVO_GOOGLE_CLIENT_SECRET", ZELVO_GOOGLE_CLIENT_SECRET);
  // The code and the secret travel to these: https, or plain http to this machine only.
  settings.authorizationEndpoint = api::ApiConfig::overrideFrom(lookup, "ZELVO_GOOGLE_AUTH_URL", "https", "http")
                                       .value_or(ZELVO_GOOGLE_AUTH_ENDPOINT);
  settings.tokenEndpoint = api::ApiConfig::overrideFrom(lookup, "ZELVO_GOOGLE_TOKEN_URL", "https", "http")
                               .value_or(ZELVO_GOOGLE_TOKEN_ENDPOINT);
  settings.opener = [](std::string address) { return Launcher::open(std::move(address)); };
  return settings;
}

const GoogleAuthSettings& GoogleAuthSettings::defaults() {
  // Initialised once, at the first call; later changes to the environment have no effect.
  static const GoogleAuthSettings settings = resolve([](const char* name) { return std::getenv(name); });
  return settings;
}

}  // namespace zelvo
