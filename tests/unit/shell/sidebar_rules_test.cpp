/*
 * Checks the choices behind the shell's sidebar: row order, tab slugs, unread labels, the marked
 * rail entry, the update notice, and what the avatar and list area show. Tests pass plain values
 * to the functions under test and compare what comes back, so nothing is shared between them and
 * their order doesn't matter. Tabs are integers; an empty optional stands for no swapped tab, no
 * download progress or no waiting version.
 */
#include "core/shell/sidebar_rules.h"

#include <gtest/gtest.h>

#include "core/shell/shell_tab.h"
#include "core/theme/icons/app_icons.h"

namespace zelvo::shell {
namespace {

TEST(SidebarRulesTest, TabsOrderAndSlugs) {
  std::vector<int> tabs;
  for (const auto& entry : sidebarEntries()) tabs.push_back(entry.tab);
  EXPECT_EQ(tabs, (std::vector<int>{0, 1, 4, 6, 5, 2})) << "no Account row";
  // Tab numbers are identifiers, not positions: 2 sits in the last row, and 3 has a slug but no
  // row. The order constant and the built entries must change together.
  EXPECT_EQ(std::vector<int>(kSidebarOrder.begin(), kSidebarOrder.end()), tabs);
  EXPECT_EQ(sidebarEntries()[5].icon, &icons::headset);

  const std::vector<std::pair<int, std::string>> slugs{{0, "devices"}, {1, "store"},  {2, "support"}, {3, "account"},
                                                       {4, "wallet"},  {5, "learn"}, {6, "proxies"}};
  for (const auto& [tab, slug] : slugs) {
    SCOPED_TRACE(slug);
    EXPECT_EQ(ShellTab::slug(tab), slug);
    EXPECT_EQ(ShellTab::ofSlug(slug), tab);
  }
  // Near misses for the lookup: a capital, a leading blank and a trailing slash must each give no
  // tab, so nothing is trimmed or folded.
  for (std::string_view text : {"Devices", "phones", "Wallet", "", " store", "devices/"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ShellTab::ofSlug(text), std::nullopt) << "slugs compare exactly";
  }
}

TEST(SidebarRulesTest, LabelsAddTheUnreadPartFromOne) {
  EXPECT_EQ(unreadLabel("Support", 0), "Support");
  EXPECT_EQ(unreadLabel("Support", 1), "Support, 1 unread");
  EXPECT_EQ(unreadLabel("Notifications", 12), "Notifications, 12 unread");
  EXPECT_EQ(unreadLabel("Notifications", -1), "Notifications") << "an unknown count reads as none";
}

TEST(SidebarRulesTest, TheRailMarksTheSwappedTabFirst) {
  struct Case {
    int tab;
    int selected;
    std::optional<int> swapped;
    bool marked;
  };
  // A swapped tab takes the mark from the selected one: with 0 selected and 4 swapped, 4 is marked
  // and 0 is not. A swap of -1 unmarks tab 0 too, because that value belongs to the notifications
  // entry checked below.
  const std::vector<Case> cases{
      {0, 0, std::nullopt, true}, {1, 0, std::nullopt, false}, {4, 0, 4, true}, {0, 0, 4, false},
      {5, 5, 5, true},            {0, 0, -1, false},            {0, 1, 0, true},
  };
  for (const auto& c : cases) {
    // 99 merely stands for no swapped tab in the trace text.
    SCOPED_TRACE(testing::Message() << c.tab << " " << c.selected << " " << c.swapped.value_or(99));
    EXPECT_EQ(railMarks(c.tab, c.selected, c.swapped), c.marked);
  }
  EXPECT_TRUE(railMarksNotifications(-1));
  EXPECT_FALSE(railMarksNotifications(std::nullopt));
  EXPECT_FALSE(railMarksNotifications(4));
}

TEST(SidebarRulesTest, UpdateNotice) {
  using Kind = UpdateNotice::Kind;
  EXPECT_EQ(updateNotice(std::nullopt, std::nullopt, false).kind, Kind::none);

  struct Case {
    double progress;
    int percent;
  };
  // Percentages are cut, not rounded, so 0.999 stays 99 until the download is complete. 0.29 * 100
  // is slightly below 29 in a double, so a bare cast would give 28. Values outside 0 to 1 are
  // clamped.
  for (auto c : std::vector<Case>{{0, 0}, {0.129, 12}, {0.29, 29}, {0.999, 99}, {1, 100}, {1.7, 100}, {-0.2, 0}}) {
    SCOPED_TRACE(c.progress);
    const auto notice = updateNotice(c.progress, std::nullopt, false);
    EXPECT_EQ(notice.kind, Kind::downloading);
    EXPECT_EQ(notice.percent, c.percent);
    EXPECT_FALSE(notice.railShows()) << "the rail shows no download";
  }
  EXPECT_EQ(updateNotice(0.42, std::nullopt, false).downloadingLabel(), "Downloading update, 42%");

  const auto ready = updateNotice(1.0, "2.4.0", false);
  EXPECT_EQ(ready.kind, Kind::ready) << "a waiting version wins over the progress";
  EXPECT_EQ(ready.readyLine(), "Version 2.4.0 needs a restart");
  EXPECT_EQ(ready.buttonText(), "Restart");
  EXPECT_TRUE(ready.railShows());
  EXPECT_EQ(ready.railLabel(), "Restart to update to 2.4.0");

  const auto restarting = updateNotice(std::nullopt, "2.4.0", true);
  EXPECT_EQ(restarting.buttonText(), "Restarting...");
  EXPECT_EQ(restarting.railLabel(), "Restarting...");
}

TEST(SidebarRulesTest, AvatarAndListAreaChoices) {
  EXPECT_EQ(avatarLook(true, false), AvatarLook::shimmer);
  EXPECT_EQ(avatarLook(false, false), AvatarLook::initials);
  EXPECT_EQ(avatarLook(true, true), AvatarLook::picture) << "a kept picture shows while loading";
  EXPECT_EQ(avatarLook(false, true), AvatarLook::picture);

  EXPECT_EQ(sidebarListArea(false, true), SidebarListArea::skeletons);
  EXPECT_EQ(sidebarListArea(false, false), SidebarListArea::noPhonesYet);
  EXPECT_EQ(sidebarListArea(true, true), SidebarListArea::phones);
}

TEST(SidebarRulesTest, SettingsOverSupportMarksSupportAndNoGroup) {
  const std::optional<std::string> work("g-work");
  EXPECT_EQ(sidebarSelectedTab(0, false), 0);
  // The flag overrides the given tab: 5 becomes 2, the tab whose slug is support.
  EXPECT_EQ(sidebarSelectedTab(5, true), 2);
  EXPECT_EQ(sidebarActiveGroup(0, false, work), work);
  EXPECT_EQ(sidebarActiveGroup(0, true, work), std::nullopt);
  EXPECT_EQ(sidebarActiveGroup(4, false, work), std::nullopt) << "only the Phones tab marks a group";
}

}  // namespace
}  // namespace zelvo::shell
