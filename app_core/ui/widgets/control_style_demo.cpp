/*
 * Draws a small looping phone picture of a control style, all from one progress value.
 * paintControlStyleDemo() turns that value into drag, tap, panel, dim and back amounts, and the
 * helpers place their shapes mainly as fractions of the width and height. The widget owns the
 * loop: mapping starts it, unmapping stops it, and a tick queues a redraw only when the progress
 * differs from the one last drawn. Under reduced motion progress() returns a fixed still.
 */
#include "ui/widgets/control_style_demo.h"

#include <cmath>
#include <numbers>

#include "core/animation/animation_controller.h"
#include "core/settings/control_demo_motion.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/motion.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {
namespace {

using models::ControlSide;
using models::ControlStyle;
using theme::Color;

// Fixed colours: the demo is always a dark phone screen.
constexpr Color kDemoBody = Color::fromArgb(0xFF0B0D0D);
// The leading byte is alpha: 0x33 is 51 of 255, a fifth opaque.
constexpr Color kDemoBezelLine = Color::fromArgb(0x33FFFFFF);
constexpr Color kDemoWallTop = Color::fromArgb(0xFF1A2322);
constexpr Color kDemoWallBottom = Color::fromArgb(0xFF10171A);
constexpr Color kDemoAppIcon = Color::fromArgb(0x26FFFFFF);
constexpr Color kDemoOutline = Color::fromArgb(0xFF8CC077);
constexpr Color kDemoButton = Color::fromArgb(0xFF141716);
constexpr Color kDemoMark = Color::fromArgb(0xE6FFFFFF);
constexpr Color kDemoPanel = Color::fromArgb(0xF2191D1C);
constexpr Color kDemoPanelLine = Color::fromArgb(0x2EFFFFFF);
constexpr Color kDemoKey = Color::fromArgb(0x40FFFFFF);
constexpr Color kDemoGold = Color::fromArgb(0xFFD2B667);
constexpr Color kDemoChevronIdle = Color::fromArgb(0x55FFFFFF);

// Strokes the path the caller has built and clears it, so a fill of the same path has to come
// first and preserve it.
void demoOutline(cairo_t* cr) {
  setSourceColor(cr, kDemoOutline.withAlphaScaled(0.85));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

void paintDemoFloating(cairo_t* cr, double w, double h, const settings::DemoMotion& motion, ControlSide side) {
  const double cx = (side == ControlSide::right ? 0.8 : 0.2) * w;
  // A full drag moves the button from 0.40 to 0.62 of the height.
  const double cy = (0.4 + 0.22 * motion.drag) * h;
  const double r = 0.085 * w * (1 + 0.18 * motion.tap);
  // Starts the ring afresh, so no line joins it to an earlier current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r + 2, 0, 2 * std::numbers::pi);
  demoOutline(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
  setSourceColor(cr, kDemoButton);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, 0.3 * r, 0, 2 * std::numbers::pi);
  setSourceColor(cr, kDemoMark);
  cairo_fill(cr);
}

void paintDemoEdgeTab(cairo_t* cr, double w, double h, const settings::DemoMotion& motion, ControlSide side) {
  const double d = 0.09 * w * (1 + 0.2 * motion.tap);
  const double height = 0.22 * w;
  const double top = (0.38 + 0.2 * motion.drag) * h - height / 2;
  const bool right = side == ControlSide::right;
  // The outer edge stays put and a tap widens the tab inwards: at w = 100 on the right, d grows
  // from 9 to 10.8 and left moves from 84 to 82.2, while the edge stays at 93.
  const double left = right ? 0.93 * w - d : 0.07 * w;
  // The corners toward the middle are rounded with half the height (no more than the tab is wide); the edge side is
  // square.
  const double radius = std::min(height / 2, d);
  cairo_new_path(cr);
  if (right) {
    cairo_move_to(cr, left + d, top);
    cairo_line_to(cr, left + radius, top);
    // This side is traced from the outer edge inwards, so its angles decrease. A plain cairo_arc
    // would go the long way round, three quarters of a circle.
    cairo_arc_negative(cr, left + radius, top + radius, radius, -std::numbers::pi / 2, -std::numbers::pi);
    cairo_line_to(cr, left, top + height - radius);
    cairo_arc_negative(cr, left + radius, top + height - radius, radius, std::numbers::pi, std::numbers::pi / 2);
    cairo_line_to(cr, left + d, top + height);
  } else {
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, left + d - radius, top);
    cairo_arc(cr, left + d - radius, top + radius, radius, -std::numbers::pi / 2, 0);
    cairo_line_to(cr, left + d, top + height - radius);
    cairo_arc(cr, left + d - radius, top + height - radius, radius, 0, std::numbers::pi / 2);
    cairo_line_to(cr, left, top + height);
  }
  cairo_close_path(cr);
  setSourceColor(cr, kDemoButton);
  cairo_fill_preserve(cr);
  demoOutline(cr);
  // Nudges the grip dots half a pixel towards the outer edge.
  const double gx = left + d / 2 + (right ? 0.5 : -0.5);
  const double gy = top + height / 2;
  setSourceColor(cr, kDemoMark);
  for (double offset : {-3.2, 0.0, 3.2}) {
    cairo_arc(cr, gx, gy + offset, 0.9, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
}

void paintDemoPanel(cairo_t* cr, double w, double h, double panel) {
  const double height = 0.22 * h;
  // Slides up from below: at h = 200 the top goes from 204 when panel is 0 to 160 when it is 1.
  // The open panel's bottom at 204 lies past the screen's end at 191, so the caller's clip cuts it
  // off.
  const double top = h - panel * height + 0.02 * h;
  roundedRectangle(cr, 0.11 * w, top, 0.78 * w, height, 0.07 * w);
  setSourceColor(cr, kDemoPanel);
  cairo_fill_preserve(cr);
  setSourceColor(cr, kDemoPanelLine);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  setSourceColor(cr, kDemoKey);
  for (int i = 0; i < 4; ++i) {
    // Lefts are 0.16, 0.34, 0.52 and 0.70 of the width; the last key ends at 0.83, just inside the
    // bar below, which ends at 0.84.
    roundedRectangle(cr, (0.16 + 0.18 * i) * w, top + 0.22 * height, 0.13 * w, 0.13 * w, 0.035 * w);
    cairo_fill(cr);
  }
  roundedRectangle(cr, 0.16 * w, top + 0.62 * height, 0.68 * w, 0.2 * height, 0.03 * w);
  setSourceColor(cr, kDemoGold.withAlphaScaled(0.8));
  cairo_fill(cr);
}

void paintDemoChevron(cairo_t* cr, double w, double h, double back) {
  // This lies in the strip under the screen, which ends at 0.955 of the height, so it must be
  // drawn without the screen clip.
  const double y0 = 0.975 * h;
  // The arrow grows by up to 40 percent as back goes to 1: from 4 to 5.6 at w = 100.
  const double e = 0.04 * w * (1 + 0.4 * back);
  cairo_new_path(cr);
  cairo_move_to(cr, 0.5 * w + e, y0 - e);
  cairo_line_to(cr, 0.5 * w - 0.2 * e, y0);
  cairo_line_to(cr, 0.5 * w + e, y0 + e);
  cairo_set_line_width(cr, 1.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setSourceColor(cr, mixColor(kDemoChevronIdle, kDemoGold, back));
  cairo_stroke(cr);
  if (back > 0) {
    cairo_arc(cr, 0.5 * w, y0, 0.08 * w * back, 0, 2 * std::numbers::pi);
    setSourceColor(cr, kDemoGold.withAlphaScaled(0.25 * back));
    cairo_fill(cr);
  }
}

}  // namespace

void paintControlStyleDemo(cairo_t* cr, double w, double h, double t, ControlStyle style, ControlSide side) {
  const settings::DemoMotion motion = settings::demoMotionAt(t, style);
  cairo_save(cr);
  cairo_new_path(cr);
  roundedRectangle(cr, 0, 0, w, h, 0.14 * w);
  setSourceColor(cr, kDemoBody);
  cairo_fill_preserve(cr);
  setSourceColor(cr, kDemoBezelLine);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);

  // A second save, so the screen clip can be dropped later while the caller's state stays stored
  // in the outer one.
  cairo_save(cr);
  const double screenTop = 0.045 * h;
  const double screenHeight = 0.91 * h;
  roundedRectangle(cr, 0.07 * w, screenTop, 0.86 * w, screenHeight, 0.09 * w);
  cairo_clip(cr);
  cairo_pattern_t* wall = cairo_pattern_create_linear(0, screenTop, 0, screenTop + screenHeight);
  cairo_pattern_add_color_stop_rgba(wall, 0, kDemoWallTop.red, kDemoWallTop.green, kDemoWallTop.blue, 1);
  cairo_pattern_add_color_stop_rgba(wall, 1, kDemoWallBottom.red, kDemoWallBottom.green, kDemoWallBottom.blue, 1);
  cairo_set_source(cr, wall);
  cairo_paint(cr);
  // The context keeps its own reference to the pattern, so only the local one is released here.
  cairo_pattern_destroy(wall);

  setSourceColor(cr, kDemoAppIcon);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      roundedRectangle(cr, (0.17 + 0.24 * j) * w, (0.16 + 0.13 * i) * h, 0.15 * w, 0.15 * w, 0.04 * w);
      cairo_fill(cr);
    }
  }
  if (settings::demoShowsButton(motion, style)) {
    if (style == ControlStyle::floating) {
      paintDemoFloating(cr, w, h, motion, side);
    } else {
      paintDemoEdgeTab(cr, w, h, motion, side);
    }
  }
  if (motion.panel > 0) paintDemoPanel(cr, w, h, motion.panel);
  // Painted after the icons, button and panel so that it darkens them all; the clip keeps it off
  // the phone's body.
  if (motion.dim > 0) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.75 * motion.dim);
    cairo_paint(cr);
  }
  // Ends the clip before the chevron, which would otherwise be cut away.
  cairo_restore(cr);

  if (style == ControlStyle::hidden) paintDemoChevron(cr, w, h, motion.back);
  cairo_restore(cr);
}

