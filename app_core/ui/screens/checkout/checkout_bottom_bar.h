#pragma once

#include <gtkmm/box.h>

#include "ui/runtime/content_column.h"

namespace zelvo::ui {

// The bar at the foot of a narrow paying page: the page colour with a divider on top, its child (not owned) at most
// 520 wide and centred, inset by 12 above and below.
class CheckoutBottomBar : public Gtk::Box {
 public:
  static constexpr int kMaxWidth = 520;

  explicit CheckoutBottomBar(Gtk::Widget& child);
  ~CheckoutBottomBar() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  ContentColumn column_{kMaxWidth};
};

}  // namespace zelvo::ui
