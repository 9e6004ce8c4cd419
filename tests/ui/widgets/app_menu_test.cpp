/*
 * Exercises the popup menu: where it opens, how it completes, how submenus follow the pointer, and
 * how keys and quick actions choose. Most tests call open(), which shows phoneMenu() and records
 * its outcome in results, then act on rows through row() and wait for a result. A choice arrives
 * as its value and a dismissal as nullopt. Submenu timers run on a virtual clock that tests
 * advance by hand, so the delays are exact.
 */
#include "ui/widgets/app_menu.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/theme/icons/app_icons.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "menu_window.h"

namespace zelvo::ui {
namespace {

using std::chrono::milliseconds;
using Entry = AppMenuEntry<std::string>;

// The kinds of rows a phone's context menu has: a heading, a submenu, plain rows with hints, a row that is
// disabled with a reason, destructive rows.
std::vector<Entry> phoneMenu() {
  // Builds the submenu's content on demand and ignores the widget it is passed. Its heading is row
  // 0, so "Name" is row 1.
  AppSubmenuBuilder sortBy = [](Gtk::Widget&) {
    return appMenuList<std::string>({{.label = "Sort phones", .enabled = false},
                                     {.label = "Name", .value = "name"},
                                     {.label = "Last used", .value = "recent"},
                                     {.label = "Region", .value = "region"}},
                                    std::string("recent"));
  };
  // The tests address these rows by position: 0 heading, 2 submenu, 4 disabled with a reason, 5
  // "Copy address", 6 and 7 destructive. Inserting or moving an entry shifts those indices and the
  // expected values.
  return {
      {.label = "Phone 7", .enabled = false},
      {.label = "Open", .value = "open", .icon = &icons::phone, .hint = "Enter"},
      {.label = "Sort by", .icon = &icons::sliders, .submenu = sortBy},
      {.label = "Rename", .value = "rename", .icon = &icons::pencil, .hint = "F2"},
      {.label = "Transfer", .value = "transfer", .icon = &icons::send, .enabled = false,
       .reason = "Only the owner can transfer"},
      {.label = "Copy address", .value = "copy", .icon = &icons::link, .hint = "Ctrl+C"},
      {.label = "Reset phone", .value = "reset", .icon = &icons::clock, .destructive = true},
      {.label = "Delete", .value = "delete", .icon = &icons::trash, .destructive = true},
  };
}

// Members are destroyed in reverse order, so the clock scope ends while both the window and the
// clock still exist.
class AppMenuTest : public testing::Test {
 protected:
  void open(double x, double y, AppMenuOptions<std::string> options = {}) {
    auto [gx, gy] = menu.global(static_cast<int>(x), static_cast<int>(y));
    // Clears what an earlier menu in the same test left, so that waiting for a non-empty vector
    // waits for this menu's outcome.
    results.clear();
    showAppMenu<std::string>(menu.page, gx, gy, phoneMenu(), std::move(options),
                             [this](std::optional<std::string> r) { results.push_back(std::move(r)); });
    test::settle(menu.window);
    ASSERT_NE(menu.stage(), nullptr);
  }
  // Needs an open menu, as it dereferences the stage. The index counts entries only; quick actions
  // and dividers do not shift it.
  Gtk::Widget& row(int index) { return *menu.stage()->surface().rowWidget(index); }

  test::VirtualTime time;  // first: the menus' timers run on it and it outlives them
  test_menu::MenuWindow menu;
  ClockScope clockScope{menu.window, &time.clock};
  std::vector<std::optional<std::string>> results;
};

TEST_F(AppMenuTest, OpensAtThePointOrToItsLeftAndCompletesWithTheChoiceOrNothing) {
  open(100, 60);
  auto card = menu.stage()->cardRect();
  EXPECT_EQ(card.get_x(), 100);
  EXPECT_EQ(card.get_y(), 60);
  EXPECT_EQ(card.get_width(), 232);

  test::clickAt(menu.window, 600, 400);  // outside the card
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  // Exactly one completion, and it carries no value.
  EXPECT_EQ(results, (std::vector<std::optional<std::string>>{std::nullopt}));

  // 100 from the right edge: opens to the left of the point. The selected row completes with its value too.
  open(540, 60, {.selected = "rename"});
  // From 540 a card 232 wide would end at 772, past the window's right edge, so it is placed to
  // end at the point instead, starting at 308.
  EXPECT_EQ(menu.stage()->cardRect().get_x(), 540 - 232);
  menu.clickOn(row(3));
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results.back(), "rename");

