#include "ui/widgets/recycled_rows.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/theme/app_colors.h"
#include "core/theme/kit_look.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

namespace {

constexpr double kRecycledGroupRadius = 16;

// The group's outline from `top` to `bottom`, each end rounded or cut straight.
void groupOutline(cairo_t* cr, double x, double top, double width, double bottom, double radius, bool roundTop,
                  bool roundBottom) {
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  if (roundTop) {
    cairo_arc(cr, x + width - radius, top + radius, radius, -quarter, 0);
  } else {
    cairo_move_to(cr, x + width, top);
  }
  if (roundBottom) {
    cairo_arc(cr, x + width - radius, bottom - radius, radius, 0, quarter);
    cairo_arc(cr, x + radius, bottom - radius, radius, quarter, 2 * quarter);
  } else {
    cairo_line_to(cr, x + width, bottom);
    cairo_line_to(cr, x, bottom);
  }
  if (roundTop) {
    cairo_arc(cr, x + radius, top + radius, radius, 2 * quarter, 3 * quarter);
  } else {
    cairo_line_to(cr, x, top);
  }
  cairo_close_path(cr);
}

}  // namespace

RecycledRowGroup::RecycledRowGroup(Look look) : look_(look) {
  set_hexpand(true);
  set_margin_bottom(14);  // as every group of rows
}

RecycledRowGroup::~RecycledRowGroup() {
  scrolled_.disconnect();
  resized_.disconnect();
  placeLater_.disconnect();
  for (auto& [index, slot] : bound_) remove(slot->widget());
  for (auto& slot : spare_) remove(slot->widget());
  bound_.clear();
  spare_.clear();
  if (footer_) remove(*footer_);
}

RecycledRowGroup::Slot* RecycledRowGroup::slotAt(int index) const {
  auto it = bound_.find(index);
  return it == bound_.end() ? nullptr : it->second.get();
}

void RecycledRowGroup::setFooter(Gtk::Widget* footer) {
  if (footer_) remove(*footer_);
  footer_ = footer;
  footerHeight_ = 0;
  if (footer_) {
    put(*footer_, 0, 0);
    footer_->show_all();
  }
  queue_resize();
}

void RecycledRowGroup::setCount(int count) {
  count_ = std::max(count, 0);
  for (auto it = bound_.begin(); it != bound_.end();) {
    if (it->first < count_ && fill(*it->second, it->first)) {
      ++it;
    } else {
      retire(std::move(it->second));
      it = bound_.erase(it);
    }
  }
  if (rowHeight_ == 0) measureRows();
  queue_resize();
  place();
}

void RecycledRowGroup::retire(std::unique_ptr<Slot> slot) {
  // Kept hidden for the next row that comes into view.
  slot->widget().hide();
  spare_.push_back(std::move(slot));
}

std::unique_ptr<RecycledRowGroup::Slot> RecycledRowGroup::takeSlot() {
  if (!spare_.empty()) {
    std::unique_ptr<Slot> slot = std::move(spare_.back());
    spare_.pop_back();
    return slot;
  }
  std::unique_ptr<Slot> slot = makeSlot();
  put(slot->widget(), look_.edge, look_.edge);
  return slot;
}

void RecycledRowGroup::measureRows() {
  const int inner = width_ - 2 * look_.edge > 1 ? width_ - 2 * look_.edge : 600;
  int minimum = 0;
  int natural = 0;
  if (footer_) {
    footer_->get_preferred_width(minimum, natural);
    footer_->get_preferred_height_for_width(inner, minimum, footerHeight_);
  }
  if (count_ == 0) return;
  // Every row is as tall as a row of other groups, or as its own texts need at the width given.
  Slot* probe = bound_.empty() ? nullptr : bound_.begin()->second.get();
  std::unique_ptr<Slot> spare;
  if (probe == nullptr) {
    spare = takeSlot();
    if (!fill(*spare, 0)) {
      retire(std::move(spare));
      return;
    }
    spare->widget().show();
    probe = spare.get();
  }
  probe->widget().get_preferred_width(minimum, natural);
  probe->widget().get_preferred_height_for_width(inner, minimum, natural);
  if (spare) retire(std::move(spare));
  const int height = std::max(natural, static_cast<int>(std::ceil(theme::settingsRowMinHeight(true))));
  if (height == rowHeight_) return;
  rowHeight_ = height;
  queue_resize();
}

int RecycledRowGroup::contentHeight() const {
  if (count_ == 0 && !footer_) return 0;
  const int rows = count_ * pitch() - (count_ > 0 ? look_.gap : 0);
  const int footer = footer_ ? footerHeight_ + (count_ > 0 ? look_.gap : 0) : 0;
  return 2 * look_.edge + rows + footer;
}

void RecycledRowGroup::on_map() {
  Gtk::Fixed::on_map();
  if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
    scrolled_.disconnect();
    resized_.disconnect();
    scrolled_ = scroller->get_vadjustment()->signal_value_changed().connect([this] { placeSoon(); });
    // A taller view shows rows further down, though the group itself keeps its place and size.
    resized_ = scroller->get_vadjustment()->signal_changed().connect([this] { placeSoon(); });
  }
  place();
}

void RecycledRowGroup::on_unmap() {
  scrolled_.disconnect();
  resized_.disconnect();
  Gtk::Fixed::on_unmap();
}

void RecycledRowGroup::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The rows take the width they are given: a narrower page narrows them.
  minimum = natural = 0;
}

