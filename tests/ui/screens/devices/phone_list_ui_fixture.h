#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ui/app_window_fixture.h"
#include "support/ui/synthetic_input.h"
#include "ui/app/pages.h"
#include "ui/screens/devices/device_canvas.h"
#include "ui/screens/devices/devices_screen.h"
#include "ui/screens/devices/phone_list_toolbar.h"

namespace zelvo::test {

// The phone list in a real window over the service double (the demo account's twelve phones), with opening a
// phone and the multi-phone menu caught by the page table.
class PhoneListUiFixture : public AppWindowFixture {
 protected:
  PhoneListUiFixture() {
    ui::Pages::clear();
    ui::definePages();
    ui::Pages::define(ui::ActionKey::openPhone, [this](const ui::PageArgs& args) { opened.push_back(args.phoneId); });
    ui::Pages::define(ui::ActionKey::showDevicesMenu, [this](const ui::PageArgs& args) {
      menus.push_back(args.phoneIds);
      menuPoint = args.point;
      afterHandover = args.onOpen;
    });
  }
  ~PhoneListUiFixture() override {
    Gtk::Settings::get_default()->property_gtk_xft_dpi() = savedDpi;
    ui::Pages::clear();
  }

  ui::DevicesScreen& open() {
    signInDemo();
    openPage(ui::Pages::build(ui::PageKey::devices));
    screen = dynamic_cast<ui::DevicesScreen*>(&navigator.current()->widget());
    if (!screen) throw std::runtime_error("the devices page is not the phone list");
    settleScreen();
    return *screen;
  }
  // Lets the list and its toolbar catch up with a change (the toolbar measures again after a new width).
  void settleScreen() {
    for (int i = 0; i < 2; ++i) {
      drainLoop();
      screen->rebuildNow();
      test::settle(window);
    }
  }
  ui::PhoneListToolbar& toolbar() { return screen->toolbar(); }

  // A point of a phone's cell in window coordinates (fractions of its box).
  std::pair<int, int> pointOn(const std::string& id, double fx = 0.5, double fy = 0.33) {
    std::optional<Gdk::Rectangle> rect = screen->canvas().rectOf(id);
    if (!rect) throw std::runtime_error("no cell for " + id);
    return inWindow(rect->get_x() + rect->get_width() * fx, rect->get_y() + rect->get_height() * fy);
  }
  // A point of the canvas in window coordinates.
  std::pair<int, int> inWindow(double x, double y) {
    int wx = 0, wy = 0;
    screen->canvas().area().translate_coordinates(window, static_cast<int>(x), static_cast<int>(y), wx, wy);
    return {wx, wy};
  }
  // A real click in the middle of a widget.
  void tap(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    clickAt(window, x, y);
    settleScreen();
  }

  ui::DevicesScreen* screen = nullptr;
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> menus;
  std::optional<std::pair<double, double>> menuPoint;
  std::function<void()> afterHandover;
  int savedDpi = Gtk::Settings::get_default()->property_gtk_xft_dpi().get_value();
};

}  // namespace zelvo::test
