#include "ui/widgets/painted_box.h"

#include <utility>

namespace zelvo::ui {

PaintedBox::PaintedBox(Measure measure, Painter painter, int overhang)
    : measure_(std::move(measure)), painter_(std::move(painter)), overhang_(overhang) {
  set_has_window(false);
}

// Leaves its parent while both are whole: a box that is a member of its own press surface would otherwise be
// removed by the toolkit from a parent already half torn down, which it refuses with a critical.
PaintedBox::~PaintedBox() {
  // A managed box goes after the toolkit let go of it: nothing left to leave.
  if (gobj() == nullptr) return;
  if (Gtk::Container* parent = get_parent()) parent->remove(*this);
}

void PaintedBox::setPainter(Painter painter) {
  painter_ = std::move(painter);
  queue_draw();
}

void PaintedBox::setMeasure(Measure measure) {
  measure_ = std::move(measure);
  queue_resize();
}

bool PaintedBox::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (painter_) painter_(canvas, get_allocated_width(), get_allocated_height());
  return false;
}

void PaintedBox::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Allocation clip(allocation.get_x() - overhang_, allocation.get_y() - overhang_,
                       allocation.get_width() + 2 * overhang_, allocation.get_height() + 2 * overhang_);
  set_clip(clip);
}

void PaintedBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int width = 0, height = 0;
  if (measure_) measure_(width, height);
  minimum = natural = width;
}

void PaintedBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0, height = 0;
  if (measure_) measure_(width, height);
  minimum = natural = height;
}

void PaintedBox::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void PaintedBox::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

}  // namespace zelvo::ui