  // Escape dismisses; a disabled row with a reason and a heading do nothing when clicked.
  open(100, 60);
  menu.clickOn(row(4));
  menu.clickOn(row(0));
  // Gives a wrongly delivered result the chance to arrive before the vector is checked for being
  // empty.
  test::settle(menu.window);
  EXPECT_TRUE(results.empty());
  test::pressKey(menu.window, GDK_KEY_Escape);
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results.back(), std::nullopt);
}

TEST_F(AppMenuTest, SubmenuClosesAQuarterSecondAfterThePointerMovesToAPlainRow) {
  open(60, 40);
  // The reference is good only while this menu is open, so nothing uses it after the final choice.
  detail::MenuStage& stage = *menu.stage();
  menu.moveOnto(row(2));
  EXPECT_EQ(stage.openRow(), 2) << "opens at once";
  test::settle(menu.window);
  ASSERT_NE(stage.submenuCard(), nullptr);
  int sx = 0, sy = 0;
  stage.submenuCard()->translate_coordinates(menu.window, 0, 0, sx, sy);
  int rx = 0, ry = 0;
  row(2).translate_coordinates(menu.window, 0, 0, rx, ry);
  EXPECT_EQ(sx, rx + row(2).get_allocated_width() + 2) << "right of its row";
  EXPECT_EQ(sy, ry - 5);

  // Over a heading or a disabled row with a reason nothing starts.
  menu.moveOnto(row(4));
  menu.moveOnto(row(0));
  // Four times the closing delay: had either row started the timer, the submenu would be gone by
  // now.
  time.clock.advance(milliseconds(1000));
  EXPECT_EQ(stage.openRow(), 2);

  menu.moveOnto(row(3));
  // 249 ms and then 1 ms more pin the delay to exactly 250 ms; a shorter or a longer one fails one
  // of the two checks.
  time.clock.advance(milliseconds(249));
  EXPECT_EQ(stage.openRow(), 2);
  time.clock.advance(milliseconds(1));
  EXPECT_EQ(stage.openRow(), std::nullopt);
  // The open row is cleared as soon as the timer fires, but the card is checked only after the
  // window has settled.
  test::settle(menu.window);
  EXPECT_EQ(stage.submenuCard(), nullptr);

  // Reaching the submenu before the timer fires keeps it; choosing there completes the menu.
  menu.moveOnto(row(2));
  menu.moveOnto(row(3));
  // Uses up 100 of the 250 ms, so the closing timer started by row 3 is still pending when the
  // pointer reaches the submenu.
  time.clock.advance(milliseconds(100));
  test::settle(menu.window);
  // The stage hands out the content as a general widget; the cast is needed to reach its rows and
  // gives null if the content is of another type.
  auto* sub = dynamic_cast<detail::MenuSurface*>(stage.submenuContent());
  ASSERT_NE(sub, nullptr);
  menu.moveOnto(*sub->rowWidget(1));
  // Well past the remaining 150 ms, so the submenu survives only if entering it cancelled the
  // closing.
  time.clock.advance(milliseconds(1000));
  EXPECT_EQ(stage.openRow(), 2);
  menu.clickOn(*sub->rowWidget(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  // The submenu's choice comes through the same callback as one made in the main menu.
  EXPECT_EQ(results.back(), "name");
}

TEST_F(AppMenuTest, KeyboardReachesEveryActionableRowAndChooses) {
  open(60, 40);
  // Reads the focus anew on each call, since every key press may move it.
  auto focused = [&]() -> Gtk::Widget* { return menu.window.get_focus(); };
  EXPECT_EQ(focused(), &row(1)) << "the first actionable row takes the focus";
  test::pressKey(menu.window, GDK_KEY_Down);
  EXPECT_EQ(focused(), &row(2));
  test::pressKey(menu.window, GDK_KEY_Return);  // a submenu row opens its submenu
  EXPECT_EQ(menu.stage()->openRow(), 2);
  // Opening the submenu left the focus in the main menu, so Down goes on from row 2 to row 3.
  test::pressKey(menu.window, GDK_KEY_Down);
  EXPECT_EQ(focused(), &row(3));
  test::pressKey(menu.window, GDK_KEY_Down);
  EXPECT_EQ(focused(), &row(5)) << "the disabled row with a reason is skipped";
  test::pressKey(menu.window, GDK_KEY_Return);
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  // Row 5 is "Copy address"; Return on a plain row completes the menu with its value.
  EXPECT_EQ(results.back(), "copy");
}

TEST_F(AppMenuTest, QuickActionsAndDividers) {
  const std::vector<Entry> quick{{.label = "Start", .value = "start", .icon = &icons::phone},
                                 {.label = "Screenshot", .value = "shot", .icon = &icons::screenshot},
                                 {.label = "Share", .value = "share", .icon = &icons::people, .enabled = false,
                                  .reason = "Sharing is off"},
                                 {.label = "Delete", .value = "delete", .icon = &icons::trash, .destructive = true}};
  open(60, 40, {.quick = quick, .selected = "rename"});
  // heading, quick row, divider, Open … Copy address, divider before the first destructive row only.
  auto children = menu.stage()->surface().get_children();
  // Eight entries, one quick row and two dividers. By child index: heading 0, quick row 1, divider
  // 2, rows 1 to 5 at 3 to 7, divider 8, then the destructive rows 6 and 7 at 9 and 10.
  ASSERT_EQ(children.size(), 8u + 1 + 2);
  EXPECT_EQ(children[0], &row(0));
  EXPECT_EQ(children[3], &row(1));
  EXPECT_EQ(children[9], &row(6)) << "after a divider";
  EXPECT_EQ(children[10], &row(7)) << "no divider between two destructive rows";

  auto* quickRow = dynamic_cast<Gtk::Box*>(children[1]);
  ASSERT_NE(quickRow, nullptr);
  auto buttons = quickRow->get_children();
  ASSERT_EQ(buttons.size(), 4u);
  // One pixel of tolerance allows for a width that does not divide evenly by four.
  EXPECT_NEAR(buttons[0]->get_allocated_width(), buttons[3]->get_allocated_width(), 1) << "equal shares";
  menu.clickOn(*buttons[2]);
  test::settle(menu.window);
  EXPECT_TRUE(results.empty()) << "a disabled quick action does not react";
  menu.clickOn(*buttons[1]);
  ASSERT_TRUE(test::runLoopUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results.back(), "shot");
}

TEST_F(AppMenuTest, ShowAppMenuUnderOpensBelowTheControl) {
  Gtk::Button control("Group");
  control.set_size_request(120, 28);
  // Keeps the button from being stretched vertically, so the menu opens under a control of
  // ordinary height.
  control.set_valign(Gtk::ALIGN_START);
  menu.page.pack_start(control, Gtk::PACK_SHRINK);
  control.show();
  test::settle(menu.window);
  showAppMenuUnder<std::string>(control, phoneMenu(), std::nullopt, 232,
                                [this](std::optional<std::string> r) { results.push_back(std::move(r)); });
  test::settle(menu.window);
  ASSERT_NE(menu.stage(), nullptr);
  int x = 0, y = 0;
  // Translated to the navigator's coordinates, which are the ones the card's rectangle is compared
  // in.
  control.translate_coordinates(menu.navigator, 0, 0, x, y);
  EXPECT_EQ(menu.stage()->cardRect().get_x(), x);
  // The card leaves a gap of 4 below the control.
  EXPECT_EQ(menu.stage()->cardRect().get_y(), y + control.get_allocated_height() + 4);
}

// A picture of a menu with its submenu open, for people to look at.
TEST_F(AppMenuTest, ScreenshotWithSubmenu) {
  const std::vector<Entry> quick{{.label = "Start", .value = "start", .icon = &icons::phone},
                                 {.label = "Screenshot", .value = "shot", .icon = &icons::screenshot},
                                 {.label = "Share", .value = "share", .icon = &icons::people},
                                 {.label = "Delete", .value = "delete", .icon = &icons::trash, .destructive = true}};
  open(40, 30, {.quick = quick, .selected = "rename"});
  menu.moveOnto(row(2));
  test::settle(menu.window);
  // Puts the pointer on a plain row while the submenu stays open: the clock is not advanced, so
  // the 250 ms closing delay does not run out before the picture is taken.
  menu.moveOnto(row(3));
  test::settle(menu.window);
  auto picture = test::saveScreenshot(menu.window, "app_menu_submenu");
  ASSERT_TRUE(picture);
  // The card's ground is surface1, not the window's.
  auto card = menu.stage()->cardRect();
  // Samples 8 px inside the card's left edge at half its height, and compares it with a spot near
  // the window's corner that the card does not cover.
  const auto inside = test::pixelAt(picture, card.get_x() + 8, card.get_y() + card.get_height() / 2);
  const auto ground = test::pixelAt(picture, 630, 410);
  EXPECT_NE(inside, ground);
}

}  // namespace
}  // namespace zelvo::ui
