#include "core/api/passkey_authenticator.h"

namespace zelvo::api {

const UnavailablePasskeyAuthenticator& UnavailablePasskeyAuthenticator::instance() {
  static const UnavailablePasskeyAuthenticator one;
  return one;
}

Task<nlohmann::json> UnavailablePasskeyAuthenticator::getAssertion(nlohmann::json) const {
  throw PasskeyUnavailable();
  co_return nlohmann::json();  // never reached; makes this a coroutine so the failure surfaces at the await
}

Task<nlohmann::json> DevPasskeyAuthenticator::getAssertion(nlohmann::json) const {
  const std::string id = "mock:" + email_;
  co_return nlohmann::json{{"type", "public-key"}, {"id", id}, {"rawId", id}, {"mock", email_}};
}

}  // namespace zelvo::api
