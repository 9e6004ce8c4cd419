#include "ui/runtime/animation.h"

#include <gtkmm/widget.h>

#include "ui/runtime/frame_pacing.h"
#include "ui/runtime/motion.h"

namespace zelvo::ui {

namespace {

// A ticker that runs only while its widget is mapped. A hidden widget (a page under another, a folded group) asks
// for no frames: a frame clock kept running paints the window on its own beat, and what else changes then waits for
// that beat. The values catch up when shown. Stops for good when the widget is destroyed.
class MappedTicker : public animation::Ticker {
 public:
  explicit MappedTicker(Gtk::Widget& widget) : widget_(widget.gobj()) {
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }

  ~MappedTicker() override {
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }

  MappedTicker(const MappedTicker&) = delete;
  MappedTicker& operator=(const MappedTicker&) = delete;

  void start(FrameCallback onFrame) override {
    onFrame_ = std::move(onFrame);
    if (!widget_ || mapWatch_) return;
    mapWatch_ = g_signal_connect_swapped(widget_, "map", G_CALLBACK(&MappedTicker::mapped), this);
    unmapWatch_ = g_signal_connect_swapped(widget_, "unmap", G_CALLBACK(&MappedTicker::unmapped), this);
    if (gtk_widget_get_mapped(widget_)) follow();
  }

  void stop() override {
    letGo();
    if (widget_ && mapWatch_) {
      g_signal_handler_disconnect(widget_, mapWatch_);
      g_signal_handler_disconnect(widget_, unmapWatch_);
    }
    mapWatch_ = unmapWatch_ = 0;
  }

 protected:
  // Starts and ends the frames while the widget is shown.
  virtual void follow() = 0;
  virtual void letGo() = 0;

  void frame(GdkFrameClock* clock) {
    // The callback may stop the ticker (a finished run); copy it so it outlives that.
    const FrameCallback callback = onFrame_;
    if (callback) callback(std::chrono::microseconds(gdk_frame_clock_get_frame_time(clock)));
  }

  GtkWidget* widget_;

 private:
  static void mapped(MappedTicker* self) { self->follow(); }
  static void unmapped(MappedTicker* self) { self->letGo(); }

  gulong mapWatch_ = 0;
  gulong unmapWatch_ = 0;
  FrameCallback onFrame_;
};

class FrameClockTicker final : public MappedTicker {
 public:
  using MappedTicker::MappedTicker;
  ~FrameClockTicker() override { stop(); }

 private:
  void follow() override {
    if (tickId_ || !widget_) return;
    tickId_ = gtk_widget_add_tick_callback(widget_, &FrameClockTicker::tick, this, nullptr);
  }

  void letGo() override {
    if (tickId_ && widget_) gtk_widget_remove_tick_callback(widget_, tickId_);
    tickId_ = 0;
  }

  static gboolean tick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
    if (displayKeepsUp(clock)) static_cast<FrameClockTicker*>(self)->frame(clock);
    return G_SOURCE_CONTINUE;
  }

  guint tickId_ = 0;
};

// For a mark that repeats without end: it moves on the frames the window paints anyway (a playing video, another
// animation) and asks for a frame of its own only when none came for `gap`. A frame clock kept running by the mark
// would paint the window on its own beat, and a picture arriving between two beats would wait for the next one.
class AmbientTicker final : public MappedTicker {
 public:
  AmbientTicker(Gtk::Widget& widget, std::chrono::milliseconds gap) : MappedTicker(widget), gap_(gap) {}
  ~AmbientTicker() override { stop(); }

 private:
  void follow() override {
    if (clock_ || !widget_) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget_);
    if (!clock) return;
    clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    paintWatch_ = g_signal_connect_swapped(clock_, "before-paint", G_CALLBACK(&AmbientTicker::painting), this);
    lastFrame_ = g_get_monotonic_time();
    gdk_frame_clock_request_phase(clock_, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
    nudge_ = g_timeout_add(static_cast<guint>(gap_.count()), &AmbientTicker::check, this);
  }

  void letGo() override {
    if (nudge_) g_source_remove(nudge_);
    nudge_ = 0;
    if (clock_) {
      g_signal_handler_disconnect(clock_, paintWatch_);
      g_object_unref(clock_);
    }
    clock_ = nullptr;
    paintWatch_ = 0;
  }

  static void painting(AmbientTicker* self, GdkFrameClock* clock) {
    self->lastFrame_ = g_get_monotonic_time();
    self->frame(clock);
  }

  static gboolean check(gpointer data) {
    auto* self = static_cast<AmbientTicker*>(data);
    const auto quiet = std::chrono::microseconds(g_get_monotonic_time() - self->lastFrame_);
    if (self->clock_ && quiet >= self->gap_)
      gdk_frame_clock_request_phase(self->clock_, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
    return G_SOURCE_CONTINUE;
  }

  std::chrono::milliseconds gap_;
  GdkFrameClock* clock_ = nullptr;
  gulong paintWatch_ = 0;
  guint nudge_ = 0;
  gint64 lastFrame_ = 0;
};

TickerSource& tickerOverride() {
  static TickerSource source;
  return source;
}

}  // namespace

std::unique_ptr<animation::Ticker> frameTicker(Gtk::Widget& widget) {
  if (const TickerSource& make = tickerOverride()) return make(widget);
  return std::make_unique<FrameClockTicker>(widget);
}

void overrideFrameTickers(TickerSource make) { tickerOverride() = std::move(make); }

std::unique_ptr<animation::AnimationController> makeAnimation(Gtk::Widget& widget,
                                                              animation::AnimationController::Options options) {
  return std::make_unique<animation::AnimationController>(frameTicker(widget), options, &reducedMotion);
}

std::unique_ptr<animation::AnimationController> makeAmbientAnimation(Gtk::Widget& widget,
                                                                     animation::AnimationController::Options options) {
  // Never slower than 25 frames a second while nothing else paints.
  constexpr std::chrono::milliseconds kGap{40};
  std::unique_ptr<animation::Ticker> ticker;
  if (const TickerSource& make = tickerOverride()) {
    ticker = make(widget);
  } else {
    ticker = std::make_unique<AmbientTicker>(widget, kGap);
  }
  return std::make_unique<animation::AnimationController>(std::move(ticker), options, &reducedMotion);
}

std::unique_ptr<animation::AnimationController> makeUnboundedAnimation(Gtk::Widget& widget) {
  return makeAnimation(widget, animation::AnimationController::unboundedOptions());
}

}  // namespace zelvo::ui
