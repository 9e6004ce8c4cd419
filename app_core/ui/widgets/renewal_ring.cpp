#include "ui/widgets/renewal_ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {

constexpr double kInset = 2;
constexpr double kStroke = 4;
constexpr double kStartAlpha = 0.45;
constexpr double kLeastSweep = 0.01;  // radians: the shade is full from here on even for a tiny arc
// Largest angle of one mesh patch: where the shade changes, small enough that the colour follows the angle.
constexpr double kShadeStep = std::numbers::pi / 32;
constexpr double kFlatStep = std::numbers::pi / 4;

// Cairo has no sweep gradient: this is one as a mesh of thin wedges around (cx, cy), reaching `reach` out. Angles
// count clockwise from twelve o'clock; the shade goes from the start colour at 0 to the full colour at `full`, and
// the wedges start `lead` before 0 so the arc's round start cap stays in the start colour.
cairo_pattern_t* sweepShade(double cx, double cy, double reach, double lead, double full, theme::Color color) {
  const theme::Color start = color.withAlphaScaled(kStartAlpha);
  auto colourAt = [&](double angle) {
    const double t = std::clamp(angle / full, 0.0, 1.0);
    return color.withAlphaScaled(kStartAlpha + (1 - kStartAlpha) * t);
  };
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  auto wedge = [&](double from, double to, theme::Color a, theme::Color b) {
    const double turnedFrom = from - std::numbers::pi / 2;
    const double turnedTo = to - std::numbers::pi / 2;
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(turnedFrom), cy + reach * std::sin(turnedFrom));
    cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(turnedTo), cy + reach * std::sin(turnedTo));
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    const theme::Color corners[] = {a, a, b, b};
    for (unsigned corner = 0; corner < 4; ++corner) {
      const theme::Color& c = corners[corner];
      cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.red, c.green, c.blue, c.alpha);
    }
    cairo_mesh_pattern_end_patch(mesh);
  };
  auto wedges = [&](double from, double to, double step) {
    const int count = std::max(1, static_cast<int>(std::ceil((to - from) / step)));
    for (int i = 0; i < count; ++i) {
      const double a = from + (to - from) * i / count;
      const double b = from + (to - from) * (i + 1) / count;
      wedge(a, b, colourAt(a), colourAt(b));
    }
  };
  const double around = 2 * std::numbers::pi - lead;
  wedge(-lead, 0, start, start);
  const double shadeEnd = std::min(full, around);
  wedges(0, shadeEnd, kShadeStep);
  if (shadeEnd < around) wedges(shadeEnd, around, kFlatStep);
  return mesh;
}

}  // namespace

void RingPainter::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const {
  const double radius = std::min(width, height) / 2 - kInset;
  if (!(radius > 0)) return;
  const double cx = width / 2;
  const double cy = height / 2;
  cairo_t* cr = canvas->cobj();
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_line_width(cr, kStroke);
  cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
  setSourceColor(cr, trackColor);
  cairo_stroke(cr);
  if (progress > 0) {
    const double sweep = std::min(progress, 1.0) * 2 * std::numbers::pi;
    const double lead = std::min((kStroke / 2 + 1) / radius, std::numbers::pi / 4);
    cairo_pattern_t* shade = sweepShade(cx, cy, std::hypot(width, height), lead, std::max(sweep, kLeastSweep), color);
    cairo_arc(cr, cx, cy, radius, -std::numbers::pi / 2, -std::numbers::pi / 2 + sweep);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source(cr, shade);
    cairo_stroke(cr);
    cairo_pattern_destroy(shade);
  }
  cairo_restore(cr);
}

bool RingPainter::shouldRepaint(const RingPainter& old) const {
  return progress != old.progress || color != old.color || trackColor != old.trackColor;
}

}  // namespace zelvo::ui
