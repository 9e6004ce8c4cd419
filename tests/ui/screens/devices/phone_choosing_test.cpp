/*
 * Drives the choosing of phones in the list with synthetic clicks, drags and keys, and compares
 * the selection with the ids it should hold. Events pass through the main loop, so each gesture is
 * followed by settling the screen before anything is read. Opened phones and requested menus are
 * read from the fixture's opened and menus records. The order of ids matters in the menu and drag
 * checks, because the selection keeps the order in which phones were chosen and hands it on. The
 * rubber band test sorts both sides instead, as it only asks which phones were hit.
 */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "core/shell/shortcut_bus.h"
#include "core/state/app_state.h"
#include "ui/screens/devices/phone_list_ui_fixture.h"
#include "ui/widgets/draggable_device.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using ui::DeviceCanvas;
using ui::DevicesScreen;
using ChoosingIds = std::vector<std::string>;

class PhoneChoosingTest : public PhoneListUiFixture {
 protected:
  // Holds the modifier around one click on the phone's tile. It is released before settling,
  // otherwise the next plain click would count as a modified one.
  void clickWith(guint modifier, const std::string& id) {
    const auto [x, y] = pointOn(id);
    keyDown(window, modifier);
    clickAt(window, x, y);
    keyUp(window, modifier);
    settleScreen();
  }
  // A reference to the selection's own list, so a test that wants to sort it copies it first.
  const ChoosingIds& chosen() { return screen->selection().chosen(); }
};

TEST_F(PhoneChoosingTest, CtrlClickThenShiftClickThenAPlainClickOpens) {
  DevicesScreen& list = open();
  const ChoosingIds visible = list.visibleIds();
  ASSERT_GE(visible.size(), 6u);
  clickWith(GDK_KEY_Control_L, visible[1]);
  // This click also sets the starting point for the Shift-click that follows.
  EXPECT_EQ(chosen(), ChoosingIds{visible[1]});
  EXPECT_TRUE(opened.empty()) << "a Ctrl-click chooses, it does not open";
  // Choosing shows the ticks and takes the add cell away: every phone moves one cell back.
  EXPECT_TRUE(list.canvas().content().choosing);
  EXPECT_FALSE(list.canvas().content().addCell);
  EXPECT_TRUE(list.canvas().content().startable.empty()) << "no Start while choosing";

  clickWith(GDK_KEY_Shift_L, visible[4]);
  // Shift chooses the range from visible[1] to visible[4] with both ends included, four phones in
  // list order.
  EXPECT_EQ(chosen(), (ChoosingIds{visible[1], visible[2], visible[3], visible[4]}));
  EXPECT_EQ(list.canvas().content().chosen.size(), 4u);
  EXPECT_TRUE(list.canvas().area().has_focus()) << "choosing puts the focus in the body for its keys";
  screenshot("phone_choosing_ctrl_shift");

  // A right click on one of them opens the multi-phone menu for all four, in their order; after a handover the
  // selection empties.
  const auto [rx, ry] = pointOn(visible[3]);
  buttonDownAt(window, rx, ry, 3);
  buttonUpAt(window, rx, ry, 3);
  // The wait may run out without failing by itself; the size check after it reports a menu that
  // did not come.
  runLoopUntil([&] { return !menus.empty(); }, 5s);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.front(), chosen());
  ASSERT_TRUE(menuPoint);
  ASSERT_TRUE(afterHandover);
  // The test plays the menu's part and calls the step itself. Until then the selection stays, so
  // the menu's phones could be compared with it above.
  afterHandover();
  settleScreen();
  EXPECT_TRUE(chosen().empty());

  // A plain click opens the phone and leaves nothing chosen.
  clickWith(GDK_KEY_Control_L, visible[0] == "ph_work" ? visible[1] : visible[0]);
  EXPECT_EQ(chosen().size(), 1u);
  // The phone chosen above is picked to be another one than ph_work, so this click lands outside
  // the selection and has something to clear.
  const auto [px, py] = pointOn("ph_work");
  clickAt(window, px, py);
  runLoopUntil([&] { return !opened.empty(); }, 5s);
  EXPECT_EQ(opened, ChoosingIds{"ph_work"});
  EXPECT_TRUE(chosen().empty());
}

