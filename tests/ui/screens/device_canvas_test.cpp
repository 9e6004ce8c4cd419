/*
 * Puts a device canvas in a real GTK window, feeds it synthetic pointer and key input, and checks
 * what it reports back. The fixture gives the canvas a lookup into a map of phones and a set of
 * callbacks that append lines such as "tap p2" to one shared log, so the log shows which callback
 * ran and in what order. A test adds phones, shows a content value, and only then asks for
 * rectangles, since these depend on the laid-out window. Synthetic input is handled in the main
 * loop, so tests wait for a condition before comparing the log.
 */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <map>

#include "core/devices/list_layout.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/tooltip.h"
#include "ui/screens/devices/device_canvas.h"

namespace zelvo::test {
namespace {

using models::CloudPhone;
using models::DeviceStatus;
using ui::DeviceCanvas;
using Part = DeviceCanvas::Hit::Part;

// The canvas alone in a window, over phones kept in memory.
class DeviceCanvasTest : public ::testing::Test {
 protected:
  DeviceCanvasTest() {
    DeviceCanvas::Actions actions;
    actions.tap = [this](const std::string& id) { events.push_back("tap " + id); };
    actions.start = [this](const std::string& id) { events.push_back("start " + id); };
    actions.toggle = [this](const std::string& id) { events.push_back("toggle " + id); };
    actions.add = [this] { events.push_back("add"); };
    actions.more = [this](const std::string& id, double x, double y) {
      events.push_back("more " + id);
      morePoint = {x, y};
    };
    actions.pressBegan = [this](const std::string& id) { events.push_back("began " + id); };
    actions.pressEnded = [this](const std::string& id) { events.push_back("ended " + id); };
    actions.hold = [this](const std::string& id) { events.push_back("hold " + id); };
    actions.pull = [this] { events.push_back("pull"); };
    canvas = std::make_unique<DeviceCanvas>(
        [this](const std::string& id) -> const CloudPhone* {
          // An unknown id gives null and inserts nothing, as operator[] would. A std::map keeps
          // its nodes in place, so a pointer handed out here stays valid while more phones are
          // added.
          auto it = phones.find(id);
          return it == phones.end() ? nullptr : &it->second;
        },
        actions);
    window.set_default_size(1000, 700);
    window.add(*canvas);
  }
  // Hides the window while the canvas, the phones and the log are still alive, since members are
  // destroyed only after this body has run.
  ~DeviceCanvasTest() override { window.hide(); }

  // Statuses repeat with the index modulo 4: p0 is online, p1 offline, p2 starting, p3 under
  // maintenance, p4 online again. Numbering starts at p0 on each call, so a second call would list
  // the same ids twice while emplace kept the phones already there.
  void addPhones(int count) {
    static const DeviceStatus states[] = {DeviceStatus::online, DeviceStatus::offline, DeviceStatus::starting,
                                          DeviceStatus::maintenance};
    for (int i = 0; i < count; ++i) {
      CloudPhone phone{.id = "p" + std::to_string(i), .name = "Phone " + std::to_string(i), .status = states[i % 4]};
      phone.plan.name = "Lite";
      phone.region.name = "US East";
      ids.push_back(phone.id);
      // std::move is only a cast here. The map's pair initialises its key before its value, so the
      // key is copied from phone.id before the phone is moved from.
      phones.emplace(phone.id, std::move(phone));
    }
  }
  // May be called again with other content in the same test. Cells can move when that happens, so
  // rectangles must be asked for again unless the cell is known to keep its place.
  void show(DeviceCanvas::Content content) {
    canvas->setContent(std::move(content));
    showAndWaitForDraw(window);
    settle(window);
  }
  // A point of the drawing area in window coordinates.
  std::pair<int, int> inWindow(double x, double y) {
    // The casts drop the fraction, so a translated point can be off by almost a pixel. Comparisons
    // with a point the canvas reports need a tolerance for that.
    int wx = 0, wy = 0;
    canvas->area().translate_coordinates(window, static_cast<int>(x), static_cast<int>(y), wx, wy);
    return {wx, wy};
  }

  // The canvas above a button, which takes the focus after the canvas's last tab stop.
  Gtk::Button& buttonAfter() {
    // A GTK window holds a single child, so the canvas has to leave it before the column that now
    // contains the canvas can be added.
    window.remove();
    column.pack_start(*canvas, true, true);
    column.pack_start(after, false, false);
    window.add(column);
    column.show_all();
    return after;
  }

