/*
 * Draws the parts that article illustrations are made of, in board units, on one Cairo context.
 * Tracing helpers add to the current path, and the fill and stroke helpers set a colour and use
 * that path up, so a new shape starts with begin_new_path(). Bodies are filled first and outlined
 * after. Larger objects are put together from box, dot, lines and shadow, sized from the
 * rectangle, radius or width they are given, while the laptop, calendar, tap and pin sit at fixed
 * places.
 */
#include "ui/widgets/article_scene/scene_board.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/artwork/artwork_look.h"
#include "core/learn/scene_dashes.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/icon_painter.h"

namespace zelvo::ui {
namespace {

constexpr double kFloorPixels = 0.9;

using theme::Color;

void setSource(const Cairo::RefPtr<Cairo::Context>& canvas, Color c) { setSourceColor(canvas->cobj(), c); }

// The contours of the context's current path, flattened to polylines.
std::vector<Polyline> flatContours(const Cairo::RefPtr<Cairo::Context>& canvas) {
  std::vector<Polyline> contours;
  cairo_path_t* path = cairo_copy_path_flat(canvas->cobj());
  if (path->status == CAIRO_STATUS_SUCCESS) {
    // The header's length counts itself and its points, so this steps from header to header, with
    // the points at i + 1.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t& head = path->data[i];
      switch (head.header.type) {
        case CAIRO_PATH_MOVE_TO:
          contours.push_back({{path->data[i + 1].point.x, path->data[i + 1].point.y}});
          break;
        case CAIRO_PATH_LINE_TO:
          if (contours.empty()) contours.emplace_back();
          contours.back().push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
          break;
        case CAIRO_PATH_CLOSE_PATH:
          if (!contours.empty() && !contours.back().empty()) {
            // The start is repeated so the closing edge gets dashes too. It is copied first, as
            // growing the vectors can move the points.
            const PathPoint start = contours.back().front();
            contours.back().push_back(start);
            contours.push_back({start});  // Cairo continues from the start after a close
          }
          break;
        case CAIRO_PATH_CURVE_TO: break;  // a flattened path has none
      }
    }
  }
  cairo_path_destroy(path);
  return contours;
}

}  // namespace

// A scale of zero, below zero or NaN becomes 1, because stroke() divides by it.
SceneBoard::SceneBoard(Cairo::RefPtr<Cairo::Context> canvas, double scale, Color tint, Color backdrop, Color paper,
                       Color ink, bool dark)
    : canvas_(std::move(canvas)),
      scale_(scale > 0 ? scale : 1),
      tint_(tint),
      backdrop_(backdrop),
      paper_(paper),
      ink_(ink),
      dark_(dark) {}

StrokePaint SceneBoard::stroke(Color color, double width) const {
  // The floor is in pixels and the width in board units. At scale 0.5 it is 1.8, so the 1.6 of
  // line() is widened; at scale 2 it is 0.45 and changes nothing there.
  return {color, std::max(width, kFloorPixels / scale_)};
}

StrokePaint SceneBoard::line() const { return stroke(ink_.withAlpha(0.88), 1.6); }

Color SceneBoard::wash() const { return tint_.withAlpha(dark_ ? 0.30 : 0.22); }

Color SceneBoard::onColor() const { return dark_ ? Color::fromArgb(0xFF10140A) : Color::fromArgb(0xFFFFFFFF); }

// ---- shape helpers

void SceneBoard::fillCurrent(Color color) {
  setSource(canvas_, color);
  canvas_->fill();
}

void SceneBoard::strokeCurrent(const StrokePaint& paint) {
  setSource(canvas_, paint.color);
  canvas_->set_line_width(paint.width);
  canvas_->set_line_cap(Cairo::LINE_CAP_ROUND);
  canvas_->set_line_join(Cairo::LINE_JOIN_ROUND);
  canvas_->stroke();
}

