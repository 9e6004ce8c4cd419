#pragma once

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/models/preferences.h"
#include "core/models/region.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

// What the orb and the edge tab show of the link.
struct LinkLook {
  bool opening = false;
  models::ConnectionQuality grade = models::ConnectionQuality::good;
  int latencyMs = 0;
  bool operator==(const LinkLook&) const = default;
};

// A handle that opens the control tray on a tap and is dragged about; a drag never counts as a tap.
class TrayHandle : public PressScale {
 public:
  struct Moves {
    std::function<void()> onTap;
    std::function<void(double dx, double dy)> onDrag;  // since the previous move
    std::function<void()> onDragEnd;                     // also when the drag is cancelled
  };
  TrayHandle(Moves moves, PaintedBox::Measure measure, PaintedBox::Painter painter);

  void setLink(const LinkLook& link);
  const LinkLook& link() const { return link_; }
  void repaint() { face_.queue_draw(); }
  bool dragging() const { return dragging_; }

 protected:
  LinkLook link_;

 private:
  Moves moves_;
  PaintedBox face_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  double startX_ = 0;
  double startY_ = 0;
  double lastX_ = 0;
  double lastY_ = 0;
  bool dragging_ = false;
  bool dragged_ = false;
};

// The floating orb: a ring in the link grade's colour around a dark disc with the brand mark.
class ControlOrb : public TrayHandle {
 public:
  static constexpr int kSize = 64;  // the 52 ring with room for its glow
  explicit ControlOrb(Moves moves);
};

// The tab stuck to a screen edge, stretched while it is pulled inward.
class EdgeTab : public TrayHandle {
 public:
  static constexpr int kWidth = 84;  // room for the widest stretch (3 x 26) and the glow
  static constexpr int kHeight = 76;
  explicit EdgeTab(Moves moves);

  void setSide(models::ControlSide side);
  void setStretch(double stretch);
  models::ControlSide side() const { return side_; }

 private:
  models::ControlSide side_ = models::ControlSide::right;
  double stretch_ = 0;
};

// Back, Home and Recents under the picture; each press sends its key to the phone.
class NavKeys : public Gtk::Box {
 public:
  explicit NavKeys(std::function<void(const std::string& key)> send);

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> keys_;
};

// The link grade's pill: a dot in the grade's colour (pulsing while reconnecting), the grade's label and the
// latency.
class ConnectionIndicator : public PaintedBox {
 public:
  ConnectionIndicator(models::ConnectionQuality grade, int latencyMs);
  ~ConnectionIndicator() override;
  void set(models::ConnectionQuality grade, int latencyMs);
  bool pulsing() const { return pulse_ != nullptr; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);
  void measure(int& width, int& height);

  models::ConnectionQuality grade_;
  int latencyMs_;
  std::unique_ptr<animation::AnimationController> pulse_;
  ScopedConnection pulseWatch_;
};

}  // namespace zelvo::ui
