#include "ui/runtime/in_place_paint.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <cmath>
#include <optional>
#include <vector>

namespace zelvo::ui {
namespace {

// How far a scrolled window shades its content at an edge with more to scroll to (GTK's "undershoot").
constexpr int kScrollShade = 40;

bool whole(double value) { return value == std::floor(value); }

bool inside(const GdkRectangle& inner, const GdkRectangle& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Containers that draw a child somewhere other than where it is laid out (sliding or revealed content), or not at
// all for a while. A viewport also keeps its content's pixels and would show the old picture at its next repaint.
bool movesItsChild(GtkWidget* widget) {
  if (GTK_IS_VIEWPORT(widget)) return true;
  if (GTK_IS_STACK(widget)) return gtk_stack_get_transition_running(GTK_STACK(widget));
  if (GTK_IS_REVEALER(widget)) {
    return gtk_revealer_get_child_revealed(GTK_REVEALER(widget)) != gtk_revealer_get_reveal_child(GTK_REVEALER(widget));
  }
  return false;
}

// Whether `target` keeps clear of the edges a scrolled window shades (at `box`) for as long as there is more to
// scroll to past them.
bool clearOfScrollShade(GtkScrolledWindow* scrolled, const GdkRectangle& box, const GdkRectangle& target) {
  const auto moreBefore = [](GtkAdjustment* range) {
    return gtk_adjustment_get_value(range) > gtk_adjustment_get_lower(range);
  };
  const auto moreAfter = [](GtkAdjustment* range) {
    return gtk_adjustment_get_value(range) + gtk_adjustment_get_page_size(range) < gtk_adjustment_get_upper(range);
  };
  GtkAdjustment* down = gtk_scrolled_window_get_vadjustment(scrolled);
  GtkAdjustment* across = gtk_scrolled_window_get_hadjustment(scrolled);
  if (moreBefore(down) && target.y < box.y + kScrollShade) return false;
  if (moreAfter(down) && target.y + target.height > box.y + box.height - kScrollShade) return false;
  if (moreBefore(across) && target.x < box.x + kScrollShade) return false;
  if (moreAfter(across) && target.x + target.width > box.x + box.width - kScrollShade) return false;
  return true;
}

// Where `other` stands in the coordinates of the window painted, given where `self` has its origin there: its origin,
// where it draws (its clip, which may reach past its allocation) and its allocation. None when not in one toplevel.
struct Placed {
  int x, y;  // its origin, in `self`'s coordinates
  GdkRectangle drawn, laidOut;
};
std::optional<Placed> placeOf(GtkWidget* other, GtkWidget* self, int originX, int originY) {
  Placed placed{};
  if (!gtk_widget_translate_coordinates(other, self, 0, 0, &placed.x, &placed.y)) return std::nullopt;
  GtkAllocation allocation, clip;
  gtk_widget_get_allocation(other, &allocation);
  gtk_widget_get_clip(other, &clip);
  const int left = originX + placed.x, top = originY + placed.y;
  placed.drawn = {left + clip.x - allocation.x, top + clip.y - allocation.y, clip.width, clip.height};
  placed.laidOut = {left, top, allocation.width, allocation.height};
  return placed;
}

void collect(GtkWidget* child, gpointer into) { static_cast<std::vector<GtkWidget*>*>(into)->push_back(child); }

}  // namespace

InPlacePaint::InPlacePaint(Gtk::Widget& widget, Under under) : widget_(widget), under_(under) {}

InPlacePaint::~InPlacePaint() { forget(); }

void InPlacePaint::forget() {
  place_.reset();
  if (kept_) cairo_surface_destroy(kept_);
  kept_ = nullptr;
}

void InPlacePaint::noteDraw(cairo_t* canvas) {
  if (painting_) return;
  GdkDrawingContext* context = gdk_cairo_get_drawing_context(canvas);
  if (context == nullptr) return;  // a snapshot into a surface of its own
  forget();
  // Painted scaled or between pixels (a transition): not a place to paint at again.
  cairo_matrix_t matrix;
  cairo_get_matrix(canvas, &matrix);
  if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || !whole(matrix.x0) || !whole(matrix.y0)) {
    return;
  }
  GtkWidget* self = widget_.gobj();
  GtkWidget* top = gtk_widget_get_toplevel(self);
  GtkAllocation allocation, clip;
  gtk_widget_get_allocation(self, &allocation);
  gtk_widget_get_clip(self, &clip);
  Place place{gdk_drawing_context_get_window(context),
              static_cast<int>(matrix.x0),
              static_cast<int>(matrix.y0),
              0,
              0,
              {clip.x - allocation.x, clip.y - allocation.y, clip.width, clip.height}};
  if (!gtk_widget_is_toplevel(top) || !gtk_widget_translate_coordinates(self, top, 0, 0, &place.x, &place.y)) return;
  if (under_ == Under::kept && !keepUnder(canvas, place)) return;
  place_ = place;
}

// Copies what this repaint has put under the widget so far. Only a repaint that covers all the widget draws is
// sure to have put it there: the rest of its surface holds nothing yet.
bool InPlacePaint::keepUnder(cairo_t* canvas, const Place& place) {
  cairo_surface_t* target = cairo_get_target(canvas);
  if (cairo_get_group_target(canvas) != target) return false;  // drawn into a layer of its own
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(canvas);
  bool covered = false;
  if (clips->status == CAIRO_STATUS_SUCCESS) {
    cairo_region_t* painted = cairo_region_create();
    for (int i = 0; i < clips->num_rectangles; ++i) {
      const cairo_rectangle_t& part = clips->rectangles[i];
      const int left = static_cast<int>(std::ceil(part.x)), top = static_cast<int>(std::ceil(part.y));
      const cairo_rectangle_int_t whole{left, top, static_cast<int>(std::floor(part.x + part.width)) - left,
                                        static_cast<int>(std::floor(part.y + part.height)) - top};
      if (whole.width > 0 && whole.height > 0) cairo_region_union_rectangle(painted, &whole);
    }
    covered = cairo_region_contains_rectangle(painted, &place.drawn) == CAIRO_REGION_OVERLAP_IN;
    cairo_region_destroy(painted);
  }
  cairo_rectangle_list_destroy(clips);
  if (!covered) return false;
  kept_ = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, place.drawn.width, place.drawn.height);
  cairo_t* copy = cairo_create(kept_);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(copy, target, -(place.originX + place.drawn.x), -(place.originY + place.drawn.y));
  cairo_paint(copy);
  cairo_destroy(copy);
  return true;
}

