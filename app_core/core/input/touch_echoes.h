#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/animation/ticker.h"
#include "core/input/touch_forwarding.h"
#include "core/util/clock.h"

namespace zelvo::input {

// One mark of the local touch echo. `at` is when the mark started, on the echo's own clock.
struct TouchEcho {
  static constexpr std::chrono::milliseconds kLife{420};

  SurfacePoint position;
  std::chrono::microseconds at{0};
  bool down = false;

  // How far the mark has faded, 0..1.
  double age(std::chrono::microseconds now) const;
};

// The recent samples of a one-finger gesture; while it is active the echo keeps ticking.
class MotionPredictor {
 public:
  using Sample = std::pair<std::chrono::microseconds, SurfacePoint>;

  void down(std::chrono::microseconds time, SurfacePoint position);
  void move(std::chrono::microseconds time, SurfacePoint position);
  void up(std::chrono::microseconds time, SurfacePoint position);
  void reset();

  bool active() const { return active_; }
  const std::vector<Sample>& samples() const { return samples_; }

 private:
  void trim(std::chrono::microseconds newest);

  std::vector<Sample> samples_;
  bool active_ = false;
};

// What the painter draws for one mark: a widening, fading ring and a dot under the finger.
struct EchoShape {
  SurfacePoint center;
  double ringRadius = 0;
  double ringOpacity = 0;  // 0: no ring
  double dotOpacity = 0;   // 0: no dot
  bool operator==(const EchoShape&) const = default;
};
inline constexpr double kEchoRingWidth = 1.5;
inline constexpr double kEchoDotRadius = 6;
std::vector<EchoShape> echoShapes(const std::vector<TouchEcho>& marks, std::chrono::microseconds now);

// The short rings that show where the user touched before the phone's picture answers. It ticks on the frame
// clock only while a mark lives or a one-finger gesture goes on; `changed` asks for a repaint.
class TouchEchoes {
 public:
  TouchEchoes(std::unique_ptr<animation::Ticker> ticker, Clock& clock, std::function<void()> changed);
  ~TouchEchoes();
  TouchEchoes(const TouchEchoes&) = delete;
  TouchEchoes& operator=(const TouchEchoes&) = delete;

  void mark(int pointer, SurfacePoint position, bool down, bool up);

  std::vector<TouchEcho> marks() const;
  // The echo clock's time of the last change or frame.
  std::chrono::microseconds echoTime() const { return echoTime_; }
  bool isTicking() const { return ticking_; }
  const MotionPredictor& predictor() const { return predictor_; }

 private:
  std::chrono::microseconds echoNow() const;
  void poke();
  void onFrame();

  std::unique_ptr<animation::Ticker> ticker_;
  Clock& clock_;
  std::function<void()> changed_;
  MonotonicTime started_;
  std::map<int, TouchEcho> echoes_;
  MotionPredictor predictor_;
  std::chrono::microseconds echoTime_{0};
  bool ticking_ = false;
};

}  // namespace zelvo::input
