// A phone's menu and the ring over a resting pointer, on the phone list in a real window over the local double.
#include "ui/screens/devices/phone_menu.h"

#include <gtest/gtest.h>

#include <atkmm/object.h>

#include "../auth/auth_ui_support.h"
#include "core/state/app_state.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/runtime/motion.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/menu_stage.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using ui::DeviceCanvas;
using ui::DevicesScreen;

class PhoneMenuTest : public AppWindowFixture {
 protected:
  PhoneMenuTest() {
    ui::setMotionEnabled(false);
    ui::Pages::clear();
    ui::definePages();
  }
  ~PhoneMenuTest() override {
    ui::HoverRing::closeOpen();
    navigator.replaceAll(std::make_unique<ui::PageRoute>(std::make_unique<Gtk::Box>()));
    drainLoop();
    ui::Pages::clear();
    ui::overrideReducedMotion(std::nullopt);
    ui::setMotionEnabled(true);
  }

  DevicesScreen& openList() {
    signInDemo();
    openPage(ui::Pages::build(ui::PageKey::devices));
    screen = dynamic_cast<DevicesScreen*>(&navigator.current()->widget());
    if (!screen) throw std::runtime_error("the devices page is not the phone list");
    drainLoop();
    screen->rebuildNow();
    test::settle(window);
    return *screen;
  }

  // A point of a phone's tile in window coordinates: across at `fx`, down at `fy` of its rectangle.
  std::pair<int, int> onTile(const std::string& id, double fx, double fy) {
    std::optional<Gdk::Rectangle> rect = screen->canvas().rectOf(id);
    EXPECT_TRUE(rect) << id;
    if (!rect) return {0, 0};
    int x = 0, y = 0;
    screen->canvas().area().translate_coordinates(window, rect->get_x() + int(rect->get_width() * fx),
                                                   rect->get_y() + int(rect->get_height() * fy), x, y);
    return {x, y};
  }
  // Moves the pointer onto a tile's picture and waits until the canvas has heard it: the toolkit hands pointer
  // motion over at the next frame, and the ring's delay counts from then.
  void restOnTile(const std::string& id) {
    const auto [x, y] = onTile(id, 0.5, 0.3);
    stepPointerOnto(window, x, y);
    ASSERT_TRUE(runLoopUntil([&] { return screen->canvas().ringId() == id; }, 5s)) << id;
  }
  void rightClickAt(int x, int y) {
    buttonDownAt(window, x, y, 3);
    buttonUpAt(window, x, y, 3);
    runLoopUntil([&] { return stage() != nullptr; }, 5s);
    test::settle(window);
  }

  ui::detail::MenuStage* stage() {
    auto* route = dynamic_cast<ui::PopupRoute*>(navigator.current());
    return route ? dynamic_cast<ui::detail::MenuStage*>(&route->content()) : nullptr;
  }
  // The menu's rows: "Label" for an enabled row, "Label (reason)" for a disabled one, "Label >" for a submenu.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const auto& item : stage()->surface().content().rows) out.push_back(readItem(item));
    return out;
  }
  std::vector<std::string> quick() {
    std::vector<std::string> out;
    for (const auto& item : stage()->surface().content().quick) out.push_back(readItem(item));
    return out;
  }
  static std::string readItem(const ui::detail::MenuItem& item) {
    std::string text = item.label;
    if (item.submenu) text += " >";
    if (!item.enabled && item.value.has_value()) text += " (" + item.reason.value_or("-") + ")";
    return text;
  }
  // The pressable widget under `root` whose accessible name starts with `name`.
  static Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (auto* press = dynamic_cast<ui::PressScale*>(&root)) {
      auto accessible = press->get_accessible();
      if (accessible && accessible->get_name().raw().rfind(name, 0) == 0) return press;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
      for (Gtk::Widget* child : container->get_children()) {
        if (Gtk::Widget* found = findNamed(*child, name)) return found;
      }
    }
    return nullptr;
  }
  std::pair<int, int> centreOf(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    return {x, y};
  }
  void clickOn(Gtk::Widget& widget) {
    const auto [x, y] = centreOf(widget);
    clickAt(window, x, y);
    drainLoop();
  }
  Gtk::Widget* cardOf() {
    ui::detail::MenuStage* menu = stage();
    return menu ? &menu->surface() : nullptr;
  }

  DevicesScreen* screen = nullptr;
};

