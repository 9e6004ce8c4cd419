#pragma once

#include <gtkmm/eventbox.h>

#include <memory>
#include <optional>

#include "core/theme/menu_layout.h"
#include "core/theme/submenu_hover.h"
#include "ui/widgets/menu_surface.h"

namespace zelvo::ui {

class Route;

namespace detail {

class MenuLayer;

// The page of a menu's route, covering the window: the main card placed at the requested point, and beside the
// open row the submenu card. A click on it outside both cards dismisses the menu.
class MenuStage : public Gtk::EventBox {
 public:
  MenuStage(theme::MenuPoint at, double width, MenuContent content, Clock& clock);
  ~MenuStage() override;

  MenuSurface& surface() { return *surface_; }
  // The open submenu's row, and its card while it shows.
  std::optional<int> openRow() const { return hover_.openRow(); }
  Gtk::Widget* submenuCard() const;
  Gtk::Widget* submenuContent() const { return submenuContent_.get(); }
  // The main card's rectangle in the stage's coordinates, once laid out.
  Gtk::Allocation cardRect() const;

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void onHover(int row);
  void submenuChanged(std::optional<int> row);
  bool insideCards(double x, double y) const;
  bool outside(GdkEventButton* event) const;

  void dropSubmenu();

  // Parents before children, so that children are destroyed first.
  std::unique_ptr<MenuLayer> layer_;
  std::unique_ptr<Gtk::Widget> mainCard_;
  std::unique_ptr<MenuSurface> surface_;
  std::unique_ptr<Gtk::Widget> submenuCard_;
  std::unique_ptr<Gtk::Widget> submenuScroll_;
  std::unique_ptr<Gtk::Widget> submenuContent_;
  theme::SubmenuHover hover_;
  bool pressedOutside_ = false;
};

// The route of a menu asked for at `at` in the root navigator's coordinates.
std::unique_ptr<Route> makeMenuRoute(theme::MenuPoint at, double width, MenuContent content, Clock& clock);

// A point in root-window (screen) coordinates, in the coordinates of `navigator` once it is laid out.
theme::MenuPoint fromGlobal(const Gtk::Widget& navigator, double globalX, double globalY);
// The rectangle of `widget` in root-window coordinates, or none when it is not shown in a window.
std::optional<theme::Box> globalBox(const Gtk::Widget& widget);

}  // namespace detail
}  // namespace zelvo::ui
