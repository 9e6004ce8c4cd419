/*
 * Describes the sections of the settings dialog and answers which of them the rail lists, finds by
 * search and keeps selected. One table holds the wording, group, icon and keywords, and the
 * section's enum value is its index there. sectionMatches is the single test of a search text;
 * railLines and selectionAfterSearch both go through it, so the listed entries and the selection
 * agree. Callers pass the result of shownSections to those two, which is how the developer section
 * stays out of a search while locked.
 */
#include "core/settings/settings_section.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo::settings {
namespace {

using enum IconPaint;

// The table below stores the addresses of these icons, so they must live as long as it does;
// namespace scope gives them that.
const IconSpec kPersonIcon{{iconCircle(stroke, 12, 8, 3.6), iconPath(stroke, "M5 20a7 7 0 0 1 14 0")}};
const IconSpec kKeyIcon{
    {iconCircle(stroke, 8.5, 12, 4), iconPath(stroke, "M12.5 12H19"), iconPath(stroke, "M16.5 12v3.5")}};
const IconSpec kPhoneIcon{{iconRect(stroke, 6.5, 2.5, 11, 19, 3.2), iconCircle(fill, 12, 5.6, 0.9)}};
const IconSpec kMoonIcon{{iconPath(stroke, "M20.5 14.3A8.8 8.8 0 0 1 9.7 3.6a8.8 8.8 0 1 0 10.8 10.7Z")}};
const IconSpec kBellIcon{{iconPath(stroke, "M6 10a6 6 0 0 1 12 0c0 4 1.5 5.5 1.5 5.5h-15S6 14 6 10Z"),
                          iconPath(stroke, "M10.3 19a2 2 0 0 0 3.4 0")}};
const IconSpec kSignalIcon{{iconPath(stroke, "M2.5 9.5a14 14 0 0 1 19 0"), iconPath(stroke, "M5.8 13a9.5 9.5 0 0 1 12.4 0"),
                            iconPath(stroke, "M9 16.3a5 5 0 0 1 6 0"), iconCircle(fill, 12, 19.3, 1)}};
const IconSpec kHeadsetIcon{{iconPath(stroke, "M4.4 14.6v-2.4a7.6 7.6 0 0 1 15.2 0v2.4"),
                             iconRect(stroke, 2.6, 12.4, 3.6, 6.4, 1.8), iconRect(stroke, 17.8, 12.4, 3.6, 6.4, 1.8),
                             iconPath(stroke, "M19.6 18.8v.5a2.6 2.6 0 0 1-2.6 2.6h-2.6")}};
const IconSpec kLegalIcon{{iconPath(stroke, "M13 4H7a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V10l-6-6Z"),
                           iconPath(stroke, "M13 4v6h6")}};

// Rows must stand in the order of SettingsSection, since lookups cast the enum to an index. A new
// section needs its enum value, its row and a higher kSettingsSectionCount together. Sections of
// one group must stay next to each other, or the rail would repeat the group's heading. The table
// is built on the first call and lives until the process ends, so references and views into it
// stay valid.
const std::array<SectionInfo, kSettingsSectionCount>& sectionTable() {
  static const std::array<SectionInfo, kSettingsSectionCount> table{{
      {"profile", "Profile", "Your name, email and picture.", "Account", &kPersonIcon,
       {"name", "email", "avatar", "photo"}},
      {"security", "Sign-in and security", "Your password, passkeys and two-factor sign-in.", "Account", &kKeyIcon,
       {"password", "passkey", "two factor", "2fa", "authenticator"}},
      {"sessions", "Where you're signed in", "Every device and browser signed in to this account.", "Account",
       &kPhoneIcon, {"devices", "browsers", "sign out", "sessions"}},
      {"appearance", "Appearance", "How the app looks, and how a phone fills its window.", "This app", &kMoonIcon,
       {"theme", "light", "dark", "colour", "color", "full screen", "fullscreen", "fit", "fill", "picture", "latency",
        "delay", "lag"}},
      {"notifications", "Notifications", "Push and email are separate. The app's own list shows everything.",
       "This app", &kBellIcon, {"push", "email", "quiet hours", "alerts"}},
      {"privacy", "Privacy", "What this device sends to help fix crashes and failed sign-ins.", "This app",
       &icons::eyeSlashed, {"privacy", "analytics", "crash", "reports", "data", "tracking"}},
      {"controls", "Controls", "How you reach the keyboard, the navigation keys and the volume.", "Phones",
       &icons::sliders, {"control button", "back", "navigation keys", "tour", "side"}},
      {"behaviour", "Behaviour", "The screen, haptics and logs. These follow your account.", "Phones", &icons::gear,
       {"awake", "sleep", "haptics", "logs", "diagnostics"}},
      {"status", "Help and status", "Guides and answers, and how the service is right now.", "Help", &kSignalIcon,
       {"help centre", "help center", "guides", "answers", "status", "outage", "regions"}},
      {"support", "Support", "Your conversations with us, and a new one.", "Help", &kHeadsetIcon,
       {"contact", "help", "problem", "bug", "ticket", "conversation", "message us"}},
      {"legal", "Legal", "The terms this account is held on.", "Help", &kLegalIcon,
       {"terms", "privacy", "acceptable use", "refund"}},
      {"developer", "Developer", "Diagnostics for support and testing.", "Help", &icons::gear,
       {"developer", "diagnostics", "latency", "tour", "welcome", "log"}},
  }};
  return table;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  // The character is taken as unsigned because std::tolower is undefined for negative values,
  // which bytes above 127 would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into the caller's text and must not outlive it; a text of only blanks comes
// back empty.
std::string_view trimBlanks(std::string_view text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

// at() throws std::out_of_range for a value outside the table instead of reading past its end.
const SectionInfo& sectionInfo(SettingsSection section) { return sectionTable().at(static_cast<std::size_t>(section)); }
std::string_view sectionName(SettingsSection section) { return sectionInfo(section).name; }
std::string_view sectionTitle(SettingsSection section) { return sectionInfo(section).title; }

std::optional<SettingsSection> sectionNamed(std::string_view name) {
  for (int i = 0; i < kSettingsSectionCount; ++i) {
    // The comparison is exact, so "Privacy" with a capital does not find the section named
    // "privacy".
    if (sectionTable()[static_cast<std::size_t>(i)].name == name) return static_cast<SettingsSection>(i);
  }
  return std::nullopt;
}

std::vector<SettingsSection> shownSections(bool developerUnlocked) {
  std::vector<SettingsSection> shown;
  for (int i = 0; i < kSettingsSectionCount; ++i) {
    const auto section = static_cast<SettingsSection>(i);
    if (section != SettingsSection::developer || developerUnlocked) shown.push_back(section);
  }
  return shown;
}

bool sectionMatches(SettingsSection section, std::string_view query) {
  // Only the query, title and group are lowered here; "  DARK " becomes "dark" and finds
  // Appearance through its keyword.
  const std::string q = lowerAscii(trimBlanks(query));
  if (q.empty()) return true;
  const SectionInfo& info = sectionInfo(section);
  if (lowerAscii(info.title).find(q) != std::string::npos) return true;
  // A match on the group brings in the whole group: "phones" finds both Controls and Behaviour.
  if (lowerAscii(info.group).find(q) != std::string::npos) return true;
  // Keywords are compared as they stand, so one with a capital in the table could not be found by
  // that letter. A part of a keyword is enough: "pass" finds "passkey".
  return std::any_of(info.keywords.begin(), info.keywords.end(),
                     [&](std::string_view keyword) { return keyword.find(q) != std::string_view::npos; });
}

// Searching "privacy" with all sections shown gives four lines: the heading "This app", Privacy,
// the heading "Help", and Legal, which has the word among its keywords.
std::vector<RailLine> railLines(const std::vector<SettingsSection>& shown, std::string_view query) {
  std::vector<RailLine> lines;
  std::optional<std::string_view> group;
  for (SettingsSection section : shown) {
    // Sections that don't match are skipped before the group is looked at, so a group with no
    // match gets no heading.
    if (!sectionMatches(section, query)) continue;
    const std::string_view its = sectionInfo(section).group;
    // An empty optional differs from every group, so the first match always opens with a heading,
    // and that one alone is marked firstHeading.
    if (group != its) {
      lines.push_back({.heading = its, .firstHeading = !group.has_value()});
      group = its;
    }
    lines.push_back({.section = section});
  }
  return lines;
}

// With Profile selected, "lag" moves the selection to Appearance, while a text that finds nothing
// leaves it on Profile.
SettingsSection selectionAfterSearch(const std::vector<SettingsSection>& shown, std::string_view query,
                                     SettingsSection selected) {
  std::optional<SettingsSection> first;
  for (SettingsSection section : shown) {
    if (!sectionMatches(section, query)) continue;
    // The loop cannot stop at the first match, since the current selection may come later in the
    // list and takes precedence. A selection that is not in `shown` cannot be kept this way and
    // gives way to the first match.
    if (section == selected) return selected;
    if (!first) first = section;
  }
  return first.value_or(selected);
}

// Every caller gets the same notifier, created on the first call with no section shown.
ValueNotifier<std::optional<SettingsSection>>& settingsSectionShown() {
  static ValueNotifier<std::optional<SettingsSection>> shown{std::nullopt};
  return shown;
}

bool sectionOverSupport(std::optional<SettingsSection> shown) {
  // An empty optional equals neither value, so a closed dialog gives false.
  return shown == SettingsSection::support || shown == SettingsSection::status;
}

}  // namespace zelvo::settings
