/*
 * Lays out, measures and shows single lines of text straight on a Cairo context through Pango. A
 * caller makes a line with drawnLine, may measure it with sizeOf, and then shows it at a point or
 * centred in a width.
 */
#include "ui/widgets/device_artwork/artwork_text.h"

#include <pango/pangocairo.h>

#include "ui/theme/pango_text.h"

namespace zelvo::ui {

PangoLayoutPtr drawnLine(cairo_t* cr, const std::string& text, const theme::TextStyle& style) {
  PangoLayoutPtr layout(pango_cairo_create_layout(cr));
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  // Keeps a line break inside the text from starting a second paragraph.
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_font_description(layout.get(), fontDescription(style, 1).get());
  pango_layout_set_attributes(layout.get(), textAttributes(style, 1).get());
  return layout;
}

TextSize sizeOf(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // Pango counts in 1024ths of a unit: a logical width of 2560 is 2.5.
  return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void showLine(cairo_t* cr, PangoLayout* layout, double x, double y) {
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

void showLineCentred(cairo_t* cr, PangoLayout* layout, double x, double width, double y) {
  showLine(cr, layout, x + (width - sizeOf(layout).width) / 2, y);
}

}  // namespace zelvo::ui
