#pragma once

#include <string>
#include <string_view>

namespace zelvo {

// The one redaction step for log lines and error texts: every secret value becomes "***".
//  - `name=value` pairs (query strings, form bodies, "ticket=…" in a sentence) and JSON members `"name": value`
//    (strings and numbers; also inside JSON escaped into a string), for the names ticket, token, access_token,
//    refresh_token, id_token, password and device_secret, in any letter case;
//  - the credential after "Bearer " (an Authorization header or anything quoting it).
// Everything else is left as it is. Secrets in other shapes are the caller's to keep out.
std::string redactSecrets(std::string_view text);

}  // namespace zelvo
