#include "ui/widgets/scroll_column.h"

#include <algorithm>

namespace zelvo::ui {

ScrollColumn::ScrollColumn(Gtk::Widget& content) : content_(content) {
  put(content_, 0, 0);
  content_.show();
}

ScrollColumn::~ScrollColumn() {
  if (content_.get_parent() == this) remove(content_);
}

// Sized as its content, as a viewport is: the scrolled window decides how much of it shows.
void ScrollColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  content_.get_preferred_width(minimum, natural);
}

void ScrollColumn::get_preferred_height_vfunc(int& minimum, int& natural) const {
  content_.get_preferred_height(minimum, natural);
}

void ScrollColumn::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  content_.get_preferred_height_for_width(width, minimum, natural);
}

// The content takes the whole width and the height it wants at that width; the scrolled range follows it.
void ScrollColumn::on_size_allocate(Gtk::Allocation& allocation) {
  int minimumWidth = 0, naturalWidth = 0;
  content_.get_preferred_width(minimumWidth, naturalWidth);
  const int width = std::max(allocation.get_width(), minimumWidth);
  int minimum = 0, natural = 0;
  content_.get_preferred_height_for_width(width, minimum, natural);
  guint shownWidth = 0, shownHeight = 0;
  get_size(shownWidth, shownHeight);
  // Before the layout's own allocation, which bounds the scrolled position by this size.
  if (shownWidth != static_cast<guint>(width) || shownHeight != static_cast<guint>(natural)) set_size(width, natural);
  Gtk::Layout::on_size_allocate(allocation);
  Gtk::Allocation inside(0, 0, width, natural);
  content_.size_allocate(inside);
}

}  // namespace zelvo::ui