  // The column and its button are declared before the window, so they are destroyed after it.
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button after{"After"};
  std::map<std::string, CloudPhone> phones;
  std::vector<std::string> ids;
  std::vector<std::string> events;
  // Where the last "more" callback asked for its menu, in window coordinates.
  std::pair<double, double> morePoint;
  Gtk::Window window;
  // Declared last and therefore destroyed first, while the phones and the log that its callbacks
  // refer to still exist.
  std::unique_ptr<DeviceCanvas> canvas;
};

TEST_F(DeviceCanvasTest, GridHitsTickAndStartInsideTheTile) {
  addPhones(6);
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids, .addCell = true, .startable = {"p1"}});
  ASSERT_TRUE(canvas->rectOf("p1"));
  const Gdk::Rectangle tile = *canvas->rectOf("p1");
  const devices::TileMetrics metrics = devices::TileMetrics::forWidth(tile.get_width());
  // The start button sits centred in the picture above the strip zone.
  const double room = metrics.pictureHeight - metrics.stripZone(false);
  // The picture begins 10 below the tile's top. With 200 of room above the strip, the point tried
  // is 10 + 100 = 110 below that top, at half the tile's width.
  EXPECT_EQ(canvas->hitAt(tile.get_x() + tile.get_width() / 2.0, tile.get_y() + 10 + room / 2).part, Part::start);
  EXPECT_EQ(canvas->hitAt(tile.get_x() + 20, tile.get_y() + 40).part, Part::phone);
  EXPECT_EQ(canvas->hitAt(5, 5).part, Part::none);
  const Gdk::Rectangle first = *canvas->rectOf("p0");
  // The add cell comes before the phones, so the point 100 to the left of p0 lands in it.
  EXPECT_EQ(canvas->hitAt(first.get_x() - 100, first.get_y() + 50).part, Part::add);

  auto [x, y] = inWindow(tile.get_x() + tile.get_width() / 2.0, tile.get_y() + 10 + room / 2);
  clickAt(window, x, y);
  runLoopUntil([&] { return !events.empty() && events.back() == "start p1"; });
  EXPECT_EQ(events, std::vector<std::string>{"start p1"}) << "a press on the start button opens nothing";

  // Choosing: the tick answers, the start button is gone.
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids, .choosing = true, .chosen = {"p2"}, .unselectable = {"p3"}});
  // Without the add cell the phones move up one place, p2 from the fourth cell to the third, so
  // the rectangles are read afresh.
  const Gdk::Rectangle chosen = *canvas->rectOf("p2");
  const devices::TileMetrics m = devices::TileMetrics::forWidth(chosen.get_width());
  // The point lies 12 further in than the corner inset on both axes. For a tile 200 wide with an
  // inset of 8, that is 200 - 8 - 12 = 180 from its left edge.
  EXPECT_EQ(canvas->hitAt(chosen.get_x() + chosen.get_width() - m.cornerInset - 12, chosen.get_y() + 10 + m.cornerInset + 12).part,
            Part::tick);
  const Gdk::Rectangle locked = *canvas->rectOf("p3");
  // The same corner of a phone that cannot be chosen has no tick and answers as the plain tile.
  EXPECT_EQ(canvas->hitAt(locked.get_x() + locked.get_width() - m.cornerInset - 12, locked.get_y() + 10 + m.cornerInset + 12).part,
            Part::phone);
  saveScreenshot(window, "device_canvas_grid_choosing");
}

