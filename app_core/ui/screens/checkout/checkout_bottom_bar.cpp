#include "ui/screens/checkout/checkout_bottom_bar.h"

#include "core/theme/app_colors.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

using theme::AppColors;

CheckoutBottomBar::CheckoutBottomBar(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("checkout-bottom-bar");
  child.set_margin_top(12);
  child.set_margin_bottom(12);
  column_.add(child);
  column_.set_margin_start(20);
  column_.set_margin_end(20);
  pack_start(column_, false, false);
  column_.show();
}

CheckoutBottomBar::~CheckoutBottomBar() {
  if (column_.get_child()) column_.remove();
}

bool CheckoutBottomBar::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  setSourceColor(cr, AppColors::bg());
  cairo_paint(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, 0, 0, get_allocated_width(), 1);
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
