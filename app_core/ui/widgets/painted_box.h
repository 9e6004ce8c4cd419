#pragma once

#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include <functional>

namespace zelvo::ui {

// A window-less content widget that paints itself with a function; the kit's controls put one on a PressScale.
// `overhang` lets shadows paint that far outside the allocation.
class PaintedBox : public Gtk::Widget {
 public:
  using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height)>;
  using Measure = std::function<void(int& width, int& height)>;

  PaintedBox(Measure measure, Painter painter, int overhang = 0);
  ~PaintedBox() override;

  void setPainter(Painter painter);
  void setMeasure(Measure measure);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  Measure measure_;
  Painter painter_;
  int overhang_;
};

}  // namespace zelvo::ui
