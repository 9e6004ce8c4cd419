/*
 * Pins the app menu's rows, from label to shortcut hint, in the order shown, and ties each row's
 * value to the action it starts.
 */
#include "core/shell/app_menu_rows.h"

#include <gtest/gtest.h>

namespace zelvo::shell {
namespace {

TEST(AppMenuRowsTest, EntriesInOrderAndWhatEachValueDoes) {
  struct Expected {
    const char* label;
    const char* value;
    std::optional<std::string> hint;
    AppMenuAction action;
  };
  const Expected expected[] = {
      {"New phone", "new", "Ctrl+N", AppMenuAction::newPhone},
      {"Settings", "settings", "Ctrl+,", AppMenuAction::settings},
      {"Keyboard shortcuts", "keys", "Ctrl+/", AppMenuAction::shortcuts},
      {"Learn", "learn", std::nullopt, AppMenuAction::learn},
      {"Contact support", "support", std::nullopt, AppMenuAction::support},
      {"Check for updates", "update", std::nullopt, AppMenuAction::update},
  };
  const auto& rows = appMenuRows();
  // Stops the test on a count mismatch, since the loop indexes expected by the row number.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].value);
    EXPECT_EQ(rows[i].label, expected[i].label);
    EXPECT_EQ(rows[i].value, expected[i].value);
    EXPECT_EQ(rows[i].hint, expected[i].hint);
    EXPECT_NE(rows[i].icon, nullptr);
    EXPECT_EQ(appMenuAction(rows[i].value), expected[i].action);
  }
  // A value that belongs to no row, the empty one included, starts nothing instead of falling on
  // some default action.
  EXPECT_EQ(appMenuAction("other"), AppMenuAction::nothing);
  EXPECT_EQ(appMenuAction(""), AppMenuAction::nothing);
}

}  // namespace
}  // namespace zelvo::shell
