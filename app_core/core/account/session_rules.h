#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/device_login_views.h"
#include "core/util/time.h"

namespace zelvo::account {

// "Active now" under 6 minutes (or in the future), then minutes, hours and whole days; empty without a last-seen
// instant.
std::string lastSeenText(const api::ApiAccountSession& session, Instant now);
// The activity of another device's row: when it was last seen and how often it signed in, the known parts joined.
std::string activityLine(const api::ApiAccountSession& session, Instant now);
// The sessions in the order shown: this computer's first, then the latest activity first (last seen, else signed
// in), then those without either in the service's order. Stable and total, so any answer sorts safely.
std::vector<api::ApiAccountSession> sortedSessions(std::vector<api::ApiAccountSession> sessions);
// The page header's subtitle: none before a list is known.
std::optional<std::string> sessionsSubtitle(const std::optional<std::size_t>& count);
// The toast once other devices were signed out.
std::string othersSignedOutText(std::int64_t count);

}  // namespace zelvo::account
