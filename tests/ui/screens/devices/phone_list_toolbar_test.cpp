/*
 * Drives the phone list's toolbar in a real GTK window: how it folds with width and text size, how
 * phones are chosen and handed to the menu, and how search, filters and sort reach the list's view
 * and stored choices. Each test calls open() first, since the fixture's toolbar() and
 * settleScreen() go through the screen that open() sets. Changes are followed by a settle, which
 * rebuilds the list, so widgets are looked up again afterwards. Choosing the menu action opens no
 * menu here: the fixture's page table records the ids, the point and the callback for the tests to
 * inspect.
 */
#include <gtest/gtest.h>

#include "core/devices/visible_phones.h"
#include "core/state/app_state.h"
#include "ui/screens/devices/phone_list_ui_fixture.h"
#include "core/theme/app_palette.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using devices::ToolbarForm;
using ui::DevicesScreen;
using ui::PhoneListToolbar;
using ui::ToolbarButton;

// Walks depth first and adds a parent before its children, so results come in tree order. The
// starting widget is tested whether or not it is visible.
template <class W>
void toolbarCollect(Gtk::Widget& from, std::vector<W*>& found) {
  if (auto* match = dynamic_cast<W*>(&from)) found.push_back(match);
  if (auto* container = dynamic_cast<Gtk::Container*>(&from)) {
    std::vector<Gtk::Widget*> children;
    // gtk_container_forall also reaches a container's internal children, which get_children()
    // leaves out. They are gathered first and visited after the call returns.
    gtk_container_forall(
        container->gobj(),
        [](GtkWidget* child, gpointer data) {
          static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
        },
        &children);
    for (Gtk::Widget* child : children) {
      // A hidden child ends the walk there, so everything below it is left out too, even widgets
      // whose own visible flag is set.
      if (child && child->get_visible()) toolbarCollect(*child, found);
    }
  }
}

class PhoneListToolbarTest : public PhoneListUiFixture {
 protected:
  // Returns the first visible row whose semantic label equals the title exactly, or null. A tap
  // redraws the sheet, so ask again after one instead of keeping the pointer.
  ui::SettingsRow* row(const std::string& title) {
    std::vector<ui::SettingsRow*> rows;
    toolbarCollect(window, rows);
    for (ui::SettingsRow* found : rows) {
      if (found->surface() && found->surface()->options().semanticLabel.value_or("") == title) return found;
    }
    return nullptr;
  }
};

TEST_F(PhoneListToolbarTest, FoldsAtThreeWidthsAndSoonerWithLargerText) {
  open();
  struct Width {
    int window;
    const char* name;
  };
  // Filled in the 96 dpi pass and compared in the 144 dpi pass, so the order of the dpi list
  // matters.
  double normalFull = 0;
  for (int dpi : {96 * 1024, 144 * 1024}) {
    // GTK takes this setting in 1024ths of a dpi, so 144 * 1024 means text 1.5 times as large. It
    // is shared by the whole process; the fixture's destructor puts the saved value back.
    Gtk::Settings::get_default()->property_gtk_xft_dpi() = dpi;
    std::vector<ToolbarForm> forms;
    for (const Width& width : {Width{1360, "wide"}, Width{820, "medium"}, Width{560, "narrow"}}) {
      resize(width.window, 800);
      settleScreen();
      const devices::ToolbarLayout& layout = toolbar().layout();
      SCOPED_TRACE(std::string(width.name) + " at " + std::to_string(dpi / 1024));
      forms.push_back(layout.form);
      // What shows follows the form: labels fold into icons, Refresh and the switch go when narrow.
      const bool narrow = layout.form == ToolbarForm::narrow;
      EXPECT_EQ(toolbar().button("Refresh") != nullptr, !narrow);
      EXPECT_EQ(toolbar().viewSwitch() != nullptr, !narrow);
      ASSERT_TRUE(toolbar().button("Add phone"));
      EXPECT_EQ(toolbar().button("Add phone")->buttonOptions().showLabel, !narrow);
      ASSERT_TRUE(toolbar().button("Filters"));
      // Filters loses its label one step before Add phone: wide shows both labels, medium only Add
      // phone's, narrow neither.
      EXPECT_EQ(toolbar().button("Filters")->buttonOptions().showLabel, layout.form == ToolbarForm::wide);
      ASSERT_TRUE(toolbar().searchEntry());
      if (!narrow) {
        EXPECT_NEAR(toolbar().searchEntry()->get_parent()->get_allocated_width(), layout.searchWidth, 60);
      }
      if (dpi == 96 * 1024 && width.window == 1360) normalFull = layout.fullWidth;
      if (dpi != 96 * 1024 && width.window == 1360) {
        EXPECT_GT(layout.fullWidth, normalFull);
      }
      screenshot(std::string("phone_list_toolbar_") + width.name + (dpi == 96 * 1024 ? "" : "_large_text"));
    }
    // The narrowest window must fold fully at both text sizes, while the wide form is required
    // only at 96 dpi, because larger text may fold even the 1360 window.
    EXPECT_EQ(forms.back(), ToolbarForm::narrow);
    if (dpi == 96 * 1024) {
      EXPECT_EQ(forms.front(), ToolbarForm::wide);
    }
  }
}

