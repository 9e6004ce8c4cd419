/*
 * Floats widgets over an overlay's content, each in a rectangle that its placement callback works
 * out from the layer's size and the widget's natural size. The entry returned by show() governs
 * the widget's stay: destroying it takes the widget out. Host and entries point at each other, so
 * whichever goes first has to tell the other.
 */
#include "ui/runtime/overlay_host.h"

#include <algorithm>

namespace zelvo::ui {

OverlayHost::Entry::Entry(OverlayHost& host, Gtk::Widget& widget, Placement placement)
    : host_(&host), widget_(widget), placement_(std::move(placement)) {
  // Each entry lies in a window of its own, sized to its placement; that window is made when the entry is realized.
  realized_ = widget_.signal_realize().connect([this] { applyInputRegion(); }, true);
}

OverlayHost::Entry::~Entry() {
  realized_.disconnect();
  if (host_) host_->forget(*this);
}

void OverlayHost::Entry::setPlacement(Placement placement) {
  placement_ = std::move(placement);
  // The new placement takes effect in the layout this requests, which asks place() again.
  widget_.queue_resize();
}

// Before the widget is realized the region is only stored; the realize handler applies it later.
void OverlayHost::Entry::setInputRegion(Cairo::RefPtr<Cairo::Region> region) {
  inputRegion_ = std::move(region);
  applyInputRegion();
}

// A child without a window of its own is skipped, since shaping the parent's window would cut
// input for everything in it. A null region restores full input, an empty one lets every click
// through.
void shapeOverlayChildInput(Gtk::Widget& child, const cairo_region_t* region) {
  GtkWidget* parent = gtk_widget_get_parent(child.gobj());
  GdkWindow* window = gtk_widget_get_parent_window(child.gobj());
  if (!parent || !window || window == gtk_widget_get_window(parent)) return;
  gdk_window_input_shape_combine_region(window, region, 0, 0);
}

void OverlayHost::Entry::applyInputRegion() {
  if (!host_ || !widget_.get_realized()) return;
  shapeOverlayChildInput(widget_, inputRegion_ ? inputRegion_->cobj() : nullptr);
}

Gdk::Rectangle OverlayHost::Entry::placeIn(int layerWidth, int layerHeight) {
  Gtk::Requisition minimum, natural;
  widget_.get_preferred_size(minimum, natural);
  if (!placement_) return {0, 0, natural.width, natural.height};
  return placement_(layerWidth, layerHeight, natural.width, natural.height);
}

OverlayHost::OverlayHost() {
  // Connected ahead of GTK's default handler, so a true answer settles the position.
  signal_get_child_position().connect([this](Gtk::Widget* widget, Gdk::Rectangle& rect) { return place(widget, rect); },
                                      false);
}

OverlayHost::~OverlayHost() {
  for (Entry* entry : entries_) entry->hostGone();
}

std::unique_ptr<OverlayHost::Entry> OverlayHost::show(Gtk::Widget& widget, Placement placement) {
  // Listed before the widget is added, so the first layout already finds its entry.
  auto entry = std::make_unique<Entry>(*this, widget, std::move(placement));
  entries_.push_back(entry.get());
  add_overlay(widget);
  widget.show();
  return entry;
}

void OverlayHost::forget(Entry& entry) {
  entries_.erase(std::remove(entries_.begin(), entries_.end(), &entry), entries_.end());
  if (entry.widget().get_parent() == this) Gtk::Container::remove(entry.widget());
}

bool OverlayHost::place(Gtk::Widget* widget, Gdk::Rectangle& rect) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [widget](Entry* e) { return &e->widget() == widget; });
  // Overlay children added without show() keep GTK's own alignment-based placement.
  if (it == entries_.end()) return false;
  rect = (*it)->placeIn(get_allocated_width(), get_allocated_height());
  return true;
}

std::optional<Gdk::Rectangle> OverlayHost::rectOf(const Gtk::Widget& widget) const {
  int x = 0, y = 0;
  auto& self = const_cast<OverlayHost&>(*this);
  // Fails when either widget is unrealized or they share no toplevel.
  if (!const_cast<Gtk::Widget&>(widget).translate_coordinates(self, 0, 0, x, y)) return std::nullopt;
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

OverlayHost* OverlayHost::of(const Gtk::Widget& from) {
  for (auto* widget = const_cast<Gtk::Widget*>(&from); widget; widget = widget->get_parent()) {
    if (auto* host = dynamic_cast<OverlayHost*>(widget)) return host;
  }
  return nullptr;
}

}  // namespace zelvo::ui