TEST_F(PhoneMenuTest, RightClickOnAStoppedPhoneOpensItsMenuWithReasonsOnDisabledEntries) {
  DevicesScreen& list = openList();
  const auto [x, y] = onTile("ph_test", 0.5, 0.3);
  rightClickAt(x, y);
  ASSERT_NE(stage(), nullptr);
  EXPECT_EQ(quick(), (std::vector<std::string>{"Open phone", "Restart (Start the phone first)",
                                               "Power off (Start the phone first)", "Rename", "Phone settings"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Test bench · Stopped", "Files (Start the phone first)", "Groups >",
                                              "Lock (Start the phone first)", "Renew", "Sharing", "Transfer ownership",
                                              "Report a problem", "Reset and delete"}));
  // The entries carry their short names with them.
  const auto& quickItems = stage()->surface().content().quick;
  ASSERT_EQ(quickItems.size(), 5u);
  EXPECT_EQ(quickItems[0].shortName, "Open");
  EXPECT_EQ(quickItems[4].shortName, "Settings");
  EXPECT_FALSE(quickItems[1].shortName);
  // On the picture the menu opens at the pointer.
  const Gtk::Allocation card = stage()->cardRect();
  int cardX = 0, cardY = 0;
  stage()->translate_coordinates(window, card.get_x(), card.get_y(), cardX, cardY);
  EXPECT_NEAR(cardY, y, 2);

  screenshot("phone_menu_stopped");

  // Choosing an entry whose page is not built yet opens its titled placeholder.
  const std::size_t depth = navigator.depth();
  Gtk::Widget* report = findNamed(*stage(), "Report a problem");
  ASSERT_NE(report, nullptr);
  clickOn(*report);
  ASSERT_TRUE(runLoopUntil([&] { return navigator.depth() == depth; }, 5s));
  EXPECT_EQ(stage(), nullptr);
  EXPECT_NE(dynamic_cast<DevicesScreen*>(&navigator.current()->widget()), &list);
}

TEST_F(PhoneMenuTest, LowOnATileTheMenuOpensUnderIt) {
  // Tall enough for the whole menu under the first row of tiles (else it moves up to fit).
  resize(1360, 1150);
  openList();
  const std::optional<Gdk::Rectangle> rect = screen->canvas().rectOf("ph_work");
  ASSERT_TRUE(rect);
  const auto [x, y] = onTile("ph_work", 0.5, 0.97);
  rightClickAt(x, y);
  ASSERT_NE(stage(), nullptr);
  int bottomX = 0, bottomY = 0;
  screen->canvas().area().translate_coordinates(window, 0, rect->get_y() + rect->get_height(), bottomX, bottomY);
  const Gtk::Allocation card = stage()->cardRect();
  int cardX = 0, cardY = 0;
  stage()->translate_coordinates(window, card.get_x(), card.get_y(), cardX, cardY);
  EXPECT_NEAR(cardY, bottomY + 2, 2);
  EXPECT_NEAR(cardX, x, 2);
}

TEST_F(PhoneMenuTest, TheMenuIsASnapshotOfThePhoneWhenItOpened) {
  DevicesScreen& list = openList();
  // Opened through the page table, as the sidebar does.
  ui::Pages::run(ui::ActionKey::showDeviceMenu, {.phoneId = "ph_work", .from = &list, .point = std::pair{200.0, 200.0}});
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }, 5s));
  test::settle(window);
  const auto before = quick();
  EXPECT_EQ(before, (std::vector<std::string>{"Open phone", "Restart", "Power off", "Rename", "Phone settings"}));

  // The phone stops while the menu is open: the menu keeps what it showed.
  (*cloud.phones().find(fakecloud::kDemoAccountId, "ph_work"))["state"] = "offline";
  runTask(state->phones().refreshDevices());
  drainLoop();
  ASSERT_EQ(state->phones().deviceOrNull("ph_work")->status, models::DeviceStatus::offline);
  test::settle(window);
  EXPECT_EQ(quick(), before);

  // Its Restart still leads to the confirmation, for the phone as it was.
  Gtk::Widget* restart = findNamed(*stage(), "Restart");
  ASSERT_NE(restart, nullptr);
  clickOn(*restart);
  EXPECT_NE(test::waitForSheet<ui::ConfirmationSheet>(navigator), nullptr);
}

