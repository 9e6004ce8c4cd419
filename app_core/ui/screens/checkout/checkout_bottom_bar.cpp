/*
 * Seats a borrowed child in a centred column of limited width and paints the bar's ground behind
 * it on each draw.
 */
#include "ui/screens/checkout/checkout_bottom_bar.h"

#include "core/theme/app_colors.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"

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

// The caller owns the child, so it is taken out before column_ is destroyed; the check allows for
// one already removed.
CheckoutBottomBar::~CheckoutBottomBar() {
  if (column_.get_child()) column_.remove();
}

bool CheckoutBottomBar::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintBarGround(canvas->cobj(), get_allocated_width(), AppColors::bg());
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
