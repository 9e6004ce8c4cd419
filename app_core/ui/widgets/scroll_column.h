#pragma once

#include <gtkmm/layout.h>

namespace zelvo::ui {

// Content that scrolls up and down in a ScrolledWindow at the window's width. Unlike the viewport a scrolled window
// puts around other content, it keeps no cache of the content's pixels, so what changes inside may be painted
// straight into the window (see InPlacePaint) without the cache showing an old picture later.
class ScrollColumn : public Gtk::Layout {
 public:
  explicit ScrollColumn(Gtk::Widget& content);
  ~ScrollColumn() override;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Gtk::Widget& content_;
};

}  // namespace zelvo::ui
