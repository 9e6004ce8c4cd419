/*
 * Paints a rounded warning-coloured box with a thin border, then lets the base class draw the
 * label over it; the label's margins set the space between text and edge.
 */
#include "ui/screens/shell/out_of_stock_badge.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"

namespace zelvo::ui {

using theme::AppColors;

OutOfStockBadge::OutOfStockBadge() {
  set_visible_window(false);
  set_app_paintable(true);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  label_.set_margin_start(8);
  label_.set_margin_end(8);
  label_.set_margin_top(5);
  label_.set_margin_bottom(5);
  applyTextStyle(label_, theme::AppText::eyebrow().withSize(9).withColor(AppColors::warning()));
  add(label_);
  show_all();
}

bool OutOfStockBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The half-pixel inset centres the 1-pixel border on whole pixels: at width 80 the path runs
  // from 0.5 to 79.5 and the stroke covers 0 to 80.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 7);
  setSourceColor(cr, AppColors::warningSoft());
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::warning().withAlpha(0.35));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
