#pragma once

#include <cairo.h>
#include <gdk/gdk.h>

#include <optional>

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Repaints part of a widget that changes many times a second (a live video) straight into its window, followed by
// whatever lies over that part, instead of asking GTK for a repaint that draws every container from the window
// down to it.
//
// It only paints while that is sure to look as GTK's own repaint would: the widget stands where GTK last painted
// it, untransformed and at full opacity all the way up, with no other repaint pending over the area. Otherwise
// `paint` says no and the caller invalidates as usual. The area must be one the widget paints opaque: what lay
// under it is not drawn again.
class InPlacePaint {
 public:
  explicit InPlacePaint(Gtk::Widget& widget);
  InPlacePaint(const InPlacePaint&) = delete;
  InPlacePaint& operator=(const InPlacePaint&) = delete;

  // Called from the widget's draw: notes where GTK paints it. Draws onto other surfaces (a snapshot) are ignored.
  void noteDraw(cairo_t* canvas);
  // Paints `area` (widget coordinates) now; false when it must be left to GTK.
  bool paint(const GdkRectangle& area);
  // How many paints went straight to the window.
  int painted() const { return painted_; }

 private:
  struct Place {
    GdkWindow* window;
    int originX, originY;  // the widget's origin in its window as GTK painted it, untransformed
    int x, y;              // the widget's place in its toplevel when it was painted
  };
  bool standsWhereNoted() const;
  void drawOver(cairo_t* canvas, const GdkRectangle& target) const;

  Gtk::Widget& widget_;
  std::optional<Place> place_;
  bool painting_ = false;
  int painted_ = 0;
};

}  // namespace zelvo::ui