bool InPlacePaint::standsWhereNoted() const {
  if (!place_) return false;
  GtkWidget* self = widget_.gobj();
  if (!gtk_widget_is_drawable(self)) return false;
  GtkWidget* top = gtk_widget_get_toplevel(self);
  if (!gtk_widget_is_toplevel(top) || gtk_widget_get_window(top) != place_->window) return false;
  for (GtkWidget* widget = self; widget != nullptr; widget = gtk_widget_get_parent(widget)) {
    if (gtk_widget_get_opacity(widget) < 1.0 || (widget != self && movesItsChild(widget))) return false;
  }
  int x = 0, y = 0;
  return gtk_widget_translate_coordinates(self, top, 0, 0, &x, &y) && x == place_->x && y == place_->y;
}

// GTK cuts each widget's drawing to where each container around it draws, and a container with a window of its
// own to its allocation; a scrolled window shades its edges over what it scrolls.
bool InPlacePaint::inSight(const GdkRectangle& target) const {
  GtkWidget* self = widget_.gobj();
  for (GtkWidget* up = gtk_widget_get_parent(self); up != nullptr; up = gtk_widget_get_parent(up)) {
    const std::optional<Placed> placed = placeOf(up, self, place_->originX, place_->originY);
    if (!placed || !inside(target, placed->drawn)) return false;
    if (gtk_widget_get_has_window(up) && !gtk_widget_is_toplevel(up) && !inside(target, placed->laidOut)) return false;
    if (GTK_IS_SCROLLED_WINDOW(up) && !clearOfScrollShade(GTK_SCROLLED_WINDOW(up), placed->laidOut, target)) {
      return false;
    }
  }
  return true;
}

