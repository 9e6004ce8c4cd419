#include "ui/runtime/in_place_paint.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <cmath>
#include <vector>

namespace zelvo::ui {
namespace {

bool whole(double value) { return value == std::floor(value); }

// Containers that draw a child somewhere other than where it is laid out (scrolled, sliding or revealed content),
// or not at all for a while.
bool movesItsChild(GtkWidget* widget) {
  if (GTK_IS_VIEWPORT(widget) || GTK_IS_SCROLLED_WINDOW(widget) || GTK_IS_LAYOUT(widget)) return true;
  if (GTK_IS_STACK(widget)) return gtk_stack_get_transition_running(GTK_STACK(widget));
  if (GTK_IS_REVEALER(widget)) {
    return gtk_revealer_get_child_revealed(GTK_REVEALER(widget)) != gtk_revealer_get_reveal_child(GTK_REVEALER(widget));
  }
  return false;
}

void collect(GtkWidget* child, gpointer into) { static_cast<std::vector<GtkWidget*>*>(into)->push_back(child); }

}  // namespace

InPlacePaint::InPlacePaint(Gtk::Widget& widget) : widget_(widget) {}

void InPlacePaint::noteDraw(cairo_t* canvas) {
  if (painting_) return;
  GdkDrawingContext* context = gdk_cairo_get_drawing_context(canvas);
  if (context == nullptr) return;  // a snapshot into a surface of its own
  place_.reset();
  // Painted scaled or between pixels (a transition): not a place to paint at again.
  cairo_matrix_t matrix;
  cairo_get_matrix(canvas, &matrix);
  if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || !whole(matrix.x0) || !whole(matrix.y0)) {
    return;
  }
  GtkWidget* self = widget_.gobj();
  GtkWidget* top = gtk_widget_get_toplevel(self);
  Place place{gdk_drawing_context_get_window(context), static_cast<int>(matrix.x0), static_cast<int>(matrix.y0), 0, 0};
  if (gtk_widget_is_toplevel(top) && gtk_widget_translate_coordinates(self, top, 0, 0, &place.x, &place.y)) {
    place_ = place;
  }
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

bool InPlacePaint::paint(const GdkRectangle& area) {
  if (painting_ || !standsWhereNoted()) return false;
  const GdkRectangle bounds{0, 0, widget_.get_allocated_width(), widget_.get_allocated_height()};
  GdkRectangle inWidget{};
  if (!gdk_rectangle_intersect(&area, &bounds, &inWidget)) return true;  // nothing of it shows
  const GdkRectangle target{inWidget.x + place_->originX, inWidget.y + place_->originY, inWidget.width,
                            inWidget.height};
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
      int x = 0, y = 0;
      if (!gtk_widget_translate_coordinates(other, self, 0, 0, &x, &y)) continue;
      GtkAllocation allocation, clip;
      gtk_widget_get_allocation(other, &allocation);
      gtk_widget_get_clip(other, &clip);
      // Where it draws (its clip, which may reach past its allocation), in window coordinates.
      const GdkRectangle drawn{place_->originX + x + clip.x - allocation.x, place_->originY + y + clip.y - allocation.y,
                               clip.width, clip.height};
      if (!gdk_rectangle_intersect(&drawn, &target, nullptr)) continue;
      cairo_save(canvas);
      cairo_translate(canvas, place_->originX + x, place_->originY + y);
      gtk_widget_draw(other, canvas);
      cairo_restore(canvas);
    }
  }
}

}  // namespace zelvo::ui
