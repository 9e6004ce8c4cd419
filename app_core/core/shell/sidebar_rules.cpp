/*
 * Holds the sidebar's fixed tab rows and the small rules for its labels, marks and update notice.
 * The results follow from the arguments alone, and the row table is built once, on the first call.
 */
#include "core/shell/sidebar_rules.h"

#include <cmath>

#include "core/shell/shell_tab.h"
#include "core/theme/icons/app_icons.h"

namespace zelvo::shell {

const std::array<SidebarEntry, 6>& sidebarEntries() {
  static const std::array<SidebarEntry, 6> entries{{
      {ShellTab::phones, "Phones", &icons::phone},
      {ShellTab::store, "Store", &icons::tag},
      {ShellTab::wallet, "Wallet", &icons::wallet},
      {ShellTab::proxies, "Proxies", &icons::shield},
      {ShellTab::learn, "Learn", &icons::book},
      {ShellTab::support, "Support", &icons::headset},
  }};
  return entries;
}

std::string unreadLabel(std::string_view title, int count) {
  std::string label(title);
  if (count >= 1) label += ", " + std::to_string(count) + " unread";
  return label;
}

bool railMarks(int tab, int selectedTab, std::optional<int> swappedTab) {
  return swappedTab.value_or(selectedTab) == tab;
}

UpdateNotice updateNotice(std::optional<double> progress, const std::optional<std::string>& version,
                          bool restarting) {
  UpdateNotice notice;
  notice.restarting = restarting;
  // A waiting version wins over progress, so a notice given both is ready and its percent stays 0.
  if (version) {
    notice.kind = UpdateNotice::Kind::ready;
    notice.version = *version;
  } else if (progress) {
    notice.kind = UpdateNotice::Kind::downloading;
    const double clamped = std::isfinite(*progress) ? std::min(1.0, std::max(0.0, *progress)) : 0.0;
    // The small addend offsets binary rounding before the floor: 0.29 * 100 comes out just under
    // 29 and would show as 28.
    notice.percent = static_cast<int>(std::floor(clamped * 100 + 1e-9));
  }
  return notice;
}

}  // namespace zelvo::shell