TEST_F(DeviceCanvasTest, RowMoreActionsReportsThePointUnderItsCorner) {
  addPhones(5);
  show({.mode = DeviceCanvas::Mode::list, .ids = ids, .addCell = true, .startable = {"p1"}});
  const Gdk::Rectangle row = *canvas->rectOf("p2");
  EXPECT_GT(row.get_width(), row.get_height());
  // The more-actions button: 32 square at the end of the actions column.
  const double moreX = row.get_x() + row.get_width() - devices::ListMetrics::kSidePadding - 16;
  const double moreY = row.get_y() + row.get_height() / 2.0;
  ASSERT_EQ(canvas->hitAt(moreX, moreY).part, Part::more);
  auto [x, y] = inWindow(moreX, moreY);
  clickAt(window, x, y);
  runLoopUntil([&] { return !events.empty() && events.back() == "more p2"; });
  // The expected corner is 1 past the button's right edge and 4 below its bottom. In a row 72
  // high, a centred button of 32 ends at (72 + 32) / 2 = 52, so the menu point is at 56.
  auto [cornerX, cornerY] = inWindow(row.get_x() + row.get_width() - devices::ListMetrics::kSidePadding + 1,
                                     row.get_y() + (row.get_height() + 32) / 2.0 + 4);
  EXPECT_NEAR(morePoint.first, cornerX, 2);
  EXPECT_NEAR(morePoint.second, cornerY, 2);

  // A click elsewhere on the row taps it; the start button of a stopped phone starts it.
  const Gdk::Rectangle other = *canvas->rectOf("p3");
  auto [rx, ry] = inWindow(other.get_x() + 200, other.get_y() + other.get_height() / 2.0);
  clickAt(window, rx, ry);
  runLoopUntil([&] { return events.back() == "ended p3"; });
  // The log still holds the earlier "more p2", so only its last three entries are compared.
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"began p3", "tap p3", "ended p3"}));
  saveScreenshot(window, "device_canvas_list");
  show({.mode = DeviceCanvas::Mode::list, .ids = ids, .choosing = true, .chosen = {"p1"}, .unselectable = {"p4"}});
  saveScreenshot(window, "device_canvas_list_choosing");
}

TEST_F(DeviceCanvasTest, EachCellIsATabStopInOrder) {
  addPhones(3);
  Gtk::Button& after = buttonAfter();
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids, .addCell = true});
  canvas->area().grab_focus();
  runLoopUntil([&] { return canvas->area().has_focus(); });
  // The add cell is cell 0, which puts phone pN at cell N + 1. With three phones the loop below
  // ends on cell 3, and the space key there taps p2.
  EXPECT_EQ(canvas->focusedCell(), 0);
  pressKey(window, GDK_KEY_Return);
  runLoopUntil([&] { return !events.empty(); });
  EXPECT_EQ(events.back(), "add");
  for (int cell = 1; cell <= 3; ++cell) {
    pressKey(window, GDK_KEY_Tab);
    // Waiting after each Tab makes sure the next one starts from the cell just reached.
    runLoopUntil([&] { return canvas->focusedCell() == cell; });
  }
  pressKey(window, GDK_KEY_space);
  runLoopUntil([&] { return events.back() == "tap p2"; });
  // Past the last cell the focus moves on.
  pressKey(window, GDK_KEY_Tab);
  runLoopUntil([&] { return after.has_focus(); });
  window.remove();
}

TEST_F(DeviceCanvasTest, OnlyRowsInViewAreLaidOutAndPicturesGoWithThem) {
  addPhones(10000);
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids});
  const devices::GridLayout grid = canvas->grid();
  const double rowHeight = devices::TileMetrics::forWidth(grid.tileWidth).height() + 6;
  // Full rows that fit, plus one for a row cut by the edge. An area 700 high with rows of 300
  // gives 2 + 1 = 3, so the checks allow six rows, or 30 phones at five columns.
  const std::size_t inView = static_cast<std::size_t>(canvas->area().get_allocated_height() / rowHeight) + 1;
  EXPECT_LE(canvas->rowsDrawn(), inView + 3);
  EXPECT_LE(canvas->drawnPhones(), (inView + 3) * static_cast<std::size_t>(grid.columns));
  auto adjustment = canvas->adjustment();
  // An adjustment's largest value is its upper bound less one page, so this scrolls to the very
  // end. The same limits must hold there, which they would not if rows scrolled past stayed laid
  // out.
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  settle(window);
  EXPECT_LE(canvas->rowsDrawn(), inView + 3);
  EXPECT_LE(canvas->drawnPhones(), (inView + 3) * static_cast<std::size_t>(grid.columns));
  EXPECT_TRUE(canvas->rectOf("p9999"));
}