ControlStyleDemo::ControlStyleDemo(ControlStyle style, ControlSide side, int width) : style_(style), side_(side) {
  // No window of its own: a press on the demo reaches the card it stands on.
  set_has_window(false);
  set_size_request(width, width * 2);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  loop_ = makeAnimation(*this, {.duration = settings::kControlDemoLoop});
  // Under reduced motion the progress is constant, so once the still is drawn further ticks queue
  // nothing.
  ticking_ = loop_->onValue([this] {
    // Only this box is drawn again; the sheet around it is not.
    if (progress() != drawnAt_) queue_draw();
  });
}

ControlStyleDemo::~ControlStyleDemo() {
  // The listener goes before the controller it is attached to, so no tick can reach a
  // half-destroyed widget.
  ticking_ = {};
  loop_.reset();
}

double ControlStyleDemo::progress() const {
  return reducedMotion() ? settings::kControlDemoStill : loop_->value();
}

bool ControlStyleDemo::looping() const { return loop_->isAnimating(); }

void ControlStyleDemo::on_map() {
  Gtk::DrawingArea::on_map();
  // The isAnimating() check keeps a running loop from being restarted.
  if (!reducedMotion() && !loop_->isAnimating()) loop_->repeat();
}

void ControlStyleDemo::on_unmap() {
  // Stopped before the base unmaps, so a hidden demo causes no ticks; the next map starts the loop
  // again.
  loop_->stop();
  Gtk::DrawingArea::on_unmap();
}

bool ControlStyleDemo::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Stored before painting and used for the frame itself, so the tick compares against exactly
  // what is on screen.
  drawnAt_ = progress();
  paintControlStyleDemo(canvas->cobj(), get_allocated_width(), get_allocated_height(), drawnAt_, style_, side_);
  return true;
}

}  // namespace zelvo::ui
