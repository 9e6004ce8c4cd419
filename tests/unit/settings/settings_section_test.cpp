/*
 * Checks which settings sections are shown and found, and how the settings dialog is laid out. The
 * list from shownSections is the input to the search, the rail and the selection, so the developer
 * section can turn up in them only when it is part of that list. The layout rules are pure
 * arithmetic on widths, heights and flags, and the tests give the numbers around each limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_dialog_rules.h"
#include "core/settings/settings_section.h"

namespace zelvo::settings {
namespace {

// Filters the shown sections in their own order, so the expected lists also pin the order of the
// sections.
std::vector<std::string> titlesMatching(std::string_view query, bool developer) {
  std::vector<std::string> titles;
  for (SettingsSection section : shownSections(developer)) {
    if (sectionMatches(section, query)) titles.emplace_back(sectionTitle(section));
  }
  return titles;
}

TEST(SettingsSectionTest, DeveloperIsShownOnlyOnceUnlocked) {
  EXPECT_EQ(shownSections(false).size(), 11u);
  EXPECT_EQ(shownSections(true).size(), 12u);
  EXPECT_EQ(shownSections(true).back(), SettingsSection::developer);
  // sectionNamed turns a name back into a section and gives nothing for an unknown one, so a
  // caller has to handle the empty result.
  EXPECT_EQ(sectionNamed("sessions"), SettingsSection::sessions);
  EXPECT_EQ(sectionNamed("nope"), std::nullopt);
  EXPECT_EQ(sectionName(SettingsSection::behaviour), "behaviour");
}

// The query is trimmed and its case ignored, so "  PASS " finds the security section through a
// keyword, as its title has no such word. "account" and "help" find whole groups by their heading.
TEST(SettingsSectionTest, SearchFindsByTitleGroupAndKeywordsButNeverTheSubtitle) {
  struct Case {
    std::string query;
    bool developer;
    std::vector<std::string> titles;
  };
  // Taken from the same helper with an empty query, so the first row checks that blanks behave
  // like no query at all.
  const std::vector<std::string> all11 = titlesMatching("", false);
  const std::vector<Case> cases{
      {"   ", false, all11},
      {"  PASS ", false, {"Sign-in and security"}},
      {"account", false, {"Profile", "Sign-in and security", "Where you're signed in"}},
      {"help", false, {"Help and status", "Support", "Legal"}},
      {"help", true, {"Help and status", "Support", "Legal", "Developer"}},
      {"your", true, {}},
      {"latency", false, {"Appearance"}},
      {"latency", true, {"Appearance", "Developer"}},
      {"tour", false, {"Controls"}},
      {"tour", true, {"Controls", "Developer"}},
      {"developer", false, {}},
      {"developer", true, {"Developer"}},
      {"dark", false, {"Appearance"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titlesMatching(c.query, c.developer), c.titles) << "'" << c.query << "' developer " << c.developer;
  }
}

TEST(SettingsSectionTest, RailListsEachGroupOnceUnderItsHeading) {
  std::vector<std::string> headings;
  std::vector<bool> first;
  // Lines are either headings or sections. The blank query keeps every section, so each group
  // heading is expected once.
  for (const auto& line : railLines(shownSections(false), " ")) {
    if (line.heading) {
      headings.emplace_back(*line.heading);
      first.push_back(line.firstHeading);
    }
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"Account", "This app", "Phones", "Help"}));
  EXPECT_EQ(first, (std::vector<bool>{true, false, false, false}));

  // One section matches in each of two groups, which gives two headings and two sections. Groups
  // without a match lose their heading too, and no match at all gives an empty rail.
  const auto lines = railLines(shownSections(true), "diagnostics");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].heading, "Phones");
  EXPECT_EQ(lines[1].section, SettingsSection::behaviour);
  EXPECT_EQ(lines[2].heading, "Help");
  EXPECT_FALSE(lines[2].firstHeading);
  EXPECT_EQ(lines[3].section, SettingsSection::developer);
  EXPECT_TRUE(railLines(shownSections(false), "your").empty());
}

TEST(SettingsSectionTest, SearchKeepsAMatchingSelectionElseTakesTheFirstMatch) {
  const auto shown = shownSections(false);
  EXPECT_EQ(selectionAfterSearch(shown, "dark", SettingsSection::profile), SettingsSection::appearance);
  // Legal is not the first match for "help", but it does match, so the selection does not jump to
  // the first.
  EXPECT_EQ(selectionAfterSearch(shown, "help", SettingsSection::legal), SettingsSection::legal);
  EXPECT_EQ(selectionAfterSearch(shown, "your", SettingsSection::privacy), SettingsSection::privacy)
      << "nothing matches: the section stays";
  EXPECT_EQ(selectionAfterSearch(shown, "", SettingsSection::controls), SettingsSection::controls);
}

TEST(SettingsSectionTest, SupportAndStatusStandOverTheShellsSupportEntry) {
  EXPECT_TRUE(sectionOverSupport(SettingsSection::support));
  EXPECT_TRUE(sectionOverSupport(SettingsSection::status));
  EXPECT_FALSE(sectionOverSupport(SettingsSection::legal));
  EXPECT_FALSE(sectionOverSupport(std::nullopt));
}

TEST(SettingsDialogRulesTest, CardLeansTowardThePaneKeepingItsMargins) {
  struct Case {
    double window;
    std::optional<double> paneCentre;
    double shift;
  };
  // The shift is the pane's centre minus the window's, limited to the room at each side. For 1400
  // the card takes 880 and leaves 260 a side, of which 232 is usable; a distance of 160 fits,
  // while 300 is cut to 232. At a width of 100 the room would be negative and counts as zero.
  const std::vector<Case> cases{
      {1400, 700 + 160, 160},  // card 880, room 232
      {1400, 700 + 300, 232},
      {1400, 700 - 300, -232},
      {1400, std::nullopt, 0},  // no laid-out pane
      {1000, 500 + 100, 100},   // card 720, room 112
      {1000, 500 + 200, 112},
      {100, 90, 0},  // no room at all
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(settingsContentShift(c.window, c.paneCentre), c.shift) << c.window;
  }
}

TEST(SettingsDialogRulesTest, RailFromAnInnerWidthOf700) {
  EXPECT_TRUE(settingsShowsRail(700));
  EXPECT_FALSE(settingsShowsRail(699.9));
  // This product is 673.92, which is below the limit of 700.
  EXPECT_FALSE(settingsShowsRail(0.72 * 936));
}

// The new height is the current height plus the difference, kept between 320 and the maximum. The
// first fit, with no earlier one, gives 660 - 200 = 460 without animation. Later a difference of
// exactly 1 already moves, 460 - 400 = 60 is raised to 320, and 460 + 900 is cut to 600. When the
// limited result equals the present height, nothing is returned.
TEST(SettingsDialogRulesTest, HeightFitsOnceThenAnimatesOnlyPastOnePixelWithinItsBounds) {
  EXPECT_EQ(nextHeightFit(std::nullopt, 660, -200, 660), (HeightFit{460, false})) << "first fit at once";
  EXPECT_EQ(nextHeightFit(460.0, 460, 0.5, 660), std::nullopt) << "half a pixel moves nothing";
  EXPECT_EQ(nextHeightFit(460.0, 460, 1, 660), (HeightFit{461, true}));
  EXPECT_EQ(nextHeightFit(460.0, 460, -400, 660), (HeightFit{320, true})) << "never below 320";
  EXPECT_EQ(nextHeightFit(460.0, 460, 900, 600), (HeightFit{600, true})) << "never above the maximum";
  EXPECT_EQ(nextHeightFit(320.0, 320, -50, 660), std::nullopt) << "already at the floor";
}

// Both flags are needed; either one alone leaves the header visible.
TEST(SettingsDialogRulesTest, HeaderHidesOnlyUnderAPageOverTheSupportHome) {
  EXPECT_TRUE(settingsHeaderHidden(true, true));
  EXPECT_FALSE(settingsHeaderHidden(true, false));
  EXPECT_FALSE(settingsHeaderHidden(false, true));
}

}  // namespace
}  // namespace zelvo::settings
