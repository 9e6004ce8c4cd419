#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

typedef struct _GdkFrameClock GdkFrameClock;

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// The one switch for route transitions: with motion off (the platform asks to reduce motion) every transition
// jumps to its end at once.
bool motionEnabled();
void setMotionEnabled(bool enabled);

// The progress of one route's transition (0 hidden, 1 shown), drawn as the widget's opacity through an ease-out
// cubic curve in both directions, and run on the widget's frame clock.
class Fade {
 public:
  explicit Fade(Gtk::Widget& target, double progress = 0.0);
  ~Fade();
  Fade(const Fade&) = delete;
  Fade& operator=(const Fade&) = delete;

  double progress() const { return progress_; }
  bool running() const { return tickId_ != 0; }

  // Runs from the current progress to `to` over the matching share of `duration`, then calls `done` (at once
  // when motion is off, the duration is zero or the widget is not drawn). A new run replaces the old one; the
  // replaced run's `done` is dropped.
  void run(double to, std::chrono::milliseconds duration, std::function<void()> done);

 private:
  void stop();
  void apply(double progress);
  bool tick(GdkFrameClock* clock);

  Gtk::Widget& target_;
  double progress_;
  double from_ = 0, to_ = 0;
  std::int64_t startUs_ = -1;
  std::int64_t durationUs_ = 0;
  bool ticked_ = false;
  unsigned tickId_ = 0;
  std::function<void()> done_;
};

}  // namespace zelvo::ui
