/*
 * Gives one child a centred column: the width request is capped by the same maximum that later
 * sets the column's span at allocation.
 */
#include "ui/runtime/content_column.h"

#include <algorithm>

#include "core/layout/content_column.h"

namespace zelvo::ui {

ContentColumn::ContentColumn(std::optional<int> maxWidth) : maxWidth_(maxWidth) {}

void ContentColumn::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  auto span = layout::contentColumnSpan(allocation.get_width(), maxWidth_);
  int height = allocation.get_height();
  if (child->get_valign() != Gtk::ALIGN_FILL) {
    int minimum = 0, natural = 0;
    // Measured at the column's width, not the full allocation, since wrapped content grows taller
    // when narrower.
    child->get_preferred_height_for_width(span.width, minimum, natural);
    height = std::min(height, natural);
  }
  Gtk::Allocation placed(allocation.get_x() + span.x, allocation.get_y(), span.width, height);
  child->size_allocate(placed);
}

void ContentColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  child->get_preferred_width(minimum, natural);
  // The child's minimum beats the cap: with a maximum of 600, a natural 900 becomes 600, but a
  // minimum of 700 stays 700.
  if (maxWidth_) natural = std::max(minimum, std::min(natural, *maxWidth_));
}

}  // namespace zelvo::ui
