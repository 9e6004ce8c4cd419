#pragma once

#include <gtkmm.h>

#include <string>

#include "core/theme/app_colors.h"
#include "support/ui/gtk_test.h"
#include "support/ui/synthetic_input.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/overlay_host.h"
#include "ui/runtime/transition.h"
#include "ui/theme/fonts.h"
#include "ui/widgets/menu_stage.h"

namespace zelvo::ui::test_menu {

// A window with the app's layers (pop-up host, root navigator) and a page of the dark palette's ground, where
// menus open; transitions are off so a menu shows at once.
class MenuWindow {
 public:
  MenuWindow(int width = 640, int height = 420) {
    registerBundledFonts();
    setMotionEnabled(false);
    const auto bg = theme::AppColors::bg();
    auto css = Gtk::CssProvider::create();
    css->load_from_data("* { background-color: rgb(" + std::to_string(int(bg.red * 255 + 0.5)) + "," +
                        std::to_string(int(bg.green * 255 + 0.5)) + "," + std::to_string(int(bg.blue * 255 + 0.5)) +
                        "); }");
    window.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    window.move(0, 0);
    window.set_default_size(width, height);
    page.set_border_width(24);
    auto base = std::make_unique<PageRoute>(std::unique_ptr<Gtk::Widget>(new Gtk::EventBox));
    pageRoute = base.get();
    static_cast<Gtk::EventBox&>(base->widget()).add(page);
    page.show();
    navigator.push(std::move(base));
    host.add(navigator);
    window.add(host);
    test::showAndWaitForDraw(window);
    // Away from where menus open, whatever an earlier test left under the pointer.
    test::movePointerTo(window, width - 4, height - 4);
  }
  ~MenuWindow() { setMotionEnabled(true); }

  // The open menu's stage, or null.
  detail::MenuStage* stage() {
    auto* route = dynamic_cast<PopupRoute*>(navigator.current());
    return route ? dynamic_cast<detail::MenuStage*>(&route->content()) : nullptr;
  }

  // The centre of `widget` in the window's coordinates.
  std::pair<int, int> centreOf(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    return {x, y};
  }
  void clickOn(Gtk::Widget& widget) {
    auto [x, y] = centreOf(widget);
    test::clickAt(window, x, y);
  }
  void moveOnto(Gtk::Widget& widget) {
    auto [x, y] = centreOf(widget);
    test::movePointerTo(window, x, y);
  }
  // A point of the window in root-window coordinates.
  std::pair<double, double> global(int x, int y) {
    int ox = 0, oy = 0;
    window.get_window()->get_origin(ox, oy);
    return {ox + x, oy + y};
  }

  Gtk::Window window;
  OverlayHost host;
  Navigator navigator;
  Gtk::Box page{Gtk::ORIENTATION_HORIZONTAL, 16};
  Route* pageRoute = nullptr;
};

}  // namespace zelvo::ui::test_menu