void RecycledRowGroup::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = contentHeight();
}

void RecycledRowGroup::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void RecycledRowGroup::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (allocation.get_width() != width_) {
    width_ = allocation.get_width();
    measureRows();
  }
  for (auto& [index, slot] : bound_) allocateChild(slot->widget(), look_.edge + index * pitch(), rowHeight_);
  if (footer_) allocateChild(*footer_, look_.edge + count_ * pitch(), footerHeight_);
  placeSoon();
}

void RecycledRowGroup::allocateChild(Gtk::Widget& child, int y, int height) {
  const Gtk::Allocation group = get_allocation();
  const int inner = std::max(width_ - 2 * look_.edge, 1);
  int minimum = 0;
  int natural = 0;
  child.get_preferred_width(minimum, natural);
  child.get_preferred_height_for_width(inner, minimum, natural);
  Gtk::Allocation place(group.get_x() + look_.edge, group.get_y() + y, inner, height);
  child.size_allocate(place);
}

void RecycledRowGroup::placeSoon() {
  // After the scroller has moved its content and before the frame is drawn.
  if (placeLater_.connected()) return;
  placeLater_ = Glib::signal_idle().connect(
      [this] {
        place();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void RecycledRowGroup::place() {
  if (rowHeight_ == 0 || count_ == 0) return;
  int first = 0;
  int last = std::min(count_, 2 * kMargin + 12) - 1;  // before it is placed in a scroller: the first rows
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
  int x = 0;
  int y = 0;
  if (scroller && get_mapped() && translate_coordinates(*scroller, 0, 0, x, y)) {
    // `y` is where this group's top stands in the scroller's view.
    const int top = -y;
    const int bottom = top + scroller->get_allocated_height();
    first = std::clamp(top / pitch() - kMargin, 0, count_ - 1);
    last = std::clamp(bottom / pitch() + kMargin, 0, count_ - 1);
  }
  // Rows that left the view move to the places that came into it, shown all along.
  std::vector<std::unique_ptr<Slot>> freed;
  for (auto it = bound_.begin(); it != bound_.end();) {
    if (it->first < first || it->first > last) {
      freed.push_back(std::move(it->second));
      it = bound_.erase(it);
    } else {
      ++it;
    }
  }
  // Before the first allocation the rows wait for it.
  const bool allocated = width_ > 0 && get_allocated_width() == width_;
  bool unplaced = false;
  for (int index = first; index <= last; ++index) {
    if (bound_.contains(index)) continue;
    std::unique_ptr<Slot> slot;
    if (!freed.empty()) {
      slot = std::move(freed.back());
      freed.pop_back();
    } else {
      slot = takeSlot();
    }
    // An item gone since the list was given: its owner follows with another list.
    if (!fill(*slot, index)) {
      retire(std::move(slot));
      continue;
    }
    if (!slot->widget().get_visible()) slot->widget().show();
    // Put in its place now: asking the whole group for a new allocation would also ask for all of it to be drawn
    // again, the rows that stayed too.
    if (allocated) {
      allocateChild(slot->widget(), look_.edge + index * pitch(), rowHeight_);
    } else {
      unplaced = true;
    }
    bound_.emplace(index, std::move(slot));
  }
  for (auto& slot : freed) retire(std::move(slot));
  if (unplaced) gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

bool RecycledRowGroup::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // Thousands of rows make the group far taller than the view: its outline is made only across the band drawn, its
  // rounded ends only where they are in it. Outlined whole, its clip and border would be shaped over every row's
  // height, each frame; between its ends they are plain rectangles.
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  cairo_clip_extents(cr, &left, &top, &right, &bottom);
  const double reach = kRecycledGroupRadius + 2;
  const bool headDrawn = top < reach;
  const bool footDrawn = bottom > height - reach;
  const double from = headDrawn ? 0 : std::floor(top) - 2;
  const double to = footDrawn ? height : std::ceil(bottom) + 2;
  auto outline = [&](double inset) {
    const double radius = std::max(0.0, std::min(kRecycledGroupRadius, std::min(width, to - from) / 2) - inset);
    if (headDrawn && footDrawn) {
      roundedRectangle(cr, inset, inset, width - 2 * inset, height - 2 * inset, radius);
    } else if (headDrawn || footDrawn) {
      groupOutline(cr, inset, from + inset, width - 2 * inset, to - inset, radius, headDrawn, footDrawn);
    } else {
      cairo_rectangle(cr, inset, from + inset, width - 2 * inset, to - from - 2 * inset);
    }
  };
  cairo_save(cr);
  outline(0);
  cairo_clip(cr);
  Gtk::Fixed::on_draw(canvas);
  // Dividers below the rows that are filled, inset past the icon as in every group of icon rows.
  const int children = count_ + (footer_ ? 1 : 0);
  setSourceColor(cr, theme::AppColors::divider());
  for (const auto& [index, slot] : bound_) {
    if (index + 1 >= children) continue;
    cairo_rectangle(cr, look_.dividerInset, look_.edge + (index + 1) * pitch() - 1,
                    std::max(0.0, width - look_.dividerInset - theme::kDividerRightInset), 1);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  setSourceColor(cr, theme::AppColors::border());
  cairo_set_line_width(cr, 1);
  outline(0.5);
  cairo_stroke(cr);
  return false;
}

}  // namespace zelvo::ui