TEST_F(PhoneChoosingTest, ARubberBandDragChoosesTheTilesUnderIt) {
  DevicesScreen& list = open();
  DeviceCanvas& canvas = list.canvas();
  const ChoosingIds visible = list.visibleIds();
  // Start in the gap right of the first phone's tile (the add cell comes first, so that is the second cell) and
  // drag down and right into the second row.
  const Gdk::Rectangle first = *canvas.rectOf(visible[0]);
  // Twelve pixels past the tile's right edge, so the press lands on empty space and starts a band,
  // not a drag of the phone.
  const double startX = first.get_x() + first.get_width() + 12;
  const double startY = first.get_y() + first.get_height() * 0.4;
  // With the add cell first, phone i sits in cell i + 1. For 4 columns visible[4] is in cell 5,
  // the second cell of the second row and so right below the first phone.
  const Gdk::Rectangle below = *canvas.rectOf(visible[devices::GridLayout::forWidth(canvas.layoutWidth()).columns]);
  const double endX = below.get_x() + below.get_width() * 2.5;
  const double endY = below.get_y() + below.get_height() * 0.5;

  const auto [sx, sy] = inWindow(startX, startY);
  movePointerTo(window, sx, sy);
  buttonDownAt(window, sx, sy, 1);
  // The pointer moves in six equal steps, the last one exactly on the end point, and each move is
  // handled before the next is sent. A single jump would not look like a drag made by hand.
  for (int step = 1; step <= 6; ++step) {
    const auto [x, y] = inWindow(startX + (endX - startX) * step / 6, startY + (endY - startY) * step / 6);
    movePointerTo(window, x, y);
    test::settle(window);
  }
  // Checked with the button still down, because the band is gone after the release.
  ASSERT_TRUE(canvas.band()) << "a drag over empty space draws the band";
  settleScreen();
  screenshot("phone_choosing_rubber_band");
  // Exactly the phones whose boxes the band overlaps, strictly.
  const devices::MarqueeRect band = *canvas.band();
  // The boxes are read now and not taken from before the drag: choosing removes the add cell,
  // which moves each phone back by one cell.
  ChoosingIds expected;
  for (const std::string& id : list.visibleIds()) {
    const Gdk::Rectangle r = *canvas.rectOf(id);
    const devices::MarqueeRect box{double(r.get_x()), double(r.get_y()), double(r.get_width()), double(r.get_height())};
    if (box.overlaps(band)) expected.push_back(id);
  }
  ASSERT_GE(expected.size(), 3u);
  ChoosingIds sortedChosen = chosen();
  std::sort(sortedChosen.begin(), sortedChosen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sortedChosen, expected);
  const auto [ex, ey] = inWindow(endX, endY);
  buttonUpAt(window, ex, ey, 1);
  settleScreen();
  EXPECT_FALSE(canvas.band());
  EXPECT_EQ(chosen().size(), expected.size()) << "letting go keeps the selection";
  EXPECT_TRUE(opened.empty());

  // A tap on empty space empties the selection.
  const auto [gx, gy] = inWindow(startX, startY);
  // The phones have shifted by whole cells, so the starting point is still in a gap between tiles.
  clickAt(window, gx, gy);
  settleScreen();
  EXPECT_TRUE(chosen().empty());
}

TEST_F(PhoneChoosingTest, BodyKeysAndTheScreenShortcuts) {
  DevicesScreen& list = open();
  // Hands a key straight to the screen's body handler to learn whether it takes it. The presses
  // sent through the window go to the focused widget instead, and so test the focus as well.
  auto key = [&](guint keyval, guint state) {
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = keyval;
    event.state = state;
    return list.bodyKey(event);
  };
  EXPECT_FALSE(key(GDK_KEY_Escape, 0)) << "nothing to stop: Escape goes on to the shell";

  // Ctrl+A in the body chooses the visible phones only.
  list.setView(list.view().copyWith({.query = "phone"}));
  settleScreen();
  const ChoosingIds narrowed = list.visibleIds();
  // With an empty list the comparison after Ctrl+A would pass without choosing anything.
  ASSERT_FALSE(narrowed.empty());
  ASSERT_LT(narrowed.size(), 12u);
  // Key presses go to the focused widget, so the body needs the focus before Ctrl+A.
  list.canvas().area().grab_focus();
  keyDown(window, GDK_KEY_Control_L);
  pressKey(window, GDK_KEY_a);
  keyUp(window, GDK_KEY_Control_L);
  settleScreen();
  EXPECT_EQ(chosen(), narrowed);
  // Phones chosen stay chosen when the search hides them.
  list.setView(list.view().copyWith({.query = "work"}));
  settleScreen();
  EXPECT_EQ(chosen(), narrowed);
  EXPECT_TRUE(key(GDK_KEY_a, GDK_SUPER_MASK)) << "Meta is the Super key";

  // With the toolbar's search field focused Ctrl+A selects its text, not phones.
  list.stopChoosing();
  settleScreen();
  Gtk::Entry* search = list.toolbar().searchEntry();
  ASSERT_TRUE(search);
  search->grab_focus();
  keyDown(window, GDK_KEY_Control_L);
  pressKey(window, GDK_KEY_a);
  keyUp(window, GDK_KEY_Control_L);
  settleScreen();
  EXPECT_TRUE(chosen().empty());
  // The handler declines the key while the search field has the focus, which leaves it to the
  // entry.
  EXPECT_FALSE(key(GDK_KEY_a, GDK_CONTROL_MASK));

  // Escape ends choosing and is taken; the anchor stays.
  list.canvas().area().grab_focus();
  list.startChoosing();
  // The toggle makes this phone the anchor that must outlast Escape.
  list.toggleChosen(narrowed.front());
  settleScreen();
  pressKey(window, GDK_KEY_Escape);
  settleScreen();
  EXPECT_FALSE(list.selection().ticking());
  EXPECT_EQ(list.selection().anchor(), narrowed.front());

  // Ctrl+F puts the focus in the toolbar's search field with its text selected; F5 refreshes.
  list.canvas().area().grab_focus();
  EXPECT_TRUE(shell::ShortcutBus::app().dispatch({.key = 'f', .control = true}));
  settleScreen();
  EXPECT_TRUE(list.toolbar().searchEntry()->has_focus());
  // The list has been read before, so the refresh is proved by a growing count, not by any request
  // being there.
  const std::size_t reads = cloud.requestsTo("GET", "/v1/devices").size();
  EXPECT_TRUE(shell::ShortcutBus::app().dispatch({.key = GDK_KEY_F5}));
  runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/devices").size() > reads; }, 5s);
  // Modifiers must match too: Shift makes it another combination, and the bus reports it as not
  // handled.
  EXPECT_FALSE(shell::ShortcutBus::app().dispatch({.key = GDK_KEY_F5, .shift = true})) << "exactly the keys shown";
}