bool InPlacePaint::paint() { return place_ && paint(place_->drawn); }

bool InPlacePaint::paint(const GdkRectangle& area) {
  if (painting_) return false;
  // A layout GTK still owes (a sheet or page just put over the widget) is done first, so what lies over the widget
  // is drawn where it will stand; with nothing owed this only compares sizes.
  if (GtkWidget* top = gtk_widget_get_toplevel(widget_.gobj()); GTK_IS_WINDOW(top) && gtk_widget_get_visible(top)) {
    gtk_container_check_resize(GTK_CONTAINER(top));
  }
  if (!standsWhereNoted()) return false;
  GdkRectangle inWidget{};
  if (!gdk_rectangle_intersect(&area, &place_->drawn, &inWidget)) return true;  // nothing of it shows
  const GdkRectangle target{inWidget.x + place_->originX, inWidget.y + place_->originY, inWidget.width,
                            inWidget.height};
  if (!inSight(target)) return false;
  GdkWindow* window = place_->window;

  // A repaint already waiting over the area may change what lies there (a hover, an animation, a move): it is put
  // back as it was and GTK paints the area with it.
  if (cairo_region_t* pending = gdk_window_get_update_area(window)) {
    const bool overlaps = cairo_region_contains_rectangle(pending, &target) != CAIRO_REGION_OVERLAP_OUT;
    gdk_window_invalidate_region(window, pending, TRUE);
    cairo_region_destroy(pending);
    if (overlaps) return false;
  }

  cairo_region_t* region = cairo_region_create_rectangle(&target);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(window, region);
  cairo_t* canvas = gdk_drawing_context_get_cairo_context(context);
  painting_ = true;
  if (kept_) {
    cairo_save(canvas);
    cairo_set_operator(canvas, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(canvas, kept_, place_->originX + place_->drawn.x, place_->originY + place_->drawn.y);
    cairo_paint(canvas);
    cairo_restore(canvas);
  }
  cairo_save(canvas);
  cairo_translate(canvas, place_->originX, place_->originY);
  gtk_widget_draw(widget_.gobj(), canvas);
  cairo_restore(canvas);
  drawOver(canvas, target);
  painting_ = false;
  gdk_window_end_draw_frame(window, context);
  cairo_region_destroy(region);
  ++painted_;
  return true;
}

// Draws, in painting order, every widget GTK would draw after this one over `target`: the later children of each
// container on the way up (an overlay's layers, a toast, a sheet), and at the window the rest of what it holds.
void InPlacePaint::drawOver(cairo_t* canvas, const GdkRectangle& target) const {
  GtkWidget* self = widget_.gobj();
  GtkWidget* child = self;
  for (GtkWidget* parent = gtk_widget_get_parent(self); parent != nullptr && GTK_IS_CONTAINER(parent);
       child = parent, parent = gtk_widget_get_parent(parent)) {
    std::vector<GtkWidget*> children;
    gtk_container_forall(GTK_CONTAINER(parent), collect, &children);
    const bool window = gtk_widget_is_toplevel(parent);
    bool after = false;
    for (GtkWidget* other : children) {
      if (other == child) {
        after = true;
        continue;
      }
      if ((!after && !window) || !gtk_widget_is_drawable(other)) continue;
      const std::optional<Placed> placed = placeOf(other, self, place_->originX, place_->originY);
      if (!placed || !gdk_rectangle_intersect(&placed->drawn, &target, nullptr)) continue;
      cairo_save(canvas);
      cairo_translate(canvas, place_->originX + placed->x, place_->originY + placed->y);
      gtk_widget_draw(other, canvas);
      cairo_restore(canvas);
    }
  }
}

}  // namespace zelvo::ui
