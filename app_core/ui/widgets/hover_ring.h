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
  struct Placement {
    Gdk::Rectangle tile;
    Gdk::Rectangle anchor;
  };
  struct Options {
    // Asked when the ring is about to open and at every layout, so the buttons follow the tile's subject.
    std::function<std::vector<RingAction>()> actions;
    // Paints the raised picture in the anchor's size (the ring scales it).
    Painter lifted;
    // The line under the raised picture, as wide as the anchor; optional.
    std::function<std::unique_ptr<Gtk::Widget>()> caption;
    // For a tile drawn on a canvas: where the tile and its picture lie, in the ring widget's own coordinates (none
    // when there is no tile to rise from). The canvas then says where the pointer rests (`restOn`) and tells of
    // presses on the tile (`tilePressed`); the ring widget itself only marks the canvas's origin.
    std::function<std::optional<Placement>()> placement;
  };

  explicit HoverRing(Options options);
  ~HoverRing() override;

  // Closes the open ring at once, if there is one (before a menu opens).
  static void closeOpen();
  static std::vector<layout::RingPoint> spots(layout::RingSize lifted, int count) {
    return layout::hoverRingSpots(lifted, count);
  }

  // A placed ring: the pointer came to rest on the tile, or left it.
  void restOn(bool overTile);
  // A placed ring: a press on the tile closes the ring until the pointer has left.
  void tilePressed();
  // Closes this ring at once (its tile moved or changed).
  void close() { closeAtOnce(); }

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
  // The tile's and the anchor's rectangles in the overlay host's coordinates.
  std::optional<Placement> placeIn(OverlayHost& host);
  // The tile's rectangle in root-window coordinates.
  Gdk::Rectangle tileOnScreen();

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