void SceneBoard::fillAndOutline(const Trace& trace, Color color) {
  canvas_->begin_new_path();
  trace(canvas_);
  setSource(canvas_, color);
  // Keeps the path for the outline, which goes on top so that the fill doesn't cover its inner
  // half.
  canvas_->fill_preserve();
  strokeCurrent(line());
}

void SceneBoard::strokeLine(BoardPoint from, BoardPoint to, const StrokePaint& paint) {
  canvas_->begin_new_path();
  canvas_->move_to(from.x, from.y);
  canvas_->line_to(to.x, to.y);
  strokeCurrent(paint);
}

void SceneBoard::roundedRect(const BoardRect& r, double radius) {
  roundedRectangle(canvas_->cobj(), r.left, r.top, r.width(), r.height(), radius);
}

void SceneBoard::ovalArc(BoardPoint c, double width, double height, double from, double to) {
  // Also turns away NaN; scaling by zero would put the context into an error state.
  if (!(width > 0 && height > 0)) return;
  canvas_->save();
  canvas_->translate(c.x, c.y);
  canvas_->scale(width / 2, height / 2);
  // Without a new sub-path, arc() would draw a line from the current point to its start.
  canvas_->begin_new_sub_path();
  canvas_->arc(0, 0, 1, from, to);
  canvas_->restore();  // the path stays; the stroke width must not be squashed
}

void SceneBoard::oval(BoardPoint c, double width, double height) {
  ovalArc(c, width, height, 0, 2 * std::numbers::pi);
  canvas_->close_path();
}

// Angles grow clockwise because y points down, so pi to 2 pi runs over the top; the ends stay
// open.
void SceneBoard::upperHalfOval(BoardPoint c, double width, double height) {
  ovalArc(c, width, height, std::numbers::pi, 2 * std::numbers::pi);
}

// Each cubic control lies two thirds of the way from an end to the quadratic one: from (0, 0) by
// (3, 3) to (6, 0) gives (2, 2) and (4, 2). It needs a current point to start from.
void SceneBoard::quadTo(BoardPoint control, BoardPoint to) {
  double x = 0;
  double y = 0;
  canvas_->get_current_point(x, y);
  canvas_->curve_to(x + 2.0 / 3 * (control.x - x), y + 2.0 / 3 * (control.y - y), to.x + 2.0 / 3 * (control.x - to.x),
                    to.y + 2.0 / 3 * (control.y - to.y), to.x, to.y);
}

void SceneBoard::quadCurve(BoardPoint from, BoardPoint control, BoardPoint to) {
  canvas_->move_to(from.x, from.y);
  quadTo(control, to);
}

// ---- primitives

void SceneBoard::blob(BoardPoint c, double r) { dot(c, r, tint_.withAlpha(dark_ ? 0.14 : 0.16)); }

void SceneBoard::shadow(const BoardRect& rect) {
  canvas_->begin_new_path();
  // The oval reaches from 0.5 to 4.7 below the rectangle, and past each side by 7.5% of its width.
  oval({rect.centre().x, rect.bottom + 2.6}, 1.15 * rect.width(), 4.2);
  fillCurrent(ink_.withAlpha(dark_ ? 0.22 : 0.09));
}

void SceneBoard::box(const BoardRect& rect, double radius, std::optional<Color> paint) {
  fillAndOutline([&](const auto&) { roundedRect(rect, radius); }, paint.value_or(paper_));
}

void SceneBoard::dot(BoardPoint c, double r, std::optional<Color> color) {
  if (!(r > 0)) return;
  canvas_->begin_new_path();
  canvas_->arc(c.x, c.y, r, 0, 2 * std::numbers::pi);
  canvas_->close_path();
  fillCurrent(color.value_or(tint_));
}

void SceneBoard::sparkle(BoardPoint c, double r, std::optional<Color> color) {
  canvas_->begin_new_path();
  const BoardPoint points[] = {{c.x, c.y - r}, {c.x + r, c.y}, {c.x, c.y + r}, {c.x - r, c.y}, {c.x, c.y - r}};
  canvas_->move_to(points[0].x, points[0].y);
  for (int i = 1; i < 5; ++i) quadTo(c, points[i]);
  canvas_->close_path();
  fillCurrent(color.value_or(tint_));
}

