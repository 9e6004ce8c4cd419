/*
 * Measures and places children in wrapping lines. Height requests and the final allocation both go
 * through layoutAt, so they agree for the same width. One list holds the current children in order
 * and drives layout; a second holds ownership and outlasts removal.
 */
#include "ui/widgets/wrap_flow.h"

#include <algorithm>
#include <cmath>

namespace zelvo::ui {
namespace {

int toInt(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

WrapFlow::WrapFlow(double spacing, double runSpacing, layout::WrapAlign align)
    : spacing_(spacing), runSpacing_(runSpacing), align_(align) {
  // Without a window of its own, the flow must give its children positions that include its own
  // offset, as on_size_allocate does.
  set_has_window(false);
}

// Detaches the remaining children before owned_, destroyed after this body, deletes them.
WrapFlow::~WrapFlow() {
  for (Gtk::Widget* child : children_) {
    if (child->get_parent() == this) child->unparent();
  }
}

// `child` must not be null. The parent is set directly, since on_add only warns.
Gtk::Widget& WrapFlow::append(std::unique_ptr<Gtk::Widget> child) {
  Gtk::Widget& added = *child;
  children_.push_back(child.get());
  owned_.push_back(std::move(child));
  added.set_parent(*this);
  added.show();
  queue_resize();
  return added;
}

layout::WrapResult WrapFlow::layoutAt(int width) const {
  std::vector<layout::Size> sizes;
  sizes.reserve(children_.size());
  for (const Gtk::Widget* child : children_) {
    if (!child->get_visible()) {
      // A hidden child keeps an empty entry, so that boxes[i] still belongs to children_[i].
      sizes.push_back({});
      continue;
    }
    int minimum = 0, natural = 0;
    child->get_preferred_width(minimum, natural);
    // Natural width, cut to the line but never below the minimum. With natural 300 and minimum 80,
    // a width of 400 gives 300, 200 gives 200 and 50 gives 80.
    const int childWidth = std::min(natural, std::max(width, minimum));
    int minHeight = 0, natHeight = 0;
    child->get_preferred_height_for_width(childWidth, minHeight, natHeight);
    sizes.push_back({static_cast<double>(childWidth), static_cast<double>(natHeight)});
  }
  return layout::wrapLayout(sizes, width, spacing_, runSpacing_, align_);
}

void WrapFlow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // The callback may remove the child it is given.
  const std::vector<Gtk::Widget*> current = children_;
  for (Gtk::Widget* child : current) callback(child->gobj(), data);
}

void WrapFlow::on_add(Gtk::Widget*) { g_warning("WrapFlow takes its children through append"); }

void WrapFlow::on_remove(Gtk::Widget* widget) {
  auto found = std::find(children_.begin(), children_.end(), widget);
  if (found == children_.end()) return;
  // Read before unparenting, as only a visible child's departure changes the layout. The object
  // itself stays in owned_ until the flow is destroyed.
  const bool visible = widget->get_visible();
  widget->unparent();
  children_.erase(found);
  if (visible) queue_resize();
}

Gtk::SizeRequestMode WrapFlow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The minimum is the widest single child's, the natural width is everything on one line: 60, 80
// and 40 with spacing 8 give 180 + 16 = 196.
void WrapFlow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  int shown = 0;
  for (const Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int childMin = 0, childNat = 0;
    child->get_preferred_width(childMin, childNat);
    minimum = std::max(minimum, childMin);
    natural += childNat;
    ++shown;
  }
  if (shown > 1) natural += toInt(spacing_ * (shown - 1));
}

void WrapFlow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // Rounded up so a fractional height isn't cut off: 40.2 asks for 41.
  minimum = natural = static_cast<int>(std::ceil(layoutAt(width).height));
}

// With no width given, answers for the natural width.
void WrapFlow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int widthMin = 0, widthNat = 0;
  get_preferred_width_vfunc(widthMin, widthNat);
  get_preferred_height_for_width_vfunc(widthNat, minimum, natural);
}

void WrapFlow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void WrapFlow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const auto placed = layoutAt(allocation.get_width());
  for (std::size_t i = 0; i < children_.size(); ++i) {
    Gtk::Widget& child = *children_[i];
    if (!child.get_visible()) continue;
    const auto& box = placed.boxes[i];
    Gtk::Allocation at(allocation.get_x() + toInt(box.x), allocation.get_y() + toInt(box.y), toInt(box.width),
                       toInt(box.height));
    child.size_allocate(at);
  }
}

}  // namespace zelvo::ui
