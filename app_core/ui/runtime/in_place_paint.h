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
// it, wholly in sight, untransformed and at full opacity all the way up, with no other repaint pending over the
// area. Otherwise `paint` says no and the caller invalidates as usual.
class InPlacePaint {
 public:
  // What lies under the widget. `opaque`: the widget paints the whole area, so nothing under it is drawn again.
  // `kept`: a small mark that lets what lies under it show; each of GTK's repaints of the whole widget keeps a copy
  // of what was painted under it, which is laid down again before the widget.
  enum class Under { opaque, kept };

  explicit InPlacePaint(Gtk::Widget& widget, Under under = Under::opaque);
  ~InPlacePaint();
  InPlacePaint(const InPlacePaint&) = delete;
  InPlacePaint& operator=(const InPlacePaint&) = delete;

  // Called from the widget's draw before it paints: notes where GTK paints it. Draws onto other surfaces (a
  // snapshot) are ignored.
  void noteDraw(cairo_t* canvas);
  // Paints `area` (widget coordinates) now; false when it must be left to GTK.
  bool paint(const GdkRectangle& area);
  // Paints all the widget draws, its overhang too.
  bool paint();
  // How many paints went straight to the window.
  int painted() const { return painted_; }

 private:
  struct Place {
    GdkWindow* window;
    int originX, originY;  // the widget's origin in its window as GTK painted it, untransformed
    int x, y;              // the widget's place in its toplevel when it was painted
    GdkRectangle drawn;    // where it draws (its clip), in its own coordinates
  };
  bool standsWhereNoted() const;
  bool inSight(const GdkRectangle& target) const;
  bool keepUnder(cairo_t* canvas, const Place& place);
  void drawOver(cairo_t* canvas, const GdkRectangle& target) const;
  void forget();

  Gtk::Widget& widget_;
  Under under_;
  std::optional<Place> place_;
  cairo_surface_t* kept_ = nullptr;  // with `kept`: what lay under `drawn` when GTK last painted the whole of it
  bool painting_ = false;
  int painted_ = 0;
};

}  // namespace zelvo::ui
