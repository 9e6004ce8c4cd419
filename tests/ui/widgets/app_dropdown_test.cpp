/*
 * Drives the two dropdown controls with clicks in a test window and checks what they report, then
 * measures how a label and its control share a line. A dropdown test clicks the control, lets the
 * window settle, and closes the menu through the fixture's choose() or dismiss(). Both wait until
 * the navigator is back at depth 1, so the recorded changes are read only after the menu has gone.
 * The layout test needs no menu and works with plain allocations.
 */
#include "ui/widgets/app_dropdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/main_loop.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/label_and_control.h"
#include "ui/widgets/setting_row.h"
#include "menu_window.h"

namespace zelvo::ui {
namespace {

// The defaulted equality lets a reported std::optional<Group> be compared directly with an entry
// of kGroups.
struct Group {
  int id;
  std::string name;
  bool operator==(const Group&) const = default;
};

const std::vector<Group> kGroups{{1, "Work"}, {2, "Games"}, {3, "Testing"}};

// Each test gets its own instance, and so a fresh window with no menu open.
class DropdownTest : public testing::Test {
 protected:
  // Clicks the row of the open menu that shows `index` (0 is the heading).
  void choose(int index) {
    // A fatal assertion leaves only this helper, not the calling test, which then fails at its own
    // expectations.
    ASSERT_NE(menu.stage(), nullptr);
    // Rows count from the heading. An AppDropdown with an allLabel has the clearing entry at 1, so
    // kGroups[i] is at i + 2; a SelectBox has no such entry, so its option i is at i + 1.
    menu.clickOn(*menu.stage()->surface().rowWidget(index));
    test::runLoopUntil([&] { return menu.navigator.depth() == 1; });
  }
  // Clicks a spot near the window's corner, which has to stay outside the menu's card for the
  // click to count as a dismissal.
  void dismiss() {
    test::clickAt(menu.window, 630, 410);
    test::runLoopUntil([&] { return menu.navigator.depth() == 1; });
  }

  test_menu::MenuWindow menu;
};

TEST_F(DropdownTest, AppDropdownReportsEveryChoiceEvenTheCurrentOneButNotADismissal) {
  // An element holding nullopt means "none was chosen", while a missing element means nothing was
  // reported. Declared before the dropdown because the callback keeps a reference to it.
  std::vector<std::optional<Group>> changes;
  AppDropdown<Group> dropdown({.label = "Group",
                               .options = kGroups,
                               .labelFor = [](const Group& g) { return g.name; },
                               .onChanged = [&](std::optional<Group> g) { changes.push_back(g); },
                               .allLabel = "All phones 12",
                               .placeholder = "Group"});
  menu.page.pack_start(dropdown, Gtk::PACK_SHRINK);
  dropdown.show();
  test::settle(menu.window);
  // No value was given, so the control shows its placeholder rather than the text of the clearing
  // entry.
  EXPECT_FALSE(dropdown.chosen());
  EXPECT_EQ(dropdown.text(), "Group");

  menu.clickOn(dropdown);
  test::settle(menu.window);
  ASSERT_NE(menu.stage(), nullptr);
  EXPECT_EQ(menu.stage()->cardRect().get_width(), 220);
  const auto& rows = menu.stage()->surface().content().rows;
  // The heading, the clearing entry and the three groups.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].label, "Group");
  EXPECT_TRUE(rows[1].selected) << "no value: the clearing entry is the selected one";
  choose(1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::nullopt) << "the clearing entry reports none";

  // This is a copy, so changing its value does nothing until setOptions() hands it back. The
  // label, options and callback are carried over unchanged.
  auto options = dropdown.options();
  options.value = kGroups[1];
  dropdown.setOptions(options);
  EXPECT_TRUE(dropdown.chosen());
  EXPECT_EQ(dropdown.text(), "Games");
  menu.clickOn(dropdown);
  test::settle(menu.window);
  // Row 3 is "Games", the value just set: heading 0, clearing entry 1, "Work" 2, "Games" 3.
  choose(3);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1], kGroups[1]) << "the current option is reported again";

  menu.clickOn(dropdown);
  test::settle(menu.window);
  dismiss();
  // A dismissal must not add even a nullopt, or callers would take it for the clearing entry.
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(DropdownTest, SelectBoxReportsOnlyAChangeAndADisabledOneDoesNotOpen) {
  std::vector<std::string> changes;
  SelectBox<std::string> box({.label = "Quality",
                              .value = "auto",
                              .options = {"auto", "high", "low"},
                              .labelFor = [](const std::string& s) { return s == "auto" ? "Automatic" : s; },
                              .onChanged = [&](std::string s) { changes.push_back(s); }});
  menu.page.pack_start(box, Gtk::PACK_SHRINK);
  box.show();
  test::settle(menu.window);
  EXPECT_EQ(box.get_allocated_width(), 232);
  EXPECT_EQ(box.get_allocated_height(), 32);

  menu.clickOn(box);
  test::settle(menu.window);
  // Row 1 is "auto", the current value, as the options follow the heading directly.
  choose(1);
  EXPECT_TRUE(changes.empty()) << "the current option changes nothing";
  menu.clickOn(box);
  test::settle(menu.window);
  choose(3);
  // Row 3 is "low". Comparing the whole vector also proves that the earlier choice of "auto" left
  // nothing behind.
  EXPECT_EQ(changes, std::vector<std::string>{"low"});
  menu.clickOn(box);
  test::settle(menu.window);
  dismiss();
  EXPECT_EQ(changes.size(), 1u);

  auto options = box.options();
  options.enabled = false;
  box.setOptions(options);
  menu.clickOn(box);
  test::settle(menu.window);
  // Depth 1 is the page alone, so the click put no menu on top of it.
  EXPECT_EQ(menu.navigator.depth(), 1u);
}

// A child that can shrink to nothing but would like `width` x `height`, as a wrapping label does.
class Flexible : public Gtk::DrawingArea {
 public:
  Flexible(int width, int height) : width_(width), height_(height) {}

