#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// The one redaction step for log lines and error texts: every secret value becomes "***".
//  - `name=value` pairs (query strings, form bodies, "ticket=…" in a sentence) and JSON members `"name": value`
//    (strings and numbers; also inside JSON escaped into a string) whose name, in any letter case, is password,
//    passwd, secret, ticket or token, or ends in one of them after "_" or in camel case (new_password, totp_secret,
//    access_token, refreshToken, accessToken), or is api_key or code_verifier; a bare `code=value` or
//    `user_code=value` pair (a sign-in code in a query);
//  - the credential after "Bearer " and the base64 credentials after "Basic " (an Authorization header or anything
//    quoting it), the value of a "Cookie:" or "Set-Cookie:" line, and the password of an address's
//    "user:password@".
// Everything else is left as it is. Secrets in other shapes are the caller's to keep out.
std::string redactSecrets(std::string_view text);

}  // namespace zelvo
