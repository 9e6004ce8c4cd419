/*
 * Checks the texts and switches of several settings rows, and the rules of the notification page.
 * Each function gets the stored values and current state as arguments and returns what the row
 * should show, so the tests compare whole results without any window. The recurring theme is that
 * what is shown may differ from what is stored: a hidden button fixes the back action, a channel
 * that is off makes its categories inert, and unreadable quiet times fall back to defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_rows_rules.h"

namespace zelvo::settings {
namespace {

using models::UpdateCheck;

// The status line and the button rank the same facts differently. The status puts a running
// download first, then a downloaded version, then a running check, then the last outcome. The
// button puts the downloaded version ahead of the running download, so a restart stays on offer
// while a newer version loads: the line then says 1.15.0 at 20% and the button restarts into
// 1.14.0.
TEST(SettingsRowsRulesTest, UpdateStatusAndButtonFollowTheFirstMatchingCase) {
  struct Case {
    const char* what;
    // Each case sets only the facts it needs; the others keep their defaults. Progress is a
    // fraction, so 0.4567 becomes 45.67 and shows as 45%.
    UpdateFacts facts;
    // No status means that the row has no line at all, which is the state before the first check.
    std::optional<std::string> status;
    UpdateButton button;
  };
  const std::vector<Case> cases{
      {"no check yet", {}, std::nullopt, {"Check now", std::nullopt, UpdateAction::check}},
      {"download running, percent rounded down",
       {.progress = 0.4567, .releaseVersion = "1.14.0", .updateAvailable = true},
       "Downloading version 1.14.0 (45%)",
       {"Downloading...", std::nullopt, UpdateAction::none}},
      {"downloaded during a new check and download",
       {.progress = 0.2, .downloaded = "1.14.0", .checking = true, .releaseVersion = "1.15.0"},
       "Downloading version 1.15.0 (20%)",
       {"Restart", "Restart to update", UpdateAction::restart}},
      {"downloaded while checking",
       {.downloaded = "1.14.0", .checking = true, .lastCheck = UpdateCheck::available, .releaseVersion = "1.14.0"},
       "Version 1.14.0 is ready. It needs a restart",
       {"Restart", "Restart to update", UpdateAction::restart}},
      {"restarting", {.downloaded = "1.14.0", .restarting = true}, "Version 1.14.0 is ready. It needs a restart",
       {"Restarting...", std::nullopt, UpdateAction::none}},
      {"checking", {.checking = true, .lastCheck = UpdateCheck::current}, "Asking the server...",
       {"Checking...", std::nullopt, UpdateAction::none}},
      {"available", {.lastCheck = UpdateCheck::available, .releaseVersion = "1.14.0", .updateAvailable = true},
       "Version 1.14.0 is out", {"Get it", std::nullopt, UpdateAction::check}},
      {"current", {.lastCheck = UpdateCheck::current}, "This is the newest version",
       {"Check now", std::nullopt, UpdateAction::check}},
      {"unpublished", {.lastCheck = UpdateCheck::unpublished}, "Nothing published for this platform yet",
       {"Check now", std::nullopt, UpdateAction::check}},
      {"unreachable", {.lastCheck = UpdateCheck::unreachable}, "The server could not be reached",
       {"Check now", std::nullopt, UpdateAction::check}},
      // After a restart found nothing to install the downloaded version is gone: back to the check.
      {"fallback after a failed restart", {.lastCheck = UpdateCheck::available, .releaseVersion = "1.14.0",
                                           .updateAvailable = true},
       "Version 1.14.0 is out", {"Get it", std::nullopt, UpdateAction::check}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updateStatusLine(c.facts), c.status) << c.what;
    EXPECT_EQ(updateButton(c.facts), c.button) << c.what;
  }
}

TEST(SettingsRowsRulesTest, BackRowIsFixedWhileTheButtonIsHidden) {
  using models::BackAction;
  using models::ControlStyle;
  // The stored action is exit, but with the button hidden a single press would leave the phone
  // with no way to the controls. The row therefore shows controlsThenExit, and the false marks it
  // as not changeable.
  EXPECT_EQ(backRow(ControlStyle::hidden, BackAction::exit),
            (BackRow{BackAction::controlsThenExit,
                     "Fixed while the button is hidden, or nothing would open the controls", false}));
  // The same stored exit goes in with another style and comes out unchanged, so hiding the button
  // overrides the choice only for display.
  EXPECT_EQ(backRow(ControlStyle::edgeTab, BackAction::exit), (BackRow{BackAction::exit, "One press leaves the phone", true}))
      << "the stored action comes back";
  EXPECT_EQ(backRow(ControlStyle::floating, BackAction::controlsThenExit).status,
            "Press once for the controls, twice to leave");
  EXPECT_EQ(controlStyleExplanation(ControlStyle::edgeTab), "Edge tab: A small tab tucked into the screen edge.");
  EXPECT_EQ(diagnosticsExplanation(false), "A log of what the app did, kept while it runs.");
}

TEST(SettingsRowsRulesTest, CategorySwitchReadsMissingAsOnAndIsInertWhileItsChannelIsOff) {
  using models::NotificationCategory;
  // Storage is left out on purpose, since a category without an entry has to read as on.
  const models::NotificationSettings::Switches entries{{NotificationCategory::billing, false},
                                                       {NotificationCategory::support, true}};
  EXPECT_EQ(categorySwitch(true, entries, NotificationCategory::billing, true), (CategorySwitch{false, true}));
  EXPECT_EQ(categorySwitch(true, entries, NotificationCategory::storage, true), (CategorySwitch{true, true}))
      << "missing reads on";
  // The first value of the result is the position shown, the second whether it can be changed.
  // With the channel off, the last argument decides the position: true shows off, false shows the
  // stored value. Support is stored as on, so the two calls give different positions, and both are
  // inert.
  EXPECT_EQ(categorySwitch(false, entries, NotificationCategory::support, true), (CategorySwitch{false, false}))
      << "the dialog shows off";
  EXPECT_EQ(categorySwitch(false, entries, NotificationCategory::support, false), (CategorySwitch{true, false}))
      << "the page shows the stored value";
}

}  // namespace
}  // namespace zelvo::settings

#include "core/settings/notification_page_rules.h"

namespace zelvo::settings {
namespace {

// Hours and minutes are read separately, each with its own fallback: 22 for the hour and 0 for the
// minute. Numbers out of range are clamped, so "25:70" becomes 23:59 and "-3:-4" becomes 0:00. In
// "x:30" only the hour falls back, giving 22:30, and in "9:5:1" the third part is ignored.
TEST(NotificationPageRulesTest, QuietTimesReadLenientlyAndAreStoredAsHoursAndMinutes) {
  struct Case {
    std::string text;
    TimeOfDay time;
  };
  const std::vector<Case> cases{
      {"7", {7, 0}},     {"25:70", {23, 59}}, {"x:30", {22, 30}}, {"", {22, 0}},
      {"07:05", {7, 5}}, {"-3:-4", {0, 0}},   {"12:xx", {12, 0}}, {"9:5:1", {9, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseQuietTime(c.text), c.time) << "'" << c.text << "'";
  // Both parts are padded to two digits, so the short "7:5" is written back as "07:05".
  EXPECT_EQ(formatQuietTime({7, 5}), "07:05");
  EXPECT_EQ(formatQuietTime({23, 59}), "23:59");
}

TEST(NotificationPageRulesTest, HiddenRenewalsNameAGonePhone) {
  // The lookup stands in for the phone list and knows a single id. For others it returns nothing,
  // and the line then says "A removed phone" in that position, so the entry is still listed.
  auto names = [](const std::string& id) -> std::optional<std::string> {
    return id == "ph_a" ? std::optional<std::string>("Work phone") : std::nullopt;
  };
  EXPECT_EQ(hiddenRenewalsLine({"ph_a", "ph_gone"}, names), "Work phone, A removed phone");
  EXPECT_EQ(hiddenRenewalsLine({}, names), "");
}

}  // namespace
}  // namespace zelvo::settings
