#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/preferences.h"

namespace zelvo::account {

// What the account page's security row sums up.
struct SecurityFacts {
  bool loading = false;  // signed in, the account not read yet
  bool authenticator = false;
  bool emailCodes = false;
  std::int64_t passkeys = 0;
};

// "Loading…", else the second factors joined with " · ", else "Password only".
std::string securitySummary(const SecurityFacts& facts);
// The control style's label, then what Back does in the viewer.
std::string viewerSummary(const models::Preferences& preferences);
// The support row's line by how many conversations have an unread reply; none when none has.
std::optional<std::string> supportRepliesLine(int conversations);
// The public top-up page as the account-number note shows it: without scheme, and without a leading "www.".
std::string rechargePageShown(std::string_view siteOrigin);

}  // namespace zelvo::account
