/*
 * Draws a tray with rounded top corners and turns a drag on it into a callback. The constructor
 * stacks the handle over the content in one column, and on_draw paints shadow, ground and border
 * before the children. Press, motion and release share dragging_, lastY_, lastTime_ and velocity_:
 * motion keeps the latest speed, and release passes it to dragEnded, which decides whether
 * onFlungDown runs.
 */
#include "ui/widgets/sheet_frame.h"

#include "core/layout/modal_placement.h"
#include "core/theme/app_colors.h"
#include "core/theme/shadows.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"

namespace zelvo::ui {

namespace {

constexpr double kTopRadius = 20;
constexpr int kShadowReach = 40;

// Null is resolved anew at each call, so a tray without its own palette paints in whichever one is
// current.
const theme::AppPalette& paletteOr(const theme::AppPalette* palette) {
  return palette ? *palette : theme::AppColors::palette();
}

// Starts at the bottom left and goes clockwise; cairo's angle G_PI points left and 1.5 * G_PI up.
// The bottom corners stay square.
void topRoundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x, y + height);
  cairo_line_to(cr, x, y + radius);
  cairo_arc(cr, x + radius, y + radius, radius, G_PI, 1.5 * G_PI);
  cairo_arc(cr, x + width - radius, y + radius, radius, 1.5 * G_PI, 2 * G_PI);
  cairo_line_to(cr, x + width, y + height);
  cairo_close_path(cr);
}

}  // namespace

// The draw callback keeps the pointer, not a copy, so a palette passed here must outlive the
// handle.
SheetHandle::SheetHandle(const theme::AppPalette* palette)
    : PaintedBox([](int& w, int& h) { w = 36, h = 4; },
                 [palette](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                   setSourceColor(canvas->cobj(), paletteOr(palette).textMuted.withAlpha(0.7));
                   roundedRectangle(canvas->cobj(), 0, 0, 36, 4, 2);
                   canvas->fill();
                 }) {}

// `content` must not be null, as it is dereferenced when packed. handle_ can read options_ because
// options_ is declared before it.
SheetFrame::SheetFrame(std::unique_ptr<Gtk::Widget> content, Options options)
    : options_(std::move(options)), content_(std::move(content)), handle_(options_.palette) {
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(10);
  // The cast drops fractions: an extra inset of 10.6 gives 22.
  column_.set_margin_bottom(static_cast<int>(12 + options_.extraBottomInset));
  handle_.set_halign(Gtk::ALIGN_CENTER);
  handle_.set_margin_bottom(14);
  column_.pack_start(handle_, false, false);
  column_.pack_start(*content_, true, true);
  add(column_);
  show_all();
}

SheetFrame::~SheetFrame() = default;

const theme::AppPalette& SheetFrame::palette() const { return paletteOr(options_.palette); }

void SheetFrame::on_size_allocate(Gtk::Allocation& allocation) {
  // The base call comes first because it resets the clip. With y = 500 and height 200, the clip
  // becomes y = 460 and height 240, leaving room for the shadow above the tray.
  Gtk::EventBox::on_size_allocate(allocation);
  Gtk::Allocation clip(allocation.get_x(), allocation.get_y() - kShadowReach, allocation.get_width(),
                       allocation.get_height() + kShadowReach);
  set_clip(clip);
}

bool SheetFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  ShadowPainter::shared().paint(cr, 0, 0, width, height, kTopRadius, theme::Shadows::sheet());
  setSourceColor(cr, options_.background);
  topRoundedRectangle(cr, 0, 0, width, height, kTopRadius);
  cairo_fill(cr);
  // The border runs along the top edge and its rounded corners only.
  setSourceColor(cr, palette().border);
  cairo_set_line_width(cr, 1);
  // Half-pixel offsets centre the 1 px line inside the edge. cairo_arc joins the current point to
  // its start, so the second arc also draws the straight top edge.
  cairo_move_to(cr, 0.5, kTopRadius);
  cairo_arc(cr, kTopRadius, kTopRadius, kTopRadius - 0.5, G_PI, 1.5 * G_PI);
  cairo_arc(cr, width - kTopRadius, kTopRadius, kTopRadius - 0.5, 1.5 * G_PI, 2 * G_PI);
  cairo_stroke(cr);
  return Gtk::EventBox::on_draw(canvas);
}

void SheetFrame::dragEnded(double velocityY) {
  if (layout::sheetFrameFlungDown(velocityY) && options_.onFlungDown) options_.onFlungDown();
}

bool SheetFrame::on_button_press_event(GdkEventButton* event) {
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  dragging_ = true;
  lastY_ = event->y_root;
  lastTime_ = event->time;
  // A press released without motion thus reports 0, not the speed of the previous drag.
  velocity_ = 0;
  return false;  // the content still gets its press
}

bool SheetFrame::on_motion_notify_event(GdkEventMotion* event) {
  if (!dragging_) return false;
  // Unsigned subtraction survives a wrap of the 32-bit millisecond clock. Moving 12 px in 16 ms
  // gives 750 px/s; events with equal times keep the earlier velocity.
  const double dt = static_cast<double>(event->time - lastTime_) / 1000.0;
  if (dt > 0) velocity_ = (event->y_root - lastY_) / dt;
  lastY_ = event->y_root;
  lastTime_ = event->time;
  return false;
}

bool SheetFrame::on_button_release_event(GdkEventButton* event) {
  if (!dragging_ || event->button != 1) return false;
  dragging_ = false;
  dragEnded(velocity_);
  return false;
}

}  // namespace zelvo::ui