TEST_F(PhoneListToolbarTest, ChoosingControlsAndTheChosenMenu) {
  DevicesScreen& list = open();
  EXPECT_EQ(toolbar().title(), "All phones");
  ASSERT_TRUE(toolbar().count());
  EXPECT_EQ(*toolbar().count(), 12u);

  ASSERT_TRUE(toolbar().button("Select"));
  tap(*toolbar().button("Select"));
  EXPECT_TRUE(list.selection().choosing());
  ASSERT_TRUE(toolbar().button("Done"));
  ASSERT_TRUE(toolbar().button("Actions"));
  EXPECT_FALSE(toolbar().button("Actions")->buttonOptions().enabled) << "nothing chosen yet";
  EXPECT_TRUE(toolbar().chosenText().empty());
  EXPECT_FALSE(toolbar().button("Add phone"));

  const std::vector<std::string> visible = list.visibleIds();
  // Skipping visible[1] shows that the menu receives exactly the chosen ids, not simply the first
  // two.
  list.toggleChosen(visible[0]);
  list.toggleChosen(visible[2]);
  settleScreen();
  EXPECT_EQ(toolbar().chosenText(), "2 selected");
  ASSERT_TRUE(toolbar().button("Actions")->buttonOptions().enabled);
  screenshot("phone_list_toolbar_choosing");
  tap(*toolbar().button("Actions"));
  runLoopUntil([&] { return !menus.empty(); }, 5s);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.front(), (std::vector<std::string>{visible[0], visible[2]}));
  ASSERT_TRUE(menuPoint);
  ToolbarButton& actions = *toolbar().button("Actions");
  int ax = 0, ay = 0;
  // The menu point is in root coordinates, so the button's place in the window is shifted by the
  // window's origin.
  actions.translate_coordinates(window, 0, 0, ax, ay);
  int ox = 0, oy = 0;
  window.get_window()->get_origin(ox, oy);
  ax += ox;
  ay += oy;
  // The menu's left edge lies 276 left of the button's right edge: a button at 1000 and 80 wide
  // gives 804.
  EXPECT_NEAR(menuPoint->first, ax + actions.get_allocated_width() - 276, 1);
  EXPECT_NEAR(menuPoint->second, ay + actions.get_allocated_height() + 4, 1);
  ASSERT_TRUE(afterHandover);
  // The fixture only stored this callback, so the test runs it to play the menu's part.
  afterHandover();
  settleScreen();
  EXPECT_FALSE(list.selection().ticking()) << "a handover that went through ends choosing";

  // Near the window's left edge the menu keeps 8 from it.
  EXPECT_EQ(PhoneListToolbar::chosenMenuAnchor(Gdk::Rectangle(20, 40, 80, 28), 2), (std::pair{8.0, 72.0}));
  // With 1 as second argument the offset is 300, not 276: 600 + 80 - 300 = 380. Down, 40 + 28 + 4
  // = 72.
  EXPECT_EQ(PhoneListToolbar::chosenMenuAnchor(Gdk::Rectangle(600, 40, 80, 28), 1), (std::pair{380.0, 72.0}));

  // Select all takes the visible phones; Done leaves choosing.
  list.startChoosing();
  settleScreen();
  tap(*toolbar().button("Select all"));
  EXPECT_EQ(list.selection().chosen(), list.visibleIds());
  tap(*toolbar().button("Done"));
  EXPECT_FALSE(list.selection().ticking());
}

// Rounded to 8 bits per channel as the screen holds it.
Rgb rgbOf(theme::Color color) {
  // The cast truncates, so adding 0.5 rounds to nearest: 0.5 * 255 = 127.5 becomes 128.
  return {static_cast<int>(color.red * 255 + 0.5), static_cast<int>(color.green * 255 + 0.5),
          static_cast<int>(color.blue * 255 + 0.5)};
}

