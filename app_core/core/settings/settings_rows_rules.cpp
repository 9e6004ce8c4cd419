/*
 * Derives what the settings rows show, and whether they can be used, from the update state, the
 * control style and the notification switches. The functions keep no state, and their order of
 * tests is what settles which of several facts wins.
 */
#include "core/settings/settings_rows_rules.h"

#include <algorithm>
#include <cmath>

namespace zelvo::settings {

std::optional<std::string> updateStatusLine(const UpdateFacts& facts) {
  if (facts.progress) {
    // Rounding down keeps 100% for a finished download: 0.999 shows 99. The clamp holds a progress
    // outside 0..1 within 0 to 100.
    const int percent = static_cast<int>(std::floor(std::clamp(*facts.progress, 0.0, 1.0) * 100));
    return "Downloading version " + facts.releaseVersion + " (" + std::to_string(percent) + "%)";
  }
  if (facts.downloaded) return "Version " + *facts.downloaded + " is ready. It needs a restart";
  if (facts.checking) return "Asking the server...";
  if (!facts.lastCheck) return std::nullopt;
  switch (*facts.lastCheck) {
    case models::UpdateCheck::available: return "Version " + facts.releaseVersion + " is out";
    case models::UpdateCheck::current: return "This is the newest version";
    case models::UpdateCheck::unpublished: return "Nothing published for this platform yet";
    case models::UpdateCheck::unreachable: return "The server could not be reached";
  }
  return std::nullopt;
}

UpdateButton updateButton(const UpdateFacts& facts) {
  // Tested before the plain downloaded case, which would otherwise match first and offer the
  // restart again while one is under way.
  if (facts.downloaded && facts.restarting) return {"Restarting...", std::nullopt, UpdateAction::none};
  if (facts.downloaded) return {"Restart", "Restart to update", UpdateAction::restart};
  // Work in progress carries no action, so the button cannot start the same work twice.
  if (facts.progress) return {"Downloading...", std::nullopt, UpdateAction::none};
  if (facts.checking) return {"Checking...", std::nullopt, UpdateAction::none};
  if (facts.updateAvailable) return {"Get it", std::nullopt, UpdateAction::check};
  return {"Check now", std::nullopt, UpdateAction::check};
}

BackRow backRow(models::ControlStyle style, models::BackAction stored) {
  // The stored choice is only passed over for display, not changed, so it shows again once the
  // button is visible.
  if (style == models::ControlStyle::hidden) {
    return {models::BackAction::controlsThenExit,
            "Fixed while the button is hidden, or nothing would open the controls", false};
  }
  return {stored, std::string(models::hintOf(stored)), true};
}

std::string controlStyleExplanation(models::ControlStyle style) {
  return std::string(models::kControlStyles.labelOf(style)) + ": " + std::string(models::hintOf(style)) + ".";
}

std::string diagnosticsExplanation(bool hasLogFile) {
  return hasLogFile ? "A log of what the app did, kept on this machine. Nothing in it is sent anywhere."
                    : "A log of what the app did, kept while it runs.";
}

CategorySwitch categorySwitch(bool channelOn, const models::NotificationSettings::Switches& entries,
                              models::NotificationCategory category, bool offWhileInert) {
  const auto entry = entries.find(category);
  // A missing entry means on, so only an explicit false turns a category off.
  const bool stored = entry == entries.end() || entry->second;
  // With the channel off, a stored true shows false if offWhileInert is set and true if not;
  // either way the switch is disabled and the stored value is untouched.
  if (!channelOn) return {offWhileInert ? false : stored, false};
  return {stored, true};
}

}  // namespace zelvo::settings
