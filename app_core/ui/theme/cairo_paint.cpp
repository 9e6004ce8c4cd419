/*
 * Sets a Cairo context's source or adds to its path, leaving the fill or stroke to the caller.
 */
#include "ui/theme/cairo_paint.h"

#include <algorithm>
#include <numbers>

namespace zelvo::ui {

void setSourceColor(cairo_t* cr, theme::Color color) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

void setSourceGradient(cairo_t* cr, const theme::VerticalGradient& gradient, double y, double height) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + height);
  const auto stop = [pattern](double offset, theme::Color c) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
  };
  stop(0, gradient.top);
  stop(1, gradient.bottom);
  // The context takes its own reference, so the local one can be dropped.
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // At most half the shorter side: 40 x 10 with radius 20 gets 5, so its ends become half circles.
  radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
  constexpr double quarter = std::numbers::pi / 2;
  // Keeps the first arc from being joined by a line to an earlier point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -quarter, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, quarter);
  cairo_arc(cr, x + radius, y + height - radius, radius, quarter, 2 * quarter);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

}  // namespace zelvo::ui
