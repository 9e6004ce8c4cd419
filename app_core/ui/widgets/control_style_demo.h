#pragma once

#include <cairo.h>
#include <gtkmm/drawingarea.h>

#include <memory>

#include "core/models/preferences.h"
#include "core/util/scoped_connection.h"

namespace zelvo::animation {
class AnimationController;
}

namespace zelvo::ui {

// Paints the demo of `style` at loop progress t (0..1) in a w × h box: a dark phone whose colours never follow the
// app's theme. Plain Cairo, so it also paints into an image.
void paintControlStyleDemo(cairo_t* cr, double w, double h, double t, models::ControlStyle style,
                           models::ControlSide side);

// A small phone looping through how a control style is used (4.2 s): `width` wide and twice as high. It redraws only
// itself, on its window's frame clock, and only while it is on screen; with animations turned off it shows the
// panel open, still.
class ControlStyleDemo : public Gtk::DrawingArea {
 public:
  ControlStyleDemo(models::ControlStyle style, models::ControlSide side, int width = 72);
  ~ControlStyleDemo() override;

  models::ControlStyle style() const { return style_; }
  // The loop's progress now (0..1).
  double progress() const;
  // Whether the loop is running (it is not while the demo is off screen or animations are off).
  bool looping() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;
  void on_unmap() override;

 private:
  models::ControlStyle style_;
  models::ControlSide side_;
  std::unique_ptr<animation::AnimationController> loop_;
  ScopedConnection ticking_;
  double drawnAt_ = -1;
};

}  // namespace zelvo::ui
