#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/animation/curves.h"
#include "core/animation/spring.h"
#include "core/animation/ticker.h"
#include "core/util/scoped_connection.h"

namespace zelvo::animation {

enum class AnimationStatus {
  dismissed,  // at rest at the lower bound (or after running backwards)
  forward,
  reverse,
  completed,  // at rest at the upper bound (or after running forwards)
};

// A value driven over time by a ticker: forward/reverse over a duration, toward a target on a curve, along a
// spring, or repeating. When `reducedMotion` answers true, transitions jump straight to their end (listeners are
// still told); repeating loops are left to their owners, which decide whether to run them at all.
class AnimationController {
 public:
  using Duration = std::chrono::microseconds;

  struct Options {
    Duration duration{0};
    std::optional<Duration> reverseDuration;  // default: `duration`
    double lowerBound = 0;
    double upperBound = 1;
    std::optional<double> value;  // default: lowerBound
  };

  AnimationController(std::unique_ptr<Ticker> ticker, Options options, std::function<bool()> reducedMotion = {});
  // No bounds, for springs that overshoot; starts at 0.
  static Options unboundedOptions();
  ~AnimationController();

  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;
  AnimationController(AnimationController&&) = delete;
  AnimationController& operator=(AnimationController&&) = delete;

  double value() const { return value_; }
  AnimationStatus status() const { return status_; }
  bool isAnimating() const { return running_; }
  // The value through a curve, for consumers that ease the controller's linear progress.
  double curved(const Curve& curve) const { return curve.transform(value_); }

  Duration duration() const { return options_.duration; }
  void setDuration(Duration duration) { options_.duration = duration; }
  void setReverseDuration(std::optional<Duration> duration) { options_.reverseDuration = duration; }

  // Stops any run and jumps.
  void setValue(double value);
  // Toward the upper (lower) bound; the time is the duration scaled by the distance left.
  void forward(std::optional<double> from = std::nullopt);
  void reverse(std::optional<double> from = std::nullopt);
  // Toward `target` over `duration` (default: the duration scaled by the distance) on `curve`.
  void animateTo(double target, std::optional<Duration> duration = std::nullopt, Curve curve = Curves::linear());
  // Along a spring from the current value to `target`, starting with `velocity` (units per second).
  void animateWith(SpringDescription spring, double target, double velocity = 0);
  // Loops between `min` and `max` (default: the bounds) every `period` (default: the duration) without end;
  // with `reverse`, every other run goes back down.
  void repeat(std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt, bool reverse = false,
              std::optional<Duration> period = std::nullopt);
  // Stops where it is; the status stays what it was.
  void stop();

  [[nodiscard]] ScopedConnection onValue(std::function<void()> listener);
  [[nodiscard]] ScopedConnection onStatus(std::function<void(AnimationStatus)> listener);

 private:
  struct Sample {
    double value;
    bool done;
  };
  using Run = std::function<Sample(double seconds)>;

  void start(Run run, AnimationStatus direction);
  void onFrame(std::chrono::microseconds frameTime);
  void jumpTo(double target, AnimationStatus endStatus);
  void setStatus(AnimationStatus status);
  void setCurrent(double value);
  double clamp(double value) const;
  Duration scaledDuration(double target, Duration full) const;
  bool reduced() const { return reducedMotion_ && reducedMotion_(); }

  std::unique_ptr<Ticker> ticker_;
  Options options_;
  std::function<bool()> reducedMotion_;
  double value_;
  AnimationStatus status_ = AnimationStatus::dismissed;
  AnimationStatus direction_ = AnimationStatus::forward;
  bool running_ = false;
  Run run_;
  std::optional<std::chrono::microseconds> startTime_;
  sigc::signal<void()> valueChanged_;
  sigc::signal<void(AnimationStatus)> statusChanged_;
};

}  // namespace zelvo::animation
