/*
 * Text and paint helpers over Pango and cairo that keep no state of their own. A caller builds a
 * layout with lineLayout, measures it with layoutWidth and layoutHeight, then draws it with
 * showLayout, or with showLayoutFitted where it must squeeze into a width. The layout and icon
 * painters save and restore the context, so their moves and scales do not leak.
 */
#include "ui/widgets/kit_paint.h"

#include <cairomm/context.h>
#include <gtkmm/widget.h>
#include <pango/pangocairo.h>

#include "core/theme/app_colors.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/icon_painter.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

Glib::RefPtr<Pango::Layout> lineLayout(Gtk::Widget& widget, const std::string& text, const theme::TextStyle& style,
                                       std::optional<int> maxWidth) {
  auto layout = styledLayout(widget, text, style);
  // Keeps line breaks inside the text from starting a second line.
  layout->set_single_paragraph_mode(true);
  if (maxWidth) {
    // Pango takes a negative width as no limit, so the clamp to 0 keeps a negative `maxWidth` a
    // limit.
    layout->set_width(std::max(0, *maxWidth) * PANGO_SCALE);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  return layout;
}

int layoutWidth(const Glib::RefPtr<Pango::Layout>& layout) {
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  return width;
}

int layoutHeight(const Glib::RefPtr<Pango::Layout>& layout) {
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  return height;
}

void showLayout(cairo_t* cr, const Glib::RefPtr<Pango::Layout>& layout, double x, double y) {
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout->gobj());
  cairo_restore(cr);
}

void paintBarGround(cairo_t* cr, double width, theme::Color ground) {
  setSourceColor(cr, ground);
  // Fills the whole current clip, not just `width`; only the divider is bounded by it.
  cairo_paint(cr);
  setSourceColor(cr, theme::AppColors::divider());
  cairo_rectangle(cr, 0, 0, width, 1);
  cairo_fill(cr);
}

theme::Color mixColor(theme::Color a, theme::Color b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
          a.alpha + (b.alpha - a.alpha) * t};
}

void showLayoutFitted(cairo_t* cr, const Glib::RefPtr<Pango::Layout>& layout, double width, double y) {
  const double natural = layoutWidth(layout);
  const double scale = natural > width && natural > 0 ? width / natural : 1.0;
  cairo_save(cr);
  // With width 80 and a layout 100 by 20, the scale is 0.8, x is 0 and the text moves down 2,
  // staying on its unscaled vertical middle.
  cairo_translate(cr, (width - natural * scale) / 2, y + layoutHeight(layout) * (1 - scale) / 2);
  cairo_scale(cr, scale, scale);
  showLayout(cr, layout, 0, 0);
  cairo_restore(cr);
}

void paintIconAt(const Cairo::RefPtr<Cairo::Context>& canvas, const IconSpec& spec, theme::Color color, double x, double y, double size,
                 std::optional<double> strokeWidth, std::optional<theme::Color> knockout) {
  canvas->save();
  canvas->translate(x, y);
  paintIconSpec(canvas, spec, color, knockout, size, strokeWidth.value_or(spec.strokeWidth));
  canvas->restore();
}

}  // namespace zelvo::ui
