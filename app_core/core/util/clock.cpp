#include "core/util/clock.h"

#include <glib.h>

#include "core/util/local_time.h"

namespace zelvo {
namespace {

class SourceTimer final : public Timer::Impl {
 public:
  SourceTimer(std::chrono::microseconds delay, std::function<void()> fire) : fire_(std::move(fire)) {
    // GLib timeouts count whole milliseconds; round up so that no timer fires early.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::microseconds::zero()));
    source_ = g_timeout_source_new(static_cast<guint>(ms.count()));
    g_source_set_callback(source_, &SourceTimer::dispatch, this, nullptr);
    g_source_attach(source_, g_main_context_default());
  }
  ~SourceTimer() override {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  SourceTimer(const SourceTimer&) = delete;
  SourceTimer& operator=(const SourceTimer&) = delete;

  bool pending() const override { return !fired_; }

 private:
  static gboolean dispatch(gpointer data) {
    auto* self = static_cast<SourceTimer*>(data);
    self->fired_ = true;
    // The callback may drop the Timer, and this object with it: touch nothing after it.
    auto fire = std::move(self->fire_);
    fire();
    return G_SOURCE_REMOVE;
  }

  std::function<void()> fire_;
  GSource* source_ = nullptr;
  bool fired_ = false;
};

SystemClock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace

Instant SystemClock::now() const { return Instant(std::chrono::microseconds(g_get_real_time())); }

int SystemClock::utcOffsetMinutes(Instant at) const {
  // Asked afresh each time: g_time_zone_new_local follows a changed TZ.
  return static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(TimeZone::local().offsetAt(at)).count());
}

MonotonicTime SystemClock::monotonicNow() const {
  return MonotonicTime(std::chrono::microseconds(g_get_monotonic_time()));
}

Timer SystemClock::startTimer(std::chrono::microseconds delay, std::function<void()> fire) {
  return Timer(std::make_unique<SourceTimer>(delay, std::move(fire)));
}

Clock& appClock() { return systemClock(); }

}  // namespace zelvo