TEST_F(PhoneListToolbarTest, TheFilterSheetStandsOnItsOwnSurfaceInBothThemes) {
  open();
  for (const theme::AppPalette* palette : {&theme::AppPalette::dark(), &theme::AppPalette::light()}) {
    const bool dark = palette == &theme::AppPalette::dark();
    SCOPED_TRACE(dark ? "dark" : "light");
    ui::applyPalette(*palette);
    settleScreen();
    toolbar().pickFilters();
    settleScreen();
    ui::SettingsRow* running = row("Running");
    ASSERT_TRUE(running);
    std::vector<ui::AppSheet*> sheets;
    toolbarCollect(window, sheets);
    ASSERT_EQ(sheets.size(), 1u) << "the filter sheet stands on the kit's card";
    std::vector<ui::SectionLabel*> sections;
    toolbarCollect(*sheets.front(), sections);
    ASSERT_FALSE(sections.empty());
    // The entrance runs in real time, and a shot taken during it could catch blended colours that
    // fail the exact comparison below.
    runLoopFor(300ms);  // the sheet's entrance
    test::settle(window);
    auto shot = screenshot(std::string("phone_list_filter_sheet_") + (dark ? "dark" : "light"));
    // Along every section title, the list under the sheet must not show through: only the sheet's ground.
    const Rgb ground = rgbOf(palette->navSurface);
    int top = 0, bottom = 0, left = 0;
    sheets.front()->translate_coordinates(window, 0, 0, left, top);
    // Stops 24 above the sheet's lower edge, so titles in that last strip are not sampled. `left`
    // is only a place for the unused x.
    sheets.front()->translate_coordinates(window, 0, sheets.front()->get_allocated_height() - 24, left, bottom);
    for (ui::SectionLabel* section : sections) {
      // The points lie from the middle to near the right end of the title's box; each must hit
      // bare ground, as a letter's pixel would not match.
      for (double across : {0.5, 0.75, 0.95}) {
        int x = 0, y = 0;
        section->translate_coordinates(window, static_cast<int>(section->get_allocated_width() * across),
                                       section->get_allocated_height() / 2, x, y);
        if (y < top || y > bottom) continue;  // scrolled out of the sheet
        EXPECT_EQ(pixelAt(shot, x, y), ground) << "at " << x << "," << y;
      }
    }
    // The sheet has to be gone before the next theme opens its own, or the count of one sheet
    // would fail.
    navigator.maybePop();
    settleScreen();
    runLoopFor(300ms);
  }
  ui::applyPalette(theme::AppPalette::dark());
}

TEST_F(PhoneListToolbarTest, SearchFiltersAndSort) {
  DevicesScreen& list = open();
  Gtk::Entry* search = toolbar().searchEntry();
  ASSERT_TRUE(search);
  search->grab_focus();
  // Keys go to the window and reach the entry only through focus. Settling after each one rebuilds
  // the toolbar, so losing focus after "w" would lose "or".
  for (guint key : {GDK_KEY_w, GDK_KEY_o, GDK_KEY_r}) {
    pressKey(window, key);
    settleScreen();
  }
  EXPECT_EQ(list.view().query(), "wor");
  ASSERT_FALSE(list.visibleIds().empty());
  EXPECT_EQ(list.visibleIds().front(), "ph_work");
  EXPECT_LT(list.visibleIds().size(), 12u);
  ASSERT_TRUE(toolbar().searchEntry());
  EXPECT_TRUE(toolbar().searchEntry()->has_focus()) << "the field keeps the focus while it is rebuilt";

  // The filter sheet: a tap sets a filter and the sheet stays open, redrawn with its tick and "Clear".
  toolbar().pickFilters();
  settleScreen();
  ui::SettingsRow* running = row("Running");
  ASSERT_TRUE(running);
  EXPECT_TRUE(row("Maintenance")) << "every state of the demo phones is offered";
  tap(*running);
  EXPECT_EQ(list.view().status(), models::DeviceFilter::running);
  ASSERT_TRUE(toolbar().button("Filters · 1"));
  screenshot("phone_list_filter_sheet");
  ASSERT_TRUE(row("Running"));
  tap(*row("Running"));
  EXPECT_FALSE(list.view().status()) << "the ticked option clears its filter";
  // Sets a filter again, because the tap before removed the only one and Clear needs something to
  // clear.
  tap(*row("Stopped"));
  std::vector<ui::AppTextButton*> texts;
  toolbarCollect(window, texts);
  ui::AppTextButton* clear = nullptr;
  for (ui::AppTextButton* text : texts) {
    if (text->options().semanticLabel.value_or("") == "Clear") clear = text;
  }
  ASSERT_TRUE(clear);
  tap(*clear);
  EXPECT_FALSE(devices::isFiltered(list.view()));
  EXPECT_EQ(list.view().query(), "wor") << "Clear leaves the search alone";

  // A sort is stored only when it changes.
  list.setSort(DeviceSort::recent);
  // An empty optional means no choice is stored, which differs from a stored `recent`.
  EXPECT_FALSE(state->listChoices().sort().has_value()) << "choosing the sort in force writes nothing";
  list.setSort(DeviceSort::name);
  settleScreen();
  EXPECT_EQ(state->listChoices().sort(), DeviceSort::name);
  EXPECT_TRUE(toolbar().button("Sort: Name"));
}

}  // namespace
}  // namespace zelvo::test
