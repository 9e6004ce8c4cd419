/*
 * Chooses the words and checks for the screens that stand between a user and the app: an outdated
 * build, a missing date of birth, an account held to support and a pending deletion. Text from the
 * service is preferred where it is usable, with built-in wording as the fallback. The functions
 * keep no state, and those returning an optional use none for "nothing to show".
 */
#include "core/account/gate_words.h"

#include <algorithm>
#include <cmath>

#include "core/models/date_of_birth.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::account {

namespace {
// Shared by the check before sending and the service's refusal, so both read the same.
constexpr const char* kTooYoung = "You need to be 13 or older to use Zelvo Cloud.";
}  // namespace

std::string updateMessage(const std::optional<models::AppRelease>& release) {
  // Trimming only decides whether the message is blank; a message that has text is returned with
  // its own whitespace.
  if (release && release->message && !trimWhitespace(*release->message).empty()) return *release->message;
  return "This version of Zelvo Cloud is too old to keep talking to the service. Updating takes a moment and "
         "everything is exactly where you left it.";
}

std::string updateWebsite(const std::optional<models::AppRelease>& release, std::string_view siteOrigin) {
  if (release && release->url) {
    // Unlike the message, the address is returned trimmed, and one of nothing but whitespace falls
    // through to the site's page.
    const std::string address(trimWhitespace(*release->url));
    if (!address.empty()) return address;
  }
  return std::string(siteOrigin) + "/download";
}

std::string updateButtonLabel(bool restarting, std::optional<double> progress) {
  if (restarting) return "Restarting…";
  if (progress) {
    // Clamping comes before the rounding, so 1.7 shows 100% and -0.2 shows 0%; 0.999 stays at 99%,
    // as 100% needs the full value.
    const int percent = static_cast<int>(std::floor(std::clamp(*progress, 0.0, 1.0) * 100));
    return "Downloading (" + std::to_string(percent) + "%)";
  }
  return "Update Zelvo Cloud";
}

std::string updateFooter(std::string_view version, const std::optional<models::AppRelease>& release) {
  std::string footer = "You have " + std::string(version);
  if (release && !release->minimum.empty()) footer += " · " + release->minimum + " is the minimum";
  return footer;
}

std::optional<std::string> dateOfBirthProblem(const std::optional<CivilTime>& date, const Clock& clock) {
  if (!date) return "Enter your date of birth";
  if (!DateOfBirth::oldEnough(*date, clock)) return kTooYoung;
  return std::nullopt;
}

std::string dateOfBirthRefusal(const std::string& code, const std::string& message) {
  if (code == "too_young") return kTooYoung;
  if (code == "invalid_date_of_birth") return "That date of birth doesn't look right.";
  if (code == "date_of_birth_locked") return "Your date of birth is already set. Contact support to change it.";
  // An unlisted code shows the service's own message unchanged.
  return message;
}

std::optional<std::string> supportReplyNote(int unread) {
  if (unread <= 0) return std::nullopt;
  if (unread == 1) return "Support has replied";
  return std::to_string(unread) + " conversations have a reply";
}

std::optional<std::string> supportCheckNote(std::optional<bool> stillHeld) {
  // Two different empties meet here: no answer means the check failed and gets a sentence, while
  // an answer of false gives no note.
  if (!stillHeld) return "Couldn't check just now. Try again in a moment.";
  if (*stillHeld) return "Still suspended. Support will reply here when that changes.";
  return std::nullopt;
}

std::string deletionPendingMessage(std::optional<Instant> purgeAt, const TimeZone& zone) {
  if (!purgeAt) {
    return "You asked for this account to be deleted. It is kept for 30 days from then, and is then deleted for good.";
  }
  return "You asked for this account to be deleted. It will be deleted for good on " + Fmt::dateLong(*purgeAt, zone) +
         ".";
}

}  // namespace zelvo::account
