/*
 * Drives one number over time and tells listeners about its value and status. The public calls
 * either jump to the end or hand start() a function from elapsed seconds to a sample; the ticker
 * then calls onFrame, which evaluates that function until it reports done. At most one run exists,
 * and a new one replaces the old without restarting the ticker. Value and status changes go
 * through setCurrent and setStatus, which emit only on a real change.
 */
#include "core/animation/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvo::animation {

namespace {

double seconds(AnimationController::Duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

// clamp() reads options_, so that member has to stay declared before value_, as members are
// initialised in declaration order.
AnimationController::AnimationController(std::unique_ptr<Ticker> ticker, Options options,
                                         std::function<bool()> reducedMotion)
    : ticker_(std::move(ticker)),
      options_(options),
      reducedMotion_(std::move(reducedMotion)),
      value_(clamp(options.value.value_or(options.lowerBound))) {
  // Equal bounds count as dismissed, although the value then sits on both.
  status_ = value_ >= options_.upperBound && options_.upperBound > options_.lowerBound ? AnimationStatus::completed
                                                                                       : AnimationStatus::dismissed;
}

AnimationController::Options AnimationController::unboundedOptions() {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  return {.lowerBound = -infinity, .upperBound = infinity, .value = 0};
}

AnimationController::~AnimationController() {
  // The ticker's callback holds a raw pointer to this object, so a running ticker is stopped
  // before the members go.
  if (running_) ticker_->stop();
}

double AnimationController::clamp(double value) const {
  return std::clamp(value, options_.lowerBound, options_.upperBound);
}

void AnimationController::setCurrent(double value) {
  // The clamp also cuts the overshoot of springs and curves at the bounds; unboundedOptions()
  // leaves room for it.
  value = clamp(value);
  if (value == value_) return;
  value_ = value;
  valueChanged_.emit();
}

void AnimationController::setStatus(AnimationStatus status) {
  if (status == status_) return;
  status_ = status;
  statusChanged_.emit(status);
}

void AnimationController::stop() {
  if (!running_) return;
  running_ = false;
  run_ = nullptr;
  ticker_->stop();
}

void AnimationController::setValue(double value) {
  stop();
  setCurrent(value);
  // A value strictly between the bounds leaves the status as it was, even if that was forward or
  // reverse.
  if (value_ <= options_.lowerBound) {
    setStatus(AnimationStatus::dismissed);
  } else if (value_ >= options_.upperBound) {
    setStatus(AnimationStatus::completed);
  }
}

void AnimationController::jumpTo(double target, AnimationStatus endStatus) {
  stop();
  setCurrent(target);
  setStatus(endStatus);
}

AnimationController::Duration AnimationController::scaledDuration(double target, Duration full) const {
  const double range = options_.upperBound - options_.lowerBound;
  if (!std::isfinite(range) || range <= 0) return full;
  // Keeps the speed even for partial ways: from 0.25 to 1 in a range of 0 to 1, 300 ms become 225
  // ms. An infinite or empty range has no share to take, so the full time is used.
  const double share = std::abs(target - value_) / range;
  return Duration(static_cast<Duration::rep>(std::llround(static_cast<double>(full.count()) * share)));
}

void AnimationController::forward(std::optional<double> from) {
  if (from) setCurrent(*from);
  animateTo(options_.upperBound);
}

void AnimationController::reverse(std::optional<double> from) {
  if (from) setCurrent(*from);
  const Duration full = options_.reverseDuration.value_or(options_.duration);
  // Scaled here because the default in animateTo() is based on the forward duration. Setting the
  // start value first makes the distance count from there.
  animateTo(options_.lowerBound, scaledDuration(options_.lowerBound, full));
}

void AnimationController::animateTo(double target, std::optional<Duration> duration, Curve curve) {
  target = clamp(target);
  // With no distance to go, a target at the lower bound counts as backwards, so the controller
  // ends dismissed there and completed elsewhere.
  const bool backwards = target < value_ || (target == value_ && target <= options_.lowerBound);
  const AnimationStatus direction = backwards ? AnimationStatus::reverse : AnimationStatus::forward;
  const AnimationStatus endStatus = backwards ? AnimationStatus::dismissed : AnimationStatus::completed;
  const Duration time = duration.value_or(scaledDuration(target, options_.duration));
  // Nothing to animate: the status goes straight to its end without passing through forward or
  // reverse.
  if (reduced() || time.count() <= 0 || target == value_) {
    direction_ = direction;
    jumpTo(target, endStatus);
    return;
  }
  const double from = value_;
  const double total = seconds(time);
  start(
      [=](double elapsed) {
        const double t = std::min(elapsed / total, 1.0);
        // The last sample is the target itself, so rounding or the curve cannot leave the value
        // slightly off.
        return Sample{t >= 1 ? target : lerp(from, target, curve.transform(t)), t >= 1};
      },
      direction);
}

void AnimationController::animateWith(SpringDescription spring, double target, double velocity) {
  const AnimationStatus direction = target < value_ ? AnimationStatus::reverse : AnimationStatus::forward;
  if (reduced()) {
    direction_ = direction;
    jumpTo(target, direction == AnimationStatus::reverse ? AnimationStatus::dismissed : AnimationStatus::completed);
    return;
  }
  const SpringSimulation simulation(spring, value_, target, velocity);
  start(
      [simulation](double elapsed) {
        const bool done = simulation.isDone(elapsed);
        // A spring only nears its end, so once it counts as done the value is set to the
        // simulation's end.
        return Sample{done ? simulation.end() : simulation.x(elapsed), done};
      },
      direction);
}

void AnimationController::repeat(std::optional<double> min, std::optional<double> max, bool reverse,
                                 std::optional<Duration> period) {
  const double low = min.value_or(options_.lowerBound);
  const double high = max.value_or(options_.upperBound);
  const double length = seconds(period.value_or(options_.duration));
  // A loop without length would divide by zero below; the call then does nothing, and a run
  // already going carries on.
  if (length <= 0) return;
  // Start the loop where the value stands now, so that repeating does not jump.
  const double offset = high > low ? std::clamp((value_ - low) / (high - low), 0.0, 1.0) * length : 0;
  start(
      [=](double elapsed) {
        const double cycles = (elapsed + offset) / length;
        const auto whole = static_cast<long long>(std::floor(cycles));
        double t = cycles - static_cast<double>(whole);
        // Odd cycles are mirrored: 1.25 cycles give t = 0.25, turned into 0.75 on the way down.
        if (reverse && whole % 2 == 1) t = 1 - t;
        return Sample{lerp(low, high, t), false};
      },
      AnimationStatus::forward);
}

void AnimationController::start(Run run, AnimationStatus direction) {
  run_ = std::move(run);
  // Cleared so that the next frame becomes time zero for the new run, even when the ticker is
  // already going.
  startTime_.reset();
  direction_ = direction;
  setStatus(direction);
  if (!running_) {
    running_ = true;
    ticker_->start([this](std::chrono::microseconds frameTime) { onFrame(frameTime); });
  }
}

void AnimationController::onFrame(std::chrono::microseconds frameTime) {
  if (!running_) return;
  // The first frame samples at zero seconds, so a delay before it does not skip part of the
  // animation.
  if (!startTime_) startTime_ = frameTime;
  const Sample sample = run_(seconds(frameTime - *startTime_));
  if (sample.done) {
    // The run is over before listeners hear of it, and the status goes out last, so a status
    // listener can start the next run from its callback.
    stop();
    setCurrent(sample.value);
    setStatus(direction_ == AnimationStatus::reverse ? AnimationStatus::dismissed : AnimationStatus::completed);
    return;
  }
  setCurrent(sample.value);
}

// The listener gets no argument and reads value(), which is already updated when the signal fires.
ScopedConnection AnimationController::onValue(std::function<void()> listener) {
  return sigc::connection(valueChanged_.connect(std::move(listener)));
}

ScopedConnection AnimationController::onStatus(std::function<void(AnimationStatus)> listener) {
  return sigc::connection(statusChanged_.connect(std::move(listener)));
}

}  // namespace zelvo::animation