TEST_F(PhoneChoosingTest, DraggingAChosenPhoneCarriesTheWholeSelection) {
  // The list under a drop target that takes any phones.
  signInDemo();
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  Gtk::EventBox target;
  Gtk::Label targetText("Drop phones here");
  target.add(targetText);
  target.set_size_request(-1, 80);
  std::vector<devices::DeviceDrag> drops;
  bool hovered = false;
  ui::acceptDeviceDrops(
      target, [](const devices::DeviceDrag&) { return true; },
      [&](const devices::DeviceDrag& drag) { drops.push_back(drag); }, [&](bool over) { hovered = over; });
  column->pack_start(target, false, false);
  // Packing does not take ownership of the page, so this local keeps the list alive until the test
  // ends.
  std::unique_ptr<Gtk::Widget> page = ui::Pages::build(ui::PageKey::devices);
  // The fixture's own open() is not used here, so its screen pointer has to be set by hand for the
  // helpers.
  screen = dynamic_cast<DevicesScreen*>(page.get());
  ASSERT_TRUE(screen);
  column->pack_start(*page, true, true);
  column->show_all();
  openPage(std::move(column));
  settleScreen();
  const ChoosingIds visible = screen->visibleIds();
  // Chosen against the list order, 3 before 1, so the drop can show which of the two orders it
  // carries.
  screen->toggleChosen(visible[3]);
  screen->toggleChosen(visible[1]);
  settleScreen();

  // Presses on a phone, moves to the middle of the target in twelve steps with loop time between
  // them, and drops only after the target has noticed the pointer. It returns once the drag has
  // ended, so that another can start.
  auto dragTo = [&](const std::string& id) {
    const auto [sx, sy] = pointOn(id);
    int tx = 0, ty = 0;
    target.translate_coordinates(window, target.get_allocated_width() / 2, 40, tx, ty);
    movePointerTo(window, sx, sy);
    buttonDownAt(window, sx, sy, 1);
    for (int step = 1; step <= 12; ++step) {
      movePointerTo(window, sx + (tx - sx) * step / 12, sy + (ty - sy) * step / 12);
      runLoopFor(std::chrono::milliseconds(30));
    }
    runLoopUntil([&] { return hovered; });
    if (id == visible[1]) screenshot("phone_choosing_drag_selection");
    buttonUpAt(window, tx, ty, 1);
    runLoopUntil([&] { return !ui::DraggableDevice::current(); });
    settleScreen();
  };
  dragTo(visible[1]);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].phoneIds, (ChoosingIds{visible[3], visible[1]})) << "the selection, in its order";
  EXPECT_TRUE(opened.empty()) << "a drag opens nothing";
  // Only 3 and 1 are chosen, so dragging visible[5] must leave them behind.
  dragTo(visible[5]);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[1].phoneIds, ChoosingIds{visible[5]}) << "a phone outside the selection goes alone";
}

}  // namespace
}  // namespace zelvo::test