TEST_F(DeviceCanvasTest, AssistiveItemsNameEachCellAndActLikeIt) {
  addPhones(5);
  phones.at("p1").name = "Work";
  show({.mode = DeviceCanvas::Mode::list, .ids = ids, .addCell = true});
  // Eleven is one add cell plus two items for each of five phones. The row of pN is item 2N + 1
  // and its button item 2N + 2, so p1 has items 3 and 4.
  ASSERT_TRUE(runLoopUntil([&] { return canvas->accessibleItems().size() == 11; }))
      << canvas->accessibleItems().size() << " items";
  std::vector<DeviceCanvas::ItemView> items = canvas->accessibleItems();
  EXPECT_EQ(items[0].name, "Add phone");
  EXPECT_EQ(items[3].name.rfind("Work, ", 0), 0u) << items[3].name;
  EXPECT_EQ(items[4].name, "More actions for Work");
  EXPECT_FALSE(items[3].checkable);
  // Each item's action is the cell's own: the row taps, its more-actions button opens the menu, the add cell adds.
  canvas->activateItem(3);
  canvas->activateItem(4);
  canvas->activateItem(0);
  EXPECT_EQ(events, (std::vector<std::string>{"tap p1", "more p1", "add"}));

  // While choosing, a phone that can be chosen is a check box telling whether it is; the action toggles it.
  events.clear();
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids, .choosing = true, .chosen = {"p1"}, .unselectable = {"p4"}});
  // Without the add cell and the buttons, pN is simply item N. The size is tested first so that
  // index 1 is read only when it exists, and the checkable test waits for the items of the new
  // content.
  ASSERT_TRUE(
      runLoopUntil([&] { return canvas->accessibleItems().size() == 5 && canvas->accessibleItems()[1].checkable; }))
      << canvas->accessibleItems().size() << " items";
  items = canvas->accessibleItems();
  EXPECT_TRUE(items[1].checked);
  EXPECT_TRUE(items[2].checkable);
  EXPECT_FALSE(items[2].checked);
  EXPECT_FALSE(items[4].checkable);
  canvas->activateItem(2);
  EXPECT_EQ(events, std::vector<std::string>{"toggle p2"});
}

TEST_F(DeviceCanvasTest, InTheTableTheMoreActionsButtonIsTheTabStopAfterItsRow) {
  addPhones(2);
  Gtk::Button& after = buttonAfter();
  show({.mode = DeviceCanvas::Mode::list, .ids = ids, .addCell = true});
  canvas->area().grab_focus();
  runLoopUntil([&] { return canvas->area().has_focus(); });
  // The add row, then each phone row followed by its more-actions button.
  const std::vector<std::pair<int, bool>> stops{{1, false}, {1, true}, {2, false}, {2, true}};
  for (const auto& [cell, more] : stops) {
    // Both values are waited for, because the cell number stays the same when the focus goes from
    // a row to its button.
    pressKey(window, GDK_KEY_Tab);
    runLoopUntil([&] { return canvas->focusedCell() == cell && canvas->moreFocused() == more; });
  }
  pressKey(window, GDK_KEY_Return);
  runLoopUntil([&] { return !events.empty(); });
  EXPECT_EQ(events.back(), "more p1");
  saveScreenshot(window, "device_canvas_list_focus");
  // Past the last more-actions button the focus moves on.
  pressKey(window, GDK_KEY_Tab);
  runLoopUntil([&] { return after.has_focus(); });
  window.remove();
}

TEST_F(DeviceCanvasTest, AHeldPressRunsTheHoldAndTapsNothing) {
  VirtualTime time;
  ui::ClockScope clockScope(window, &time.clock);
  addPhones(3);
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids});
  const Gdk::Rectangle tile = *canvas->rectOf("p0");
  auto [x, y] = inWindow(tile.get_x() + 20, tile.get_y() + 40);
  buttonDownAt(window, x, y, 1);
  runLoopUntil([&] { return !events.empty(); });
  // Stops 50 ms short of the hold time, where only the press has been reported. The second advance
  // reaches it exactly, and the log is compared without running the loop, so the hold must run
  // inside that advance.
  time.clock.advance(DeviceCanvas::kHoldTime - std::chrono::milliseconds(50));
  EXPECT_EQ(events, std::vector<std::string>{"began p0"});
  time.clock.advance(std::chrono::milliseconds(50));
  EXPECT_EQ(events, (std::vector<std::string>{"began p0", "ended p0", "hold p0"}));
  buttonUpAt(window, x, y, 1);
  settle(window);
  // Letting go after the hold must add neither a tap nor a second "ended".
  EXPECT_EQ(events.back(), "hold p0");
  // A short press taps before it ends: a phone the tap opens is past the press by then.
  events.clear();
  clickAt(window, x, y);
  runLoopUntil([&] { return events.size() == 3; });
  EXPECT_EQ(events, (std::vector<std::string>{"began p0", "tap p0", "ended p0"}));
  // With a modifier key, or while choosing, a click chooses and the press opens nothing.
  events.clear();
  keyDown(window, GDK_KEY_Control_L);
  clickAt(window, x, y);
  keyUp(window, GDK_KEY_Control_L);
  runLoopUntil([&] { return !events.empty(); });
  EXPECT_EQ(events, std::vector<std::string>{"tap p0"});
  events.clear();
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids, .choosing = true});
  // The old point still hits p0: neither content has an add cell, so its tile remains the first.
  clickAt(window, x, y);
  runLoopUntil([&] { return !events.empty(); });
  EXPECT_EQ(events, std::vector<std::string>{"toggle p0"});
}