void SceneBoard::coin(BoardPoint c) {
  fillAndOutline([&](const auto& canvas) { canvas->arc(c.x, c.y, 7.5, 0, 2 * std::numbers::pi); },
                 artwork::mix(tint_, paper_, 0.25));
  canvas_->begin_new_path();
  canvas_->arc(c.x, c.y, 4.5, 0, 2 * std::numbers::pi);
  strokeCurrent(stroke(ink_.withAlpha(0.40), 1.1));
}

void SceneBoard::lines(BoardPoint origin, const std::vector<double>& lengths, double gap, std::optional<Color> paint) {
  const StrokePaint pen = stroke(paint.value_or(ink_.withAlpha(0.16)), 1.8);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const double y = origin.y + static_cast<double>(i) * gap;
    strokeLine({origin.x, y}, {origin.x + lengths[i], y}, pen);
  }
}

void SceneBoard::dashed(const Trace& trace, const StrokePaint& paint, double on, double off) {
  canvas_->begin_new_path();
  trace(canvas_);
  // The path is read back as polylines, cleared and rebuilt from the dashes. One stroke for them
  // all keeps overlaps of a translucent colour from darkening.
  const std::vector<Polyline> contours = flatContours(canvas_);
  canvas_->begin_new_path();
  for (const Polyline& dash : dashPolylines(contours, on, off)) {
    canvas_->move_to(dash.front().x, dash.front().y);
    for (std::size_t i = 1; i < dash.size(); ++i) canvas_->line_to(dash[i].x, dash[i].y);
  }
  strokeCurrent(paint);
}

void SceneBoard::arrowHead(BoardPoint tip, const StrokePaint& paint, double angle, double length) {
  canvas_->begin_new_path();
  // The barbs turn 144 degrees from the direction of travel, so they point back. With angle 0 and
  // length 5 they end about 4.05 left of the tip and 2.94 above and below.
  for (double side : {0.8 * std::numbers::pi, -0.8 * std::numbers::pi}) {
    canvas_->move_to(tip.x, tip.y);
    canvas_->line_to(tip.x + length * std::cos(angle + side), tip.y + length * std::sin(angle + side));
  }
  strokeCurrent(paint);
}

void SceneBoard::corners(const BoardRect& r, const StrokePaint& paint, double arm) {
  const struct {
    double x, y, sx, sy;
  } marks[] = {{r.left, r.top, 1, 1}, {r.right, r.top, -1, 1}, {r.left, r.bottom, 1, -1}, {r.right, r.bottom, -1, -1}};
  canvas_->begin_new_path();
  for (const auto& m : marks) {
    canvas_->move_to(m.x, m.y + m.sy * arm);
    canvas_->line_to(m.x, m.y);
    canvas_->line_to(m.x + m.sx * arm, m.y);
  }
  strokeCurrent(paint);
}

void SceneBoard::icon(const IconSpec& spec, BoardPoint c, Color color, double size, double width) {
  if (!(size > 0)) return;
  canvas_->save();
  canvas_->begin_new_path();
  canvas_->translate(c.x - size / 2, c.y - size / 2);
  // The width is turned into the icon's own units: 1.9 on a 24-unit icon drawn at 12 is passed as
  // 3.8.
  paintIconSpec(canvas_, spec, color, backdrop_, size, width * spec.size / size);
  canvas_->restore();
}

void SceneBoard::badge(BoardPoint c, const IconSpec& spec, double r) {
  // A wider disc in the backdrop colour goes first and leaves a gap around the badge where it
  // overlaps other shapes.
  dot(c, r + std::max(1.6, kFloorPixels / scale_), backdrop_);
  dot(c, r, tint_);
  icon(spec, c, onColor(), 1.15 * r);
}

