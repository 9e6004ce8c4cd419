#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <string>

#include "core/theme/text_style.h"

namespace zelvo::ui {

struct PangoLayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using PangoLayoutPtr = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;

// One line of text in `style` on `cr` itself, so drawings paint on any surface without a widget. The desktop's text
// scale is not applied: texts on drawn phones keep their size.
PangoLayoutPtr drawnLine(cairo_t* cr, const std::string& text, const theme::TextStyle& style);

struct TextSize {
  double width = 0;
  double height = 0;
};
TextSize sizeOf(PangoLayout* layout);

// Draws the line with its logical box's top-left corner at (x, y).
void showLine(cairo_t* cr, PangoLayout* layout, double x, double y);
// Draws the line centred across `width` (starting at x) with its top at y.
void showLineCentred(cairo_t* cr, PangoLayout* layout, double x, double width, double y);

}  // namespace zelvo::ui
