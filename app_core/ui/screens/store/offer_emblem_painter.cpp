/*
 * Paints an emblem from lists of simple shapes. shapesOf() picks the list for a kind, with parts
 * in grid units and one fill colour per shape; trace() turns a shape into one Cairo path, and
 * paint() goes over the list twice, first for the halo and then for the fills. The order of a list
 * is the painting order, so later shapes cover earlier ones.
 */
#include "ui/screens/store/offer_emblem_painter.h"

#include <cstdint>
#include <numbers>
#include <vector>

#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {

constexpr double kGrid = 24;
// A stroke is centred on its path, so half of it, 1.5 units, shows outside a shape. In a 26 pixel
// box that is about 1.6 pixels.
constexpr double kHalo = 3;

// One part of a shape in grid units: a rounded rectangle (left, top, right, bottom, radius), a circle (centre and
// radius) or a drawn outline.
struct Part {
  enum class Kind { box, circle, path } kind;
  double a = 0, b = 0, c = 0, d = 0, radius = 0;
  void (*trace)(cairo_t*) = nullptr;
};

// Takes the four edges, not a size; trace() does the subtraction, so box(3, 8, 21, 12.5) is 18
// wide and 4.5 high.
Part box(double left, double top, double right, double bottom, double radius = 0) {
  return {Part::Kind::box, left, top, right, bottom, radius};
}
Part circle(double cx, double cy, double radius) { return {Part::Kind::circle, cx, cy, 0, 0, radius}; }
Part path(void (*trace)(cairo_t*)) { return {.kind = Part::Kind::path, .trace = trace}; }

// Parts of one shape are one outline and one fill: overlapping parts run the same way round and join.
struct Shape {
  std::vector<Part> parts;
  std::uint32_t fill;
};

// A quadratic curve from the current point, as Cairo has only cubic ones.
void quadTo(cairo_t* cr, double qx, double qy, double x, double y) {
  // The two cubic control points lie two thirds of the way from either end to (qx, qy). From (3,
  // 5) by way of (3, 3) to (5, 3) they are (3, 3.67) and (3.67, 3). The path needs a current point
  // before the call.
  double x0 = 0, y0 = 0;
  cairo_get_current_point(cr, &x0, &y0);
  cairo_curve_to(cr, x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0), x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y),
                 x, y);
}

void traceBow(cairo_t* cr) {
  cairo_move_to(cr, 12, 8.5);
  cairo_curve_to(cr, 9.6, 3.2, 5.2, 3.6, 6.1, 6.6);
  cairo_curve_to(cr, 6.7, 8.5, 9.6, 8.8, 12, 8.5);
  cairo_close_path(cr);
  // Mirrors the first loop about x = 12, so 6.1 becomes 17.9. It runs the opposite way round,
  // which does no harm to the joint fill because the loops meet only at x = 12.
  cairo_move_to(cr, 12, 8.5);
  cairo_curve_to(cr, 14.4, 3.2, 18.8, 3.6, 17.9, 6.6);
  cairo_curve_to(cr, 17.3, 8.5, 14.4, 8.8, 12, 8.5);
  cairo_close_path(cr);
}

void traceTag(cairo_t* cr) {
  cairo_move_to(cr, 3, 5);
  quadTo(cr, 3, 3, 5, 3);
  cairo_line_to(cr, 11.6, 3);
  quadTo(cr, 12.4, 3, 13, 3.6);
  cairo_line_to(cr, 20.6, 11.2);
  quadTo(cr, 21.6, 12.2, 20.6, 13.2);
  cairo_line_to(cr, 13.2, 20.6);
  quadTo(cr, 12.2, 21.6, 11.2, 20.6);
  cairo_line_to(cr, 3.6, 13);
  quadTo(cr, 3, 12.4, 3, 11.6);
  cairo_close_path(cr);
}

constexpr std::uint32_t kCream = 0xFFFFF8F0;

// The bow comes first so that the lid hides its lower edge; the ribbon then crosses both lid and
// box, and the knot goes on last.
std::vector<Shape> gift() {
  return {{{path(traceBow)}, 0xFFFFC53D},
          {{box(4.5, 11.5, 19.5, 21.5, 1.6)}, 0xFFE5484D},
          {{box(3, 8, 21, 12.5, 1.4)}, 0xFFC62F35},
          {{box(10.6, 8, 13.4, 21.5, 0.4)}, 0xFFFFC53D},
          {{circle(12, 8.3, 1.6)}, 0xFFE09B0B}};
}

