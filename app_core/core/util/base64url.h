#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Base64url without "=" padding (RFC 4648 section 5), as tokens and PKCE values carry it.
std::string base64UrlEncode(std::string_view bytes);
// The bytes of base64url text, missing padding tolerated; none for a character outside the alphabet.
std::optional<std::string> base64UrlDecode(std::string_view text);

// The claims of a JSON Web Token: three dot-separated parts whose middle one is base64url UTF-8 JSON of an object.
// None for anything else. Reading claims says nothing about whether the token is genuine.
std::optional<nlohmann::json> jwtClaims(std::string_view token);

}  // namespace zelvo
