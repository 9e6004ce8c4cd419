#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models/app_release.h"
#include "core/util/clock.h"
#include "core/util/time.h"
#include "core/util/local_time.h"

namespace zelvo::account {

// ---- A build too old to keep using ---------------------------------------------------------------------------------

// The release's message when it says something, else the built-in one.
std::string updateMessage(const std::optional<models::AppRelease>& release);
// The release's download address when it has one, else the public site's download page.
std::string updateWebsite(const std::optional<models::AppRelease>& release, std::string_view siteOrigin);
// "Restarting…", "Downloading (42%)" (rounded down) or "Update Zelvo Cloud".
std::string updateButtonLabel(bool restarting, std::optional<double> progress);
// "You have 1.2.3", with " · 1.4.0 is the minimum" when the release names one.
std::string updateFooter(std::string_view version, const std::optional<models::AppRelease>& release);

// ---- A missing date of birth ----------------------------------------------------------------------------------------

// Why `date` cannot be sent, or none when it can.
std::optional<std::string> dateOfBirthProblem(const std::optional<CivilTime>& date, const Clock& clock);
// The sentence for a refusal of the date by the service.
std::string dateOfBirthRefusal(const std::string& code, const std::string& message);

// ---- An account held to support -----------------------------------------------------------------------------------

// "Support has replied" for one unread conversation, "3 conversations have a reply" for more; none for none.
std::optional<std::string> supportReplyNote(int unread);
// The note after "Check again": still held, lifted (none) or the check failed (none as the answer).
std::optional<std::string> supportCheckNote(std::optional<bool> stillHeld);

// ---- An account in its grace period before deletion ----------------------------------------------------------------

// The sentence under the grace screen's title: the day of final deletion in the long form when it is known.
std::string deletionPendingMessage(std::optional<Instant> purgeAt, const TimeZone& zone = TimeZone::local());

}  // namespace zelvo::account
