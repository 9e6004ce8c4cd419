#include "ui/runtime/transition.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>

#include "ui/runtime/frame_pacing.h"

namespace zelvo::ui {
namespace {

// Replaced by the platform's reduce-motion setting once animations follow it.
bool motionOn = true;

double easeOutCubic(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }

}  // namespace

bool motionEnabled() { return motionOn; }
void setMotionEnabled(bool enabled) { motionOn = enabled; }

Fade::Fade(Gtk::Widget& target, double progress) : target_(target), progress_(progress) { apply(progress); }

Fade::~Fade() { stop(); }

void Fade::stop() {
  if (tickId_ != 0) {
    gtk_widget_remove_tick_callback(target_.gobj(), tickId_);
    tickId_ = 0;
  }
}

void Fade::apply(double progress) {
  progress_ = progress;
  target_.set_opacity(easeOutCubic(std::clamp(progress, 0.0, 1.0)));
}

void Fade::run(double to, std::chrono::milliseconds duration, std::function<void()> done) {
  stop();
  done_ = nullptr;
  double share = std::abs(to - progress_);
  auto durationUs = static_cast<std::int64_t>(std::chrono::microseconds(duration).count() * share);
  if (!motionEnabled() || durationUs <= 0 || !target_.get_mapped()) {
    apply(to);
    if (done) done();
    return;
  }
  from_ = progress_;
  to_ = to;
  // Counted from the frame it was asked in, and at least a frame before the first one it draws (see tick).
  GdkFrameClock* frameClock = gtk_widget_get_frame_clock(target_.gobj());
  startUs_ = frameClock ? gdk_frame_clock_get_frame_time(frameClock) : -1;
  ticked_ = false;
  durationUs_ = durationUs;
  done_ = std::move(done);
  tickId_ = gtk_widget_add_tick_callback(
      target_.gobj(),
      [](GtkWidget*, GdkFrameClock* clock, gpointer self) -> gboolean {
        if (!displayKeepsUp(clock)) return G_SOURCE_CONTINUE;
        return static_cast<Fade*>(self)->tick(clock) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      this, nullptr);
}

bool Fade::tick(GdkFrameClock* clock) {
  const std::int64_t frameTimeUs = gdk_frame_clock_get_frame_time(clock);
  if (!ticked_) {
    ticked_ = true;
    // The first frame it draws already shows it a frame under way: asked between two frames, the clock gives the
    // coming frame's own time, and a fade in would spend that frame, the one that first shows its page, at nothing.
    std::int64_t intervalUs = 0;
    gdk_frame_clock_get_refresh_info(clock, frameTimeUs, &intervalUs, nullptr);
    const std::int64_t frameBefore = frameTimeUs - std::max<std::int64_t>(intervalUs, 1);
    startUs_ = startUs_ < 0 ? frameBefore : std::min(startUs_, frameBefore);
  }
  double t = std::clamp(static_cast<double>(frameTimeUs - startUs_) / static_cast<double>(durationUs_), 0.0, 1.0);
  apply(from_ + (to_ - from_) * t);
  if (t < 1.0) return true;
  tickId_ = 0;
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
  return false;
}

}  // namespace zelvo::ui
