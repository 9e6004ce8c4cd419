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
    if (tickId_ || !widget_) return;
    tickId_ = gtk_widget_add_tick_callback(widget_, &FrameClockTicker::tick, this, nullptr);
  }

  void stop() override {
    if (tickId_ && widget_) gtk_widget_remove_tick_callback(widget_, tickId_);
    tickId_ = 0;
  }

 private:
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

std::unique_ptr<animation::AnimationController> makeUnboundedAnimation(Gtk::Widget& widget) {
  return makeAnimation(widget, animation::AnimationController::unboundedOptions());
}

}  // namespace zelvo::ui
