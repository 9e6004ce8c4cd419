#pragma once

#include <cairomm/context.h>
#include <gdkmm/rectangle.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/layout/hover_ring_layout.h"
#include "core/theme/icons/icon_spec.h"
#include "core/util/hover_delay.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/overlay_host.h"

namespace zelvo::ui {

// One button of a hover ring. Without `onPressed` the button shows disabled.
struct RingAction {
  std::string label;  // tooltip and accessible name
  const IconSpec* icon = nullptr;
  // Gets the pressed button's rectangle in root-window coordinates, so that a menu can open at it.
  std::function<void(const Gdk::Rectangle&)> onPressed;
};

// Marks the part of a tile (its picture) that the ring rises from. Outside a HoverRing it is a plain container.
class HoverRingAnchor : public Gtk::EventBox {
 public:
  HoverRingAnchor();
};

// The quick-action ring of a tile (its child): resting the pointer on the tile raises a copy of the anchor's
// picture and fans a column of round buttons out beside it, drawn in the window's overlay host. Only one ring is
// open in the process. A pointer aid only: no key opens it.
class HoverRing : public Gtk::EventBox {
 public:
  using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height)>;
  struct Options {
    // Asked when the ring is about to open and at every layout, so the buttons follow the tile's subject.
    std::function<std::vector<RingAction>()> actions;
    // Paints the raised picture in the anchor's size (the ring scales it).
    Painter lifted;
    // The line under the raised picture, as wide as the anchor; optional.
    std::function<std::unique_ptr<Gtk::Widget>()> caption;
  };

  explicit HoverRing(Options options);
  ~HoverRing() override;

  // Closes the open ring at once, if there is one (before a menu opens).
  static void closeOpen();
  static std::vector<layout::RingPoint> spots(layout::RingSize lifted, int count) {
    return layout::hoverRingSpots(lifted, count);
  }

  // Open, or opening.
  bool isOpen() const { return open_; }
  // In the overlay layer: open, or still animating closed.
  bool isShown() const { return static_cast<bool>(entry_); }
  double pop() const { return pop_->value(); }
  double fan() const { return fan_->value(); }
  // The buttons while shown, first to last.
  std::vector<Gtk::Widget*> buttons() const;

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_unmap() override;

 private:
  class Stage;
  friend class Stage;

  void pointerChanged();
  void open();
  void closeAnimated();
  void closeAtOnce();
  void leaveLayer();
  void pressButton(int index);
  void pressedInRing(double x, double y);
  void watchSurroundings();
  Gtk::Widget& anchor();

  Options options_;
  bool open_ = false;
  bool overTile_ = false;
  bool overRing_ = false;
  bool suppressed_ = false;
  HoverDelay delay_;
  std::unique_ptr<animation::AnimationController> pop_;
  std::unique_ptr<animation::AnimationController> fan_;
  std::unique_ptr<Stage> stage_;
  std::unique_ptr<OverlayHost::Entry> entry_;
  std::unique_ptr<Stage> retired_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  std::vector<ScopedConnection> surroundings_;
  std::vector<ScopedConnection> animations_;
  ScopedConnection reap_;
  ScopedConnection resize_;
  int layerWidth_ = -1;
  int layerHeight_ = -1;
};

}  // namespace zelvo::ui
