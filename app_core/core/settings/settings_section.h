#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/theme/icons/icon_spec.h"
#include "core/util/value_notifier.h"

namespace zelvo::settings {

// The twelve sections of the settings dialog, in the order the rail lists them.
enum class SettingsSection {
  profile,
  security,
  sessions,
  appearance,
  notifications,
  privacy,
  controls,
  behaviour,
  status,
  support,
  legal,
  developer,
};

inline constexpr int kSettingsSectionCount = 12;

struct SectionInfo {
  std::string_view name;  // "/settings/<name>"
  std::string_view title;
  std::string_view subtitle;
  std::string_view group;  // the rail's heading
  const IconSpec* icon;
  std::vector<std::string_view> keywords;  // lower case
};

const SectionInfo& sectionInfo(SettingsSection section);
std::string_view sectionName(SettingsSection section);
std::string_view sectionTitle(SettingsSection section);
std::optional<SettingsSection> sectionNamed(std::string_view name);

// Every section, leaving out the developer one unless developer settings are on.
std::vector<SettingsSection> shownSections(bool developerUnlocked);

// Whether a search text finds the section: by its title, its group or a keyword (never the subtitle), ignoring case
// and the blanks around the text; an empty text finds every section.
bool sectionMatches(SettingsSection section, std::string_view query);

// One line of the rail: a group heading, or a section's entry.
struct RailLine {
  std::optional<std::string_view> heading;
  std::optional<SettingsSection> section;
  bool firstHeading = false;
  bool operator==(const RailLine&) const = default;
};
// The rail's lines for `query`: each run of one group under its heading. Empty when nothing matches.
std::vector<RailLine> railLines(const std::vector<SettingsSection>& shown, std::string_view query);

// The section selected after the search text became `query`: the current one while it matches or nothing matches,
// else the first match.
SettingsSection selectionAfterSearch(const std::vector<SettingsSection>& shown, std::string_view query,
                                     SettingsSection selected);

// The section the open settings dialog shows (the dialog that published last), none while no dialog is open.
ValueNotifier<std::optional<SettingsSection>>& settingsSectionShown();

// The shell marks its Support entry while the dialog shows support or status.
bool sectionOverSupport(std::optional<SettingsSection> shown);

}  // namespace zelvo::settings