 protected:
  // A minimum of 0 lets the parent allocate less than the natural width, so the layout and not the
  // child decides when to stack.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 0;
    natural = width_;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = height_; }
  // The height ignores the width, which keeps the expected heights below simple sums or maxima of
  // the constructor's numbers.
  void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
    minimum = natural = height_;
  }

 private:
  int width_, height_;
};

TEST(LabelAndControl, SideBySideDownTo280AndStackedAt279) {
  Gtk::Window window;
  Flexible label(300, 20), control(120, 30);
  LabelAndControl line(label, control);
  window.add(line);
  window.show_all();
  EXPECT_FALSE(line.stackedAt(280));
  EXPECT_TRUE(line.stackedAt(279));

  int minimum = 0, natural = 0;
  line.get_preferred_width(minimum, natural);
  EXPECT_EQ(natural, 300 + 20 + 120) << "unbounded: the two side by side";
  // Side by side the line is as tall as its taller child, max(20, 30). Stacked, one pixel
  // narrower, the heights add up with a gap of 10 between them.
  line.get_preferred_height_for_width(280, minimum, natural);
  EXPECT_EQ(natural, 30);
  line.get_preferred_height_for_width(279, minimum, natural);
  EXPECT_EQ(natural, 20 + 10 + 30);

  // Allocating directly bypasses the window's own layout, so the line gets exactly the width under
  // test. The control then starts at 280 - 120 = 160, and the label is centred at (30 - 20) / 2 =
  // 5.
  Gtk::Allocation at280(0, 0, 280, 30);
  line.size_allocate(at280);
  EXPECT_EQ(control.get_allocation().get_x(), 160) << "right-aligned";
  EXPECT_EQ(control.get_allocation().get_y(), 0);
  EXPECT_EQ(label.get_allocation().get_y(), 5) << "centred";
  // Stacked, the control starts at the left below the label, at 20 + 10 = 30. The label gets the
  // full 279 although it would like 300.
  Gtk::Allocation at279(0, 0, 279, 60);
  line.size_allocate(at279);
  EXPECT_EQ(control.get_allocation().get_x(), 0);
  EXPECT_EQ(control.get_allocation().get_y(), 30);
  EXPECT_EQ(label.get_allocation().get_width(), 279);
}

// A picture of the dropdown open in a toolbar above settings rows, for people to look at.
TEST_F(DropdownTest, Screenshot) {
  AppDropdown<Group> dropdown({.label = "Group",
                               .value = kGroups[0],
                               .options = kGroups,
                               .labelFor = [](const Group& g) { return g.name; },
                               .onChanged = [](std::optional<Group>) {},
                               .allLabel = "All phones 12",
                               .placeholder = "Group"});
  // Has no value, so the picture shows the placeholder state next to a dropdown with a chosen
  // group.
  AppDropdown<Group> empty({.label = "Region",
                            .options = kGroups,
                            .labelFor = [](const Group& g) { return g.name; },
                            .onChanged = [](std::optional<Group>) {},
                            .allLabel = "All regions",
                            .placeholder = "Region"});
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
  Gtk::Box toolbar(Gtk::ORIENTATION_HORIZONTAL, 8);
  toolbar.set_halign(Gtk::ALIGN_END);  // the menu opens at the right, the rows' titles stay in sight
  toolbar.pack_start(dropdown, Gtk::PACK_SHRINK);
  toolbar.pack_start(empty, Gtk::PACK_SHRINK);
  column.pack_start(toolbar, Gtk::PACK_SHRINK);
  // The row takes over the control through the unique_ptr, so the test keeps no pointer of its own
  // to it.
  SettingRow quality({.title = "Stream quality",
                      .description = "Automatic follows your connection.",
                      .control = std::make_unique<SelectBox<std::string>>(SelectBox<std::string>::Options{
                          .label = "Quality",
                          .value = "auto",
                          .options = {"auto", "high"},
                          .labelFor = [](const std::string& s) { return s == "auto" ? "Automatic" : "High"; },
                          .onChanged = [](std::string) {}})});
  SettingRow updates({.title = "Install updates automatically",
                      .control = std::make_unique<AppSwitch>(AppSwitch::Options{.value = true,
                                                                                .onChanged = [](bool) {}})});
  SettingRow locked({.title = "Developer options",
                     .description = "Unlock them in About first.",
                     .control = std::make_unique<SelectBox<std::string>>(SelectBox<std::string>::Options{
                         .label = "Mode",
                         .value = "off",
                         .options = {"off"},
                         .labelFor = [](const std::string&) { return std::string("Off"); },
                         .onChanged = [](std::string) {},
                         .enabled = false}),
                     .enabled = false});
  for (SettingRow* row : {&quality, &updates, &locked}) {
    row->set_margin_top(6);
    column.pack_start(*row, Gtk::PACK_SHRINK);
  }
  column.set_hexpand(true);
  menu.page.pack_start(column, Gtk::PACK_EXPAND_WIDGET);
  column.show_all();
  test::settle(menu.window);
  // The switch was given no label of its own; its accessible name comes from the row's title.
  EXPECT_EQ(updates.control().get_accessible()->get_name(), "Install updates automatically");

  menu.clickOn(dropdown);
  test::settle(menu.window);
  ASSERT_NE(menu.stage(), nullptr);
  auto picture = test::saveScreenshot(menu.window, "dropdown_open");
  ASSERT_TRUE(picture);
}

}  // namespace
}  // namespace zelvo::ui
