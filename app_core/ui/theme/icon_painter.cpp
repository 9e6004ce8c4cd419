/*
 * Draws an icon's shapes one after another onto a Cairo canvas, each built as a fresh path and
 * then stroked or filled in the colour its paint kind selects. The shape helpers add geometry and
 * report whether there was any; paintIconSpec() scales the canvas first, so they work in the
 * icon's own units. IconPainter holds a set of arguments for that call and compares two sets to
 * decide on a repaint.
 */
#include "ui/theme/icon_painter.h"

#include <algorithm>
#include <numbers>
#include <variant>

#include "core/theme/app_colors.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {
namespace {


// Adds the shape's outline to the canvas; false when there is nothing to draw.
bool addPath(const Cairo::RefPtr<Cairo::Context>& canvas, const IconPathShape& shape) {
  if (shape.path().empty()) return false;
  addSvgPath(canvas, shape.path());
  return true;
}

bool addRect(const Cairo::RefPtr<Cairo::Context>& canvas, const IconRectShape& r) {
  // Negated so that NaN sizes are refused along with zero and negative ones.
  if (!(r.width > 0 && r.height > 0)) return false;
  const double radius = std::clamp(r.radius, 0.0, std::min(r.width, r.height) / 2);
  const double right = r.x + r.width;
  const double bottom = r.y + r.height;
  canvas->move_to(r.x + radius, r.y);
  canvas->arc(right - radius, r.y + radius, radius, -std::numbers::pi / 2, 0);
  canvas->arc(right - radius, bottom - radius, radius, 0, std::numbers::pi / 2);
  canvas->arc(r.x + radius, bottom - radius, radius, std::numbers::pi / 2, std::numbers::pi);
  canvas->arc(r.x + radius, r.y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
  canvas->close_path();
  return true;
}

bool addCircle(const Cairo::RefPtr<Cairo::Context>& canvas, const IconCircleShape& c) {
  if (!(c.radius > 0)) return false;
  // Needs an empty path: arc() would otherwise first draw a line from the current point to (cx +
  // radius, cy).
  canvas->arc(c.cx, c.cy, c.radius, 0, 2 * std::numbers::pi);
  canvas->close_path();
  return true;
}

}  // namespace

void addSvgPath(const Cairo::RefPtr<Cairo::Context>& canvas, const SvgPath& path) {
  PathPoint current;
  for (const PathCommand& command : path) {
    const auto& p = command.points;
    switch (command.verb) {
      case PathVerb::moveTo: canvas->move_to(p[0].x, p[0].y); break;
      case PathVerb::lineTo: canvas->line_to(p[0].x, p[0].y); break;
      // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls come out as (2, 2)
      // and (4, 2).
      case PathVerb::quadTo:
        // Cairo draws cubics only: raise the degree.
        canvas->curve_to(current.x + 2.0 / 3 * (p[0].x - current.x), current.y + 2.0 / 3 * (p[0].y - current.y),
                         p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x, p[1].y);
        break;
      case PathVerb::cubicTo: canvas->curve_to(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
      case PathVerb::close: {
        // Closing moves Cairo's current point back to the subpath's start, where a following
        // quadTo has to begin; the continue keeps the update below from overwriting it.
        canvas->close_path();
        double x = 0;
        double y = 0;
        canvas->get_current_point(x, y);
        current = {x, y};
        continue;
      }
    }
    current = command.end();
  }
}

theme::Color defaultIconKnockout() { return theme::AppColors::surface1(); }

void paintIconSpec(const Cairo::RefPtr<Cairo::Context>& canvas, const IconSpec& spec, const theme::Color& color,
                   const std::optional<theme::Color>& knockout, double size, double strokeWidth,
                   const std::optional<theme::Color>& tint) {
  const theme::Color tintColor = tint.value_or(color);
  const theme::Color knockoutColor = knockout.value_or(defaultIconKnockout());
  const double scale = iconScale(spec, size);
  // A zero scale would put the Cairo context into a lasting error state, so the canvas is not
  // touched before this check.
  if (!(scale > 0)) return;

  canvas->save();
  canvas->scale(scale, scale);
  canvas->set_line_width(strokeWidth);
  canvas->set_line_cap(Cairo::LINE_CAP_ROUND);
  canvas->set_line_join(Cairo::LINE_JOIN_ROUND);
  canvas->set_fill_rule(Cairo::FILL_RULE_WINDING);
  canvas->set_antialias(Cairo::ANTIALIAS_DEFAULT);
  // Order matters: later shapes cover earlier ones, which is how a knockout hides what lies under
  // it.
  for (const IconShape& shape : spec.shapes) {
    canvas->begin_new_path();
    const bool drawn = std::visit(
        [&canvas](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, IconPathShape>) return addPath(canvas, s);
          else if constexpr (std::is_same_v<T, IconRectShape>) return addRect(canvas, s);
          else return addCircle(canvas, s);
        },
        shape);
    if (!drawn) continue;
    const IconPaint paint = paintOf(shape);
    switch (paint) {
      case IconPaint::stroke:
        setSourceColor(canvas->cobj(), color);
        canvas->stroke();
        break;
      case IconPaint::fill: setSourceColor(canvas->cobj(), color); break;
      case IconPaint::knockout: setSourceColor(canvas->cobj(), knockoutColor); break;
      case IconPaint::tint: setSourceColor(canvas->cobj(), tintColor.withAlphaScaled(kIconTintAlpha)); break;
      case IconPaint::shade: setSourceColor(canvas->cobj(), tintColor.withAlphaScaled(kIconShadeAlpha)); break;
    }
    if (paint != IconPaint::stroke) canvas->fill();
  }
  // The path is not covered by save() and restore(), so it is emptied by hand.
  canvas->begin_new_path();
  canvas->restore();
}

bool IconPainter::shouldRepaint(const IconPainter& old) const {
  // Specs are compared by address, not content; the size is an argument of paint() and takes no
  // part.
  return spec != old.spec || color != old.color || tint != old.tint || knockout != old.knockout ||
         strokeWidth != old.strokeWidth;
}

void IconPainter::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double size) const {
  // Tint and knockout are plain colours here, so paintIconSpec() receives both filled in and its
  // fallbacks do not apply.
  if (spec) paintIconSpec(canvas, *spec, color, knockout, size, strokeWidth, tint);
}

}  // namespace zelvo::ui
