#pragma once

#include <optional>
#include <string>

#include "core/util/time.h"

namespace zelvo::api {

// When an access token was issued (when it says) and when it expires, read from its JSON Web Token claims "iat"
// and "exp" only to time refreshes; judging the token is the service's business.
struct TokenLifetime {
  std::optional<Instant> issuedAt;
  Instant expiresAt;
};

// The lifetime of `accessToken`, none when it is not three dot-separated parts whose middle one is base64url JSON
// with a numeric "exp". Results are shared by every client of the process; the map is emptied before it grows past
// 8 entries. Main thread only.
std::optional<TokenLifetime> tokenLifetime(const std::string& accessToken);

}  // namespace zelvo::api
