#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>

#include "core/animation/animation_controller.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/device_artwork/drawn_phone.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// One slide of the welcome carousel: its drawing over its title and sentence. The drawing loops only while the
// slide is on show, and stops where it is when it leaves.
class WelcomeSlide : public Gtk::Box {
 public:
  explicit WelcomeSlide(int index);
  ~WelcomeSlide() override;

  void setActive(bool active);
  bool active() const { return active_; }
  // Where the loop stands, 0 … 1.
  double loopValue() const;
  Gtk::Label& title() { return title_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);
  void paintFloatingPhone(cairo_t* cr, double t);
  void paintNeverSleeps(cairo_t* cr, double t);
  void paintPayForDays(cairo_t* cr, double t);
  void paintActivityRow(cairo_t* cr, double x, double y, double width, const IconSpec& icon, const char* label,
                        double progress);

  int index_;
  bool active_ = false;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  PaintedBox drawing_;
  Gtk::Label title_;
  Gtk::Label body_;
  DrawnPhone phone_;
  std::unique_ptr<animation::AnimationController> loop_;
  ScopedConnection ticking_;
  int drawingHeight_ = 140;
};

// The cloud behind the first slide's phone, in a w × h box: the union of a rounded bar and three circles, filled
// with `color` fading to a quarter of its opacity downwards and outlined in it.
void paintWelcomeCloud(cairo_t* cr, double width, double height, double progress, theme::Color color);

}  // namespace zelvo::ui
