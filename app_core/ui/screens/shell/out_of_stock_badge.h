#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

namespace zelvo::ui {

// The small warning badge of a plan that cannot be bought now.
class OutOfStockBadge : public Gtk::EventBox {
 public:
  OutOfStockBadge();
  const Gtk::Label& label() const { return label_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Label label_{"Out of stock"};
};

}  // namespace zelvo::ui