void SceneBoard::card(BoardPoint c, double a, double degrees, std::optional<Color> paint) {
  const double h = 0.63 * a;
  canvas_->save();
  // From here the card's centre is the origin, so the parts turn with it. With a = 40, h is 25.2
  // and the stripe runs from -7.56 to about -3.28.
  canvas_->translate(c.x, c.y);
  canvas_->rotate(degrees * std::numbers::pi / 180);
  box({-a / 2, -h / 2, a / 2, h / 2}, 0.09 * a, paint.value_or(tint_));
  canvas_->begin_new_path();
  canvas_->rectangle(-a / 2, -0.3 * h, a, 0.17 * h);
  fillCurrent(ink_.withAlpha(0.28));
  canvas_->begin_new_path();
  roundedRect({-0.38 * a, 0.02 * h, -0.18 * a, 0.24 * h}, 0.03 * a);
  fillCurrent(paper_);
  lines({0.02 * a, 0.32 * h}, {0.28 * a}, 4.2, paper_);
  canvas_->restore();
}

void SceneBoard::globe(BoardPoint c, double r) {
  canvas_->begin_new_path();
  canvas_->arc(c.x, c.y, r, 0, 2 * std::numbers::pi);
  canvas_->close_path();
  setSource(canvas_, paper_);
  canvas_->fill_preserve();
  // The clip trims the washed ovals and grid lines to the disc. It must be lifted before the rim
  // is drawn, or the outer half of that stroke would be lost.
  canvas_->save();
  canvas_->clip();
  oval({c.x - 0.35 * r, c.y - 0.25 * r}, 0.9 * r, 0.6 * r);
  oval({c.x + 0.45 * r, c.y + 0.4 * r}, 0.8 * r, 0.5 * r);
  fillCurrent(wash());
  for (double dy : {-0.5 * r, 0.0, 0.5 * r}) {
    canvas_->move_to(c.x - r, c.y + dy);
    canvas_->line_to(c.x + r, c.y + dy);
  }
  oval(c, 1.05 * r, 2 * r);
  canvas_->move_to(c.x, c.y - r);
  canvas_->line_to(c.x, c.y + r);
  strokeCurrent(stroke(ink_.withAlpha(0.32), 1.1));
  canvas_->restore();
  canvas_->begin_new_path();
  canvas_->arc(c.x, c.y, r, 0, 2 * std::numbers::pi);
  canvas_->close_path();
  strokeCurrent(line());
}

BoardRect SceneBoard::phone(const BoardRect& rect, const std::function<void(const BoardRect&)>& screen) {
  const double w = rect.width();
  shadow(rect);
  box(rect, 0.2 * w);
  // Margins follow the width alone: a phone 40 wide has 4.4 at the sides and 8 above and below.
  const BoardRect display{rect.left + 0.11 * w, rect.top + 0.2 * w, rect.right - 0.11 * w, rect.bottom - 0.2 * w};
  canvas_->begin_new_path();
  roundedRect(display, 0.08 * w);
  fillCurrent(wash());
  const double cx = rect.centre().x;
  strokeLine({cx - 0.1 * w, rect.top + 0.1 * w}, {cx + 0.1 * w, rect.top + 0.1 * w}, line());
  if (screen) screen(display);
  return display;
}

void SceneBoard::appGrid(const BoardRect& screen, int lit, bool hole) {
  const double w = screen.width();
  const double b = 0.3 * w;
  // Two tiles and three gaps fill the width: at w = 30, b is 9 and g is 4, so the columns start at
  // 4 and 17. The screen's height isn't consulted, so three rows must fit.
  const double g = (w - 2 * b) / 3;
  for (int i = 0; i < 6; ++i) {
    const double left = screen.left + g + (i % 2) * (b + g);
    const double top = screen.top + 1.4 * g + (i / 2) * (b + g);
    const BoardRect tile{left, top, left + b, top + b};
    if (i == lit && hole) {
      dashed([&](const auto&) { roundedRect(tile, 0.28 * b); }, stroke(tint_, 1.2), 1.8, 1.6);
      continue;
    }
    canvas_->begin_new_path();
    roundedRect(tile, 0.28 * b);
    fillCurrent(i == lit ? tint_ : paper_.withAlpha(0.90));
  }
}

