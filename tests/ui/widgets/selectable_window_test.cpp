// Plain text in a real window: selectable with the pointer where it is text, plain where it sits in a control, and
// copied through its own one-item menu.
#include "ui/runtime/selectable_window.h"

#include <gtest/gtest.h>

#include "menu_window.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "ui/runtime/clock_scope.h"

namespace zelvo::ui {
namespace {

class SelectableWindowTest : public testing::Test {
 protected:
  SelectableWindowTest() {
    selectableWindow(menu.navigator);
    pressable.add_events(Gdk::BUTTON_PRESS_MASK);
    pressable.add(inPressable);
    button.add(inButton);
    scroller.set_size_request(160, 40);
    scroller.add(inScroller);
    field.add(entry);
    field.add_overlay(placeholder);
    field.set_overlay_pass_through(placeholder, true);
    column.pack_start(plain, false, false);
    column.pack_start(button, false, false);
    column.pack_start(pressable, false, false);
    column.pack_start(scroller, false, false);
    column.pack_start(field, false, false);
    menu.page.pack_start(column, false, false);
    menu.page.show_all();
    test::settle(menu.window);
  }

  // Drags across the whole of `label`, as a user selecting it.
  void dragAcross(Gtk::Label& label) {
    auto [x, y] = menu.centreOf(label);
    const int half = label.get_allocated_width() / 2;
    test::buttonDownAt(menu.window, x - half + 1, y, 1);
    test::movePointerTo(menu.window, x + half - 1, y);
    test::buttonUpAt(menu.window, x + half - 1, y, 1);
    test::settle(menu.window);
  }
  void rightClick(Gtk::Label& label) {
    auto [x, y] = menu.centreOf(label);
    test::buttonDownAt(menu.window, x, y, 3);
    test::buttonUpAt(menu.window, x, y, 3);
    test::settle(menu.window);
  }

  test::VirtualTime time;
  test_menu::MenuWindow menu;
  ClockScope clockScope{menu.window, &time.clock};
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label plain{"Serial R58N41XJ"};
  Gtk::Button button;
  Gtk::Label inButton{"Start"};
  Gtk::EventBox pressable;
  Gtk::Label inPressable{"A row that opens"};
  Gtk::ScrolledWindow scroller;
  Gtk::Label inScroller{"Scrolled text"};
  Gtk::Overlay field;
  Gtk::Entry entry;
  Gtk::Label placeholder{"Email"};
};

TEST_F(SelectableWindowTest, TextIsSelectableOutsideControlsAndNeverTakesTheFocus) {
  struct Case {
    const char* name;
    Gtk::Label& label;
    bool selectable;
  };
  Gtk::Label elsewhere{"In no selectable view"};
  for (const Case& c : {Case{"plain", plain, true}, Case{"button", inButton, false},
                        Case{"pressable", inPressable, false}, Case{"scrolled", inScroller, true},
                        Case{"placeholder", placeholder, false},
                        Case{"elsewhere", elsewhere, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inSelectableText(c.label), c.selectable);
    EXPECT_EQ(c.label.get_selectable(), c.selectable);
    EXPECT_FALSE(c.label.get_can_focus());
  }

  // A click on a field's placeholder reaches the field; one on the button's text still presses the button.
  menu.clickOn(placeholder);
  ASSERT_TRUE(test::runLoopUntil([&] { return entry.has_focus(); }));
  int clicks = 0;
  button.signal_clicked().connect([&] { ++clicks; });
  menu.clickOn(inButton);
  ASSERT_TRUE(test::runLoopUntil([&] { return clicks == 1; }));
}

TEST_F(SelectableWindowTest, SelectedTextIsCopiedThroughAMenuOfOneItemAndNoSelectionOpensNoMenu) {
  rightClick(plain);
  EXPECT_EQ(menu.stage(), nullptr);

  dragAcross(plain);
  int start = 0, end = 0;
  ASSERT_TRUE(plain.get_selection_bounds(start, end));
  ASSERT_EQ(plain.get_text().substr(start, end - start), "Serial R58N41XJ");

  rightClick(plain);
  ASSERT_NE(menu.stage(), nullptr);
  const auto& rows = menu.stage()->surface().content().rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, "Copy");
  Gtk::Clipboard::get()->set_text("before");
  Gtk::Widget& copy = *menu.stage()->surface().rowWidget(0);
  // The card opened during the press: it may take a frame more to be laid out where it shows.
  ASSERT_TRUE(test::runLoopUntil([&] { return copy.get_mapped() && copy.get_allocated_width() > 1; }));
  menu.clickOn(copy);
  ASSERT_TRUE(test::runLoopUntil([&] { return menu.stage() == nullptr; }));
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Serial R58N41XJ");
}

}  // namespace
}  // namespace zelvo::ui