// Bells and feet share one shape and come first, so the clock's body covers their inner ends. The
// two hands overlap at the centre and fill as one piece.
std::vector<Shape> alarmClock() {
  return {{{circle(6.2, 5.6, 2.8), circle(17.8, 5.6, 2.8), box(6, 18.5, 8.6, 22, 1), box(15.4, 18.5, 18, 22, 1)},
           0xFFCC4E00},
          {{circle(12, 13, 8.5)}, 0xFFF76B15},
          {{circle(12, 13, 6.2)}, kCream},
          {{box(11.2, 8.6, 12.8, 13.6, 0.8), box(11.2, 12.2, 15.6, 13.8, 0.8)}, 0xFF5C2A10}};
}

// The header band joins a rounded box with a square one from 8 to 10, which squares off its lower
// corners where it meets the page.
std::vector<Shape> calendar() {
  return {{{box(2.5, 4.5, 19.5, 20.5, 2.4)}, kCream},
          {{box(2.5, 4.5, 19.5, 10, 2.4), box(2.5, 8, 19.5, 10)}, 0xFF0090FF},
          {{box(5, 12, 7.4, 14.2, 0.6), box(9.8, 12, 12.2, 14.2, 0.6), box(5, 16, 7.4, 18.2, 0.6)}, 0xFFB7C4D1},
          {{box(6, 2.5, 8, 7, 1), box(14, 2.5, 16, 7, 1)}, 0xFF0D74CE},
          {{circle(17, 17, 5.2)}, 0xFF30A46C},
          {{box(16.1, 14, 17.9, 20, 0.6), box(14, 16.1, 20, 17.9, 0.6)}, kCream}};
}

std::vector<Shape> tag(std::uint32_t body, std::uint32_t eyelet) {
  return {{{path(traceTag)}, body}, {{circle(7.8, 7.8, 2.4)}, eyelet}, {{circle(7.8, 7.8, 1.3)}, kCream}};
}

std::vector<Shape> shapesOf(const std::string& kind) {
  if (kind == "new_user") return gift();
  if (kind == "limited") return alarmClock();
  if (kind == "bonus") return calendar();
  if (kind == "promo") return tag(0xFF30A46C, 0xFF1F7A4D);
  return tag(0xFF9BA1A6, 0xFF6F767B);
}

void trace(cairo_t* cr, const Shape& shape) {
  cairo_new_path(cr);
  for (const Part& part : shape.parts) {
    switch (part.kind) {
      case Part::Kind::box:
        roundedRectangle(cr, part.a, part.b, part.c - part.a, part.d - part.b, part.radius);
        break;
      case Part::Kind::circle:
        // Without a new sub-path Cairo would join the end of the previous part to the start of the
        // arc with a straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, part.a, part.b, part.radius, 0, 2 * std::numbers::pi);
        cairo_close_path(cr);
        break;
      case Part::Kind::path:
        part.trace(cr);
        break;
    }
  }
}

}  // namespace

void OfferEmblemPainter::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) const {
  // Written as a negated test so that NaN is turned away too. A scale of 0 would put the Cairo
  // context into an error state that stops later drawing.
  if (!(width > 0 && height > 0)) return;
  cairo_t* cr = canvas->cobj();
  cairo_save(cr);
  cairo_scale(cr, width / kGrid, height / kGrid);
  const std::vector<Shape> shapes = shapesOf(kind);
  cairo_set_line_width(cr, kHalo);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setSourceColor(cr, outline);
  // All halos are stroked before the first fill. In a single pass the halo of a later shape would
  // cut into the fill of an earlier one.
  for (const Shape& shape : shapes) {
    trace(cr, shape);
    cairo_stroke(cr);
  }
  for (const Shape& shape : shapes) {
    trace(cr, shape);
    setSourceColor(cr, theme::Color::fromArgb(shape.fill));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

bool OfferEmblemPainter::shouldRepaint(const OfferEmblemPainter& old) const {
  return kind != old.kind || outline != old.outline;
}

}  // namespace zelvo::ui
