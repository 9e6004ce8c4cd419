/*
 * Checks menu geometry and row rules as pure functions of positions, sizes and flags. A menu takes
 * its preferred place first, then the opposite side, and is at last pushed inside the window
 * margins. The later tests cover what a row is, where dividers go, and when a label and its
 * control no longer fit side by side. Expected coordinates are literal, so they depend on the menu
 * width constants and the margins.
 */
#include "core/theme/menu_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::theme {
namespace {

// Width and height come first, then the top and bottom safe insets. With no insets and a margin of
// 8, a menu may reach from 8 to 992 across and from 8 to 692 down.
const MenuArea kWindow{1000, 700, 0, 0};

TEST(MenuLayout, MainCardStaysOpensLeftOrAboveOrIsPushedAgainstTheBottom) {
  struct Case {
    const char* what;
    MenuPoint at;
    double height;
    MenuArea area;
    MenuPoint expected;
  };
  // The menu is 232 wide, so 760 + 232 just meets 992, while from 900 it opens left at 900 - 232 =
  // 668. With a bottom inset of 20 the limit is 672, so 380 + 300 = 680 no longer fits and the
  // menu goes up to 80. A height of 500 at 350 fits neither way, giving 692 - 500 = 192.
  const Case cases[] = {
      {"fits", {100, 100}, 300, kWindow, {100, 100}},
      {"fits exactly at the right margin", {760, 100}, 300, kWindow, {760, 100}},
      {"100 from the right edge opens to the left", {900, 100}, 300, kWindow, {668, 100}},
      {"left of the point is clamped to the margin", {200, 100}, 300, {300, 700, 0, 0}, {8, 100}},
      {"near the bottom opens above", {100, 600}, 300, kWindow, {100, 300}},
      {"bottom safe inset counts", {100, 380}, 300, {1000, 700, 0, 20}, {100, 80}},
      {"taller than above and below: against the bottom margin", {100, 350}, 500, kWindow, {100, 192}},
      {"against the bottom, never above the top margin", {100, 350}, 800, {1000, 700, 30, 0}, {100, 38}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(menuPosition(c.at, kMenuWidth, c.height, c.area), c.expected);
  }
}

TEST(MenuLayout, SubmenuBesideItsRowRightElseLeft) {
  struct Case {
    const char* what;
    Box row;
    double height;
    MenuPoint expected;
  };
  // On the right, x is 100 + 222 + 2 = 324. On the left, a width of 240 gives 700 - 2 - 240 = 458.
  // The low row would start at 595 and end at 745, so it moves up to 692 - 150 = 542.
  const Case cases[] = {
      {"right of the row, 5 above its top", {100, 200, 222, 33}, 150, {324, 195}},
      {"no room on the right: left with a 2 gap", {700, 200, 222, 33}, 150, {458, 195}},
      {"too low: pushed up to the bottom margin", {100, 600, 222, 33}, 150, {324, 542}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(submenuPosition(c.row, kSubmenuWidth, c.height, kWindow), c.expected);
  }
  EXPECT_DOUBLE_EQ(submenuMaxWidth(kWindow), 984);
  // Both insets and both margins come off the height: 700 - 10 - 20 - 16 = 654.
  EXPECT_DOUBLE_EQ(submenuMaxHeight({1000, 700, 10, 20}), 654);
}

TEST(MenuLayout, MenuUnderAControlLinesUpWithItsLeftEdge4Below) {
  EXPECT_EQ(menuUnder({40, 100, 120, 28}), (MenuPoint{40, 132}));
}

TEST(MenuLayout, ShortcutHints) {
  struct Case {
    std::string hint;
    bool shortcut;
  };
  // Key names must match exactly, including case and trailing spaces. F takes one or two digits,
  // and a plus sign marks a combination, even when it stands alone.
  const Case cases[] = {
      {"Esc", true},     {"Enter", true},   {"Tab", true},    {"F1", true},     {"F12", true},
      {"Ctrl+N", true},  {"Ctrl+,", true},  {"+", true},      {"esc", false},   {"F123", false},
      {"F", false},      {"Esc ", false},   {"Beta", false},  {"3 phones", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    EXPECT_EQ(isShortcut(c.hint), c.shortcut);
  }
}

TEST(MenuLayout, RowKindsAndDividers) {
  EXPECT_EQ(menuRowKind(false, false, false, false), MenuRowKind::heading);
  EXPECT_EQ(menuRowKind(false, false, false, true), MenuRowKind::heading) << "a reason does not make a row";
  EXPECT_EQ(menuRowKind(true, false, false, true), MenuRowKind::disabledWithReason);
  EXPECT_EQ(menuRowKind(false, true, false, true), MenuRowKind::disabledWithReason);
  EXPECT_EQ(menuRowKind(true, false, false, false), MenuRowKind::actionable) << "disabled without a reason";
  EXPECT_EQ(menuRowKind(false, true, true, false), MenuRowKind::actionable);
  EXPECT_EQ(menuRowKind(false, false, true, false), MenuRowKind::actionable);

  const auto plain = MenuRowKind::actionable;
  // The second argument describes the row before and the third the row itself. A divider therefore
  // opens a destructive run but does not close it.
  EXPECT_TRUE(dividerBefore(MenuRowKind::heading, false, false));
  EXPECT_TRUE(dividerBefore(plain, false, true)) << "a destructive row after a plain one";
  EXPECT_FALSE(dividerBefore(plain, true, true)) << "two destructive rows in a row";
  EXPECT_FALSE(dividerBefore(plain, true, false));
  EXPECT_FALSE(dividerBefore(plain, false, false));
}

TEST(LabelAndControlLayout, StacksWhenTheLabelsRoomIsTooSmall) {
  struct Case {
    double width;
    double label;
    bool stacked;
  };
  // The control takes 120 and the gap 20. At 280 that leaves 140, enough for any label; at 229 it
  // leaves 89, one short of the label's 90.
  const Case cases[] = {
      {280, 300, false}, {279, 300, true},   // room 140 is enough for a wide label
      {230, 90, false},  {229, 90, true},    // a narrow label needs only its own width
      {1e9, 300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " / " << c.label);
    EXPECT_EQ(labelAndControlStacked(c.width, 120, c.label), c.stacked);
  }
}

TEST(LabelAndControlLayout, PlacesSideBySideCentredOrStacked) {
  // The label gets 400 - 120 - 20 = 260 and is centred against the taller control: (32 - 20) / 2 =
  // 6. Stacked, a gap of 10 puts the control at 50 and the total at 82.
  const auto beside = placeLabelAndControl(false, 400, 20, 120, 32);
  EXPECT_EQ(beside.label, (Box{0, 6, 260, 20}));
  EXPECT_EQ(beside.control, (Box{280, 0, 120, 32}));
  EXPECT_DOUBLE_EQ(beside.height, 32);

  const auto stacked = placeLabelAndControl(true, 200, 40, 120, 32);
  EXPECT_EQ(stacked.label, (Box{0, 0, 200, 40}));
  EXPECT_EQ(stacked.control, (Box{0, 50, 120, 32}));
  EXPECT_DOUBLE_EQ(stacked.height, 82);

  EXPECT_DOUBLE_EQ(labelWidthBeside(100, 120), 0) << "never negative";
}

}  // namespace
}  // namespace zelvo::theme