TEST_F(PhoneMenuTest, RestingOnATileRaisesItsRingAndMoreOpensTheMenuUnderTheButton) {
  // The ring's rise and fan run on the frame clock in real time: with reduced motion they stand at their end at
  // once, so the buttons are where a click and the screenshot look for them.
  ui::overrideReducedMotion(true);
  // Tall enough for the menu under the tile below the renewals panel (else it moves up to fit).
  resize(1360, 1400);
  DevicesScreen& list = openList();
  ui::HoverRing* ring = list.canvas().ring();
  ASSERT_NE(ring, nullptr);
  movePointerTo(window, 5, 5);
  restOnTile("ph_work");
  time.clock.advance(200ms);
  test::settle(window);
  ASSERT_TRUE(ring->isOpen());
  EXPECT_EQ(list.canvas().ringId(), "ph_work");
  const auto buttons = ring->buttons();
  ASSERT_EQ(buttons.size(), 7u);
  std::vector<std::string> labels;
  for (Gtk::Widget* button : buttons) labels.push_back(button->get_accessible()->get_name().raw());
  EXPECT_EQ(labels, (std::vector<std::string>{"Settings", "Power off", "Restart", "Files", "Rename",
                                              "Report a problem", "More"}));
  screenshot("phone_ring_over_tile");

  // Another tile: the first ring goes at once, the next rises after its own delay.
  restOnTile("ph_test");
  EXPECT_FALSE(ring->isOpen());
  time.clock.advance(200ms);
  test::settle(window);
  ASSERT_TRUE(ring->isOpen());
  EXPECT_EQ(list.canvas().ringId(), "ph_test");
  labels.clear();
  for (Gtk::Widget* button : ring->buttons()) labels.push_back(button->get_accessible()->get_name().raw());
  EXPECT_EQ(labels[1], "Start");

  // "More" opens the phone's menu 4 under the button's bottom-left corner, and the ring closes first. The tile
  // stands in the last column, so the card has no room to the right and ends at that corner instead.
  Gtk::Widget* more = ring->buttons().back();
  int mx = 0, my = 0;
  more->translate_coordinates(window, 0, more->get_allocated_height(), mx, my);
  clickOn(*more);
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }, 5s));
  test::settle(window);
  EXPECT_FALSE(ring->isOpen());
  EXPECT_EQ(rows().front(), "Test bench · Stopped");
  const Gtk::Allocation card = stage()->cardRect();
  int cardX = 0, cardY = 0;
  stage()->translate_coordinates(window, card.get_x(), card.get_y(), cardX, cardY);
  EXPECT_GT(mx + card.get_width(), window.get_allocated_width());
  EXPECT_NEAR(cardX + card.get_width(), mx, 2);
  EXPECT_NEAR(cardY, my + 4, 2);
}

TEST_F(PhoneMenuTest, ARowsMoreActionsOpensTheMenuToItsLeft) {
  DevicesScreen& list = openList();
  list.setListView(true);
  drainLoop();
  list.rebuildNow();
  test::settle(window);
  ASSERT_EQ(list.canvas().content().mode, DeviceCanvas::Mode::list);
  const std::optional<Gdk::Rectangle> row = list.canvas().rectOf("ph_work");
  ASSERT_TRUE(row);
  // The more-actions button: the rightmost part of the row that says so.
  const double middle = row->get_y() + row->get_height() / 2.0;
  int right = -1;
  for (int x = row->get_x() + row->get_width(); x > row->get_x(); --x) {
    if (list.canvas().hitAt(x, middle).part == DeviceCanvas::Hit::Part::more) {
      right = x;
      break;
    }
  }
  ASSERT_GT(right, 0);
  int wx = 0, wy = 0;
  list.canvas().area().translate_coordinates(window, right - 4, static_cast<int>(middle), wx, wy);
  clickAt(window, wx, wy);
  ASSERT_TRUE(runLoopUntil([&] { return stage() != nullptr; }, 5s));
  test::settle(window);
  EXPECT_EQ(rows().front(), "Work phone · Running");
  const Gtk::Allocation card = stage()->cardRect();
  int cardX = 0, cardY = 0;
  stage()->translate_coordinates(window, card.get_x(), card.get_y(), cardX, cardY);
  int rightX = 0, rightY = 0;
  list.canvas().area().translate_coordinates(window, right, 0, rightX, rightY);
  EXPECT_NEAR(cardX, rightX - 300, 4);
  EXPECT_GT(cardY, wy);
  screenshot("phone_menu_from_row");
}

}  // namespace
}  // namespace zelvo::test