void SceneBoard::shieldPath(const BoardRect& r) {
  const double h = r.height();
  const double cx = r.centre().x;
  canvas_->move_to(cx, r.top);
  canvas_->line_to(r.right, r.top + 0.18 * h);
  canvas_->line_to(r.right, r.top + 0.48 * h);
  quadTo({r.right, r.bottom - 0.12 * h}, {cx, r.bottom});
  quadTo({r.left, r.bottom - 0.12 * h}, {r.left, r.top + 0.48 * h});
  canvas_->line_to(r.left, r.top + 0.18 * h);
  canvas_->close_path();
}

void SceneBoard::laptop() {
  // This rectangle is wider and lower than the lid, so the shadow is centred at 66.6, just below
  // the base's edge at 65.
  shadow({34, 22, 110, 64});
  const BoardRect lid{40, 22, 104, 60};
  box(lid, 4);
  canvas_->begin_new_path();
  roundedRect(lid.inset(3.2), 2);
  fillCurrent(wash());
  fillAndOutline(
      [](const auto& canvas) {
        canvas->move_to(37, 60);
        canvas->line_to(107, 60);
        canvas->line_to(112, 65);
        canvas->line_to(32, 65);
        canvas->close_path();
      },
      paper_);
}

void SceneBoard::calendar() {
  const BoardRect page{56, 20, 100, 70};
  constexpr double kRadius = 4.4;
  shadow(page);
  canvas_->begin_new_path();
  roundedRect(page, kRadius);
  setSource(canvas_, paper_);
  canvas_->fill_preserve();
  canvas_->save();
  // The header band is a plain rectangle; the clip gives it the page's rounded top corners. The
  // outline comes after restore() so it isn't cut.
  canvas_->clip();
  canvas_->rectangle(56, 20, 44, 13);
  fillCurrent(tint_);
  canvas_->restore();
  canvas_->begin_new_path();
  roundedRect(page, kRadius);
  strokeCurrent(line());
  for (double x : {56 + 0.3 * 44, 56 + 0.7 * 44}) strokeLine({x, 16.5}, {x, 23.5}, line());
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      // 8.8 is a fifth of the page's 44, which leaves equal margins beside the four columns. The
      // marked day lands at (91.2, 51.5).
      const BoardPoint at{56 + (col + 1) * 8.8, 34 + (row + 1) * 8.75};
      if (row == 1 && col == 3) dot(at, 3.696, tint_);
      else dot(at, 1.5, ink_.withAlpha(0.35));
    }
  }
}

void SceneBoard::tap() {
  const BoardPoint c{86, 52};
  canvas_->begin_new_path();
  canvas_->arc(c.x, c.y, 9.5, 0, 2 * std::numbers::pi);
  strokeCurrent(stroke(tint_.withAlpha(0.30), 1.4));
  canvas_->begin_new_path();
  canvas_->arc(c.x, c.y, 6, 0, 2 * std::numbers::pi);
  strokeCurrent(stroke(tint_.withAlpha(0.60), 1.4));
  dot(c, 3.2, tint_);
}

void SceneBoard::pin() {
  fillAndOutline(
      [](const auto& canvas) {
        canvas->move_to(102, 38);
        // The curve must end at (94.8, 25.2), where the arc of radius 7.2 around (102, 25.2)
        // begins, or a line would join them.
        canvas->curve_to(99.48, 32.4, 94.8, 30.24, 94.8, 25.2);
        canvas->arc(102, 25.2, 7.2, std::numbers::pi, 2 * std::numbers::pi);  // clockwise over the top
        canvas->curve_to(109.2, 30.24, 104.52, 32.4, 102, 38);
        canvas->close_path();
      },
      tint_);
  dot({102, 25.2}, 2.88, paper_);
}

}  // namespace zelvo::ui
