#include "ui/runtime/animation.h"

#include <gtkmm/widget.h>

#include "ui/runtime/frame_pacing.h"
#include "ui/runtime/motion.h"

namespace zelvo::ui {

namespace {

class FrameClockTicker final : public animation::Ticker {
 public:
  explicit FrameClockTicker(Gtk::Widget& widget) : widget_(widget.gobj()) {
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }

  ~FrameClockTicker() override {
    stop();
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }

  FrameClockTicker(const FrameClockTicker&) = delete;
  FrameClockTicker& operator=(const FrameClockTicker&) = delete;

  void start(FrameCallback onFrame) override {
    onFrame_ = std::move(onFrame);
    if (!widget_ || mapWatch_) return;
    // A hidden widget (a page under another, a folded group) asks for no frames: a frame clock kept running paints
    // the window on its own beat, and what else changes then waits for that beat. The values catch up when shown.
    mapWatch_ = g_signal_connect_swapped(widget_, "map", G_CALLBACK(&FrameClockTicker::mapped), this);
    unmapWatch_ = g_signal_connect_swapped(widget_, "unmap", G_CALLBACK(&FrameClockTicker::unmapped), this);
    if (gtk_widget_get_mapped(widget_)) addTick();
  }

  void stop() override {
    removeTick();
    if (widget_ && mapWatch_) {
      g_signal_handler_disconnect(widget_, mapWatch_);
      g_signal_handler_disconnect(widget_, unmapWatch_);
    }
    mapWatch_ = unmapWatch_ = 0;
  }

 private:
  static void mapped(FrameClockTicker* self) { self->addTick(); }
  static void unmapped(FrameClockTicker* self) { self->removeTick(); }

  void addTick() {
    if (tickId_ || !widget_) return;
    tickId_ = gtk_widget_add_tick_callback(widget_, &FrameClockTicker::tick, this, nullptr);
  }

  void removeTick() {
    if (tickId_ && widget_) gtk_widget_remove_tick_callback(widget_, tickId_);
    tickId_ = 0;
  }

  static gboolean tick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
    if (!displayKeepsUp(clock)) return G_SOURCE_CONTINUE;
    auto* ticker = static_cast<FrameClockTicker*>(self);
    // The callback may stop the ticker (a finished run); copy it so it outlives that.
    const FrameCallback callback = ticker->onFrame_;
    if (callback) callback(std::chrono::microseconds(gdk_frame_clock_get_frame_time(clock)));
    return G_SOURCE_CONTINUE;
  }

  GtkWidget* widget_;
  guint tickId_ = 0;
  gulong mapWatch_ = 0;
  gulong unmapWatch_ = 0;
  FrameCallback onFrame_;
};

// For a mark that repeats without end: it moves on the frames the window paints anyway (a playing video, another
// animation) and asks for a frame of its own only when none came for `gap`. A frame clock kept running by the mark
// would paint the window on its own beat, and a picture arriving between two beats would wait for the next one.
class AmbientTicker final : public animation::Ticker {
 public:
  AmbientTicker(Gtk::Widget& widget, std::chrono::milliseconds gap) : widget_(widget.gobj()), gap_(gap) {
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }

  ~AmbientTicker() override {
    stop();
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }

  AmbientTicker(const AmbientTicker&) = delete;
  AmbientTicker& operator=(const AmbientTicker&) = delete;

  void start(FrameCallback onFrame) override {
    onFrame_ = std::move(onFrame);
    if (!widget_ || mapWatch_) return;
    mapWatch_ = g_signal_connect_swapped(widget_, "map", G_CALLBACK(&AmbientTicker::mapped), this);
    unmapWatch_ = g_signal_connect_swapped(widget_, "unmap", G_CALLBACK(&AmbientTicker::unmapped), this);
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

 private:
  static void mapped(AmbientTicker* self) { self->follow(); }
  static void unmapped(AmbientTicker* self) { self->letGo(); }

  void follow() {
    if (clock_ || !widget_) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget_);
    if (!clock) return;
    clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    paintWatch_ = g_signal_connect_swapped(clock_, "before-paint", G_CALLBACK(&AmbientTicker::frame), this);
    lastFrame_ = g_get_monotonic_time();
    gdk_frame_clock_request_phase(clock_, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
    nudge_ = g_timeout_add(static_cast<guint>(gap_.count()), &AmbientTicker::check, this);
  }

  void letGo() {
    if (nudge_) g_source_remove(nudge_);
    nudge_ = 0;
    if (clock_) {
      g_signal_handler_disconnect(clock_, paintWatch_);
      g_object_unref(clock_);
    }
    clock_ = nullptr;
    paintWatch_ = 0;
  }

  static void frame(AmbientTicker* self, GdkFrameClock* clock) {
    self->lastFrame_ = g_get_monotonic_time();
    // The callback may stop the ticker; copy it so it outlives that.
    const FrameCallback callback = self->onFrame_;
    if (callback) callback(std::chrono::microseconds(gdk_frame_clock_get_frame_time(clock)));
  }

  static gboolean check(gpointer data) {
    auto* self = static_cast<AmbientTicker*>(data);
    const auto quiet = std::chrono::microseconds(g_get_monotonic_time() - self->lastFrame_);
    if (self->clock_ && quiet >= self->gap_) gdk_frame_clock_request_phase(self->clock_, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
    return G_SOURCE_CONTINUE;
  }

  GtkWidget* widget_;
  std::chrono::milliseconds gap_;
  GdkFrameClock* clock_ = nullptr;
  gulong paintWatch_ = 0;
  gulong mapWatch_ = 0;
  gulong unmapWatch_ = 0;
  guint nudge_ = 0;
  gint64 lastFrame_ = 0;
  FrameCallback onFrame_;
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