TEST_F(DeviceCanvasTest, TipsRestOnThePartUnderThePointer) {
  VirtualTime time;
  ui::ClockScope clockScope(window, &time.clock);
  addPhones(3);
  show({.mode = DeviceCanvas::Mode::list, .ids = ids, .startable = {"p1"}});
  const Gdk::Rectangle row = *canvas->rectOf("p1");
  // The more-actions button: "More actions" after 400 ms, anchored at the button, not at the canvas.
  const double moreX = row.get_x() + row.get_width() - devices::ListMetrics::kSidePadding - 16;
  auto [mx, my] = inWindow(moreX, row.get_y() + row.get_height() / 2.0);
  movePointerTo(window, mx, my);
  // The pointer move has to be handled before the clock advances, or the 399 ms would pass before
  // the delay had begun.
  runLoopUntil([&] { return canvas->tooltip().area().has_value(); });
  EXPECT_EQ(canvas->tooltip().text(), "More actions");
  time.clock.advance(std::chrono::milliseconds(399));
  EXPECT_FALSE(canvas->tooltip().isShowing());
  time.clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(canvas->tooltip().isShowing());
  // The button is 32 wide and the row far wider, so a width below 40 shows that the tip belongs to
  // the button.
  EXPECT_LT(canvas->tooltip().area()->get_width(), 40);
  // The start button beside it: "Start this phone" after 500 ms.
  auto [sx, sy] = inWindow(moreX - 16 - 6 - 14, row.get_y() + row.get_height() / 2.0);
  // From the centre of the more-actions button it is 16 to its left edge, 6 across the gap and 14
  // into the start button, 36 in all.
  movePointerTo(window, sx, sy);
  runLoopUntil([&] { return canvas->tooltip().text() == "Start this phone"; });
  // Moving to another part takes the shown tip away and starts a new wait.
  EXPECT_FALSE(canvas->tooltip().isShowing());
  time.clock.advance(std::chrono::milliseconds(500));
  EXPECT_TRUE(canvas->tooltip().isShowing());
  // Elsewhere on the row there is no tip.
  auto [ex, ey] = inWindow(row.get_x() + 200, row.get_y() + row.get_height() / 2.0);
  movePointerTo(window, ex, ey);
  runLoopUntil([&] { return !canvas->tooltip().isShowing(); });
}

TEST_F(DeviceCanvasTest, PullingPastTheTopRefreshesOnceLetGo) {
  addPhones(3);
  show({.mode = DeviceCanvas::Mode::grid, .ids = ids});
  // A pull of 30 is too short, and letting go resets it to 0. The two pulls of 40 that follow add
  // up to 80 on their own, which is enough to refresh.
  canvas->overscroll(30);
  canvas->overscrollEnded();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(canvas->pulled(), 0);
  canvas->overscroll(40);
  canvas->overscroll(40);
  settle(window);
  saveScreenshot(window, "device_canvas_pull");
  canvas->overscrollEnded();
  EXPECT_EQ(events, std::vector<std::string>{"pull"});
  EXPECT_TRUE(canvas->refreshing());
  // No second refresh while one runs.
  canvas->overscroll(100);
  canvas->overscrollEnded();
  EXPECT_EQ(events.size(), 1u);
  // The canvas marks itself as refreshing when the pull is let go, but the owner has to report the
  // end; here the test does so.
  canvas->setRefreshing(false);
  EXPECT_FALSE(canvas->refreshing());
}

}  // namespace
}  // namespace zelvo::test
