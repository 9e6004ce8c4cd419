#pragma once

#include <cairo.h>

#include "core/theme/color.h"

namespace zelvo::ui {

// Colours and shapes for Cairo painters; colours come from the palette, never from literals in widgets.
void setSourceColor(cairo_t* cr, theme::Color color);
// A vertical gradient from the top to the bottom of the box at (x, y) of the given height.
void setSourceGradient(cairo_t* cr, const theme::VerticalGradient& gradient, double y, double height);
void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius);

}  // namespace zelvo::ui
