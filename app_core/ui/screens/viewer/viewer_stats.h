#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/models/region.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/stream_stats.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// The tray's latency pill: four signal bars, the latency (or "Reconnecting"), and under it the slow-link line.
// One accessibility element.
class PingLine : public PaintedBox {
 public:
  PingLine();
  void set(int ms, models::ConnectionQuality grade, const std::optional<std::string>& path, bool slow);
  const viewer::PingLook& look() const { return look_; }

 private:
  void measure(int& width, int& height);
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  viewer::PingLook look_;
  models::ConnectionQuality grade_ = models::ConnectionQuality::excellent;
};

// The statistics lines at the top left over the picture: a translucent dark box in the link grade's colour, in
// the monospaced face; touches go through it.
class StatsOverlay : public Gtk::EventBox {
 public:
  StatsOverlay();
  void set(const std::vector<std::string>& lines, models::ConnectionQuality grade);
  std::string text() const { return text_.get_text(); }

 private:
  Gtk::Label text_;
};

// "Your internet is slow" near the top of the picture: fades in and out over 200 ms, and a swipe puts it away.
class SlowLinkNote : public Gtk::EventBox {
 public:
  explicit SlowLinkNote(std::function<void()> onSwiped);
  ~SlowLinkNote() override;
  // `identity` tells one note from the next; a note swiped away goes at once.
  void set(bool on, int identity);
  bool shownNow() const { return on_; }
  double opacityNow() const;

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  std::function<void()> onSwiped_;
  PaintedBox chip_;
  std::unique_ptr<animation::AnimationController> fade_;
  ScopedConnection fadeWatch_;
  bool on_ = false;
  int identity_ = 0;
  std::optional<double> pressX_;
  std::optional<double> pressY_;
};

}  // namespace zelvo::ui
