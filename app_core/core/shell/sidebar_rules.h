#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/theme/icons/icon_spec.h"

namespace zelvo::shell {

// One tab row of the sidebar.
struct SidebarEntry {
  int tab;
  std::string_view title;
  const IconSpec* icon;
};

// The six rows in their order (no Account).
const std::array<SidebarEntry, 6>& sidebarEntries();

// A row's or rail item's name for assistive technology: the title, then ", N unread" from a count of 1.
std::string unreadLabel(std::string_view title, int count);

// The rail marks the swapped-in tab when there is one, else the selected tab; the notifications swapped in (-1)
// mark only the Notifications item.
bool railMarks(int tab, int selectedTab, std::optional<int> swappedTab);
// The tab the sidebar marks: Support while the settings dialog shows its support or status section.
inline int sidebarSelectedTab(int tab, bool settingsOverSupport) { return settingsOverSupport ? 2 : tab; }
// The group the sidebar marks: the shell's group on the Phones tab, unless the settings dialog stands over Support.
inline std::optional<std::string> sidebarActiveGroup(int tab, bool settingsOverSupport,
                                                     const std::optional<std::string>& group) {
  return tab == 0 && !settingsOverSupport ? group : std::nullopt;
}
inline bool railMarksNotifications(std::optional<int> swappedTab) { return swappedTab == -1; }

// The notice of a downloaded update, from the download's progress and the version waiting for a restart.
struct UpdateNotice {
  enum class Kind { none, downloading, ready };
  Kind kind = Kind::none;
  int percent = 0;        // downloading: the progress in whole percent, rounded down
  std::string version;    // ready
  bool restarting = false;

  std::string percentText() const { return std::to_string(percent) + "%"; }
  // Downloading: what assistive technology reads for the whole notice.
  std::string downloadingLabel() const { return "Downloading update, " + percentText(); }
  std::string readyLine() const { return "Version " + version + " needs a restart"; }
  std::string buttonText() const { return restarting ? "Restarting..." : "Restart"; }
  // The rail shows only an update that waits for a restart.
  bool railShows() const { return kind == Kind::ready; }
  std::string railLabel() const { return restarting ? "Restarting..." : "Restart to update to " + version; }

  bool operator==(const UpdateNotice&) const = default;
};
UpdateNotice updateNotice(std::optional<double> progress, const std::optional<std::string>& version,
                          bool restarting);

// What the round account picture shows.
enum class AvatarLook { shimmer, initials, picture };
inline AvatarLook avatarLook(bool loading, bool hasPicture) {
  if (hasPicture) return AvatarLook::picture;
  return loading ? AvatarLook::shimmer : AvatarLook::initials;
}

// The sidebar's search field shows only for an account with phones; the list area shows skeletons while the
// first list loads, then the empty note.
enum class SidebarListArea { phones, skeletons, noPhonesYet };
inline SidebarListArea sidebarListArea(bool hasPhones, bool loading) {
  if (hasPhones) return SidebarListArea::phones;
  return loading ? SidebarListArea::skeletons : SidebarListArea::noPhonesYet;
}

}  // namespace zelvo::shell
