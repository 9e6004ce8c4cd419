/*
 * Turns pointer changes into timed marks, and marks into rings and dots to draw. mark() stores one
 * entry per pointer id, feeds the sample buffer and ends in poke(), which starts the ticker if it
 * is idle. Each frame then drops released marks that have faded out, and stops the ticker once no
 * mark is left and no gesture is active. Mark times count from construction, so they must be aged
 * against echoTime(), not the raw clock.
 */
#include "core/input/touch_echoes.h"

#include <algorithm>
#include <cmath>

namespace zelvo::input {

using std::chrono::microseconds;

double TouchEcho::age(microseconds now) const {
  const double elapsed = static_cast<double>((now - at).count());
  // At 210 ms of the 420 ms life the result is 0.5; a mark stamped after `now` gives 0.
  return std::clamp(elapsed / static_cast<double>(microseconds(kLife).count()), 0.0, 1.0);
}

void MotionPredictor::down(microseconds time, SurfacePoint position) {
  samples_.clear();
  active_ = true;
  samples_.emplace_back(time, position);
}

void MotionPredictor::move(microseconds time, SurfacePoint position) {
  if (!active_) return;
  samples_.emplace_back(time, position);
  trim(time);
}

void MotionPredictor::up(microseconds time, SurfacePoint position) {
  samples_.emplace_back(time, position);
  active_ = false;
  trim(time);
}

void MotionPredictor::reset() {
  samples_.clear();
  active_ = false;
}

// Drops samples more than a second older than `newest`, but keeps two even after a long pause.
void MotionPredictor::trim(microseconds newest) {
  constexpr microseconds kKept = std::chrono::seconds(1);
  while (samples_.size() > 2 && newest - samples_.front().first > kKept) samples_.erase(samples_.begin());
}

std::vector<EchoShape> echoShapes(const std::vector<TouchEcho>& marks, microseconds now) {
  std::vector<EchoShape> shapes;
  for (const auto& mark : marks) {
    double e = mark.age(now);
    // Age 0.5 becomes 0.875: radius 28.25, ring opacity 0.0625, and a dot at 0.22 while held or
    // 0.0275 once released.
    if (e > 0 && e < 1) e = 1 - std::pow(1 - e, 3);  // ease out, cubic
    const double f = 1 - e;
    EchoShape shape{mark.position, 9 + 22 * e, 0.5 * f, mark.down ? 0.22 : 0.22 * f};
    if (shape.ringOpacity <= 0.01) shape.ringOpacity = 0;
    if (shape.dotOpacity <= 0.01) shape.dotOpacity = 0;
    shapes.push_back(shape);
  }
  return shapes;
}

TouchEchoes::TouchEchoes(std::unique_ptr<animation::Ticker> ticker, Clock& clock, std::function<void()> changed)
    : ticker_(std::move(ticker)), clock_(clock), changed_(std::move(changed)), started_(clock.monotonicNow()) {}

TouchEchoes::~TouchEchoes() {
  // The frame callback holds `this`, so it must not run after the object is gone.
  if (ticker_) ticker_->stop();
}

microseconds TouchEchoes::echoNow() const { return clock_.monotonicNow() - started_; }

void TouchEchoes::mark(int pointer, SurfacePoint position, bool down, bool up) {
  const auto now = echoNow();
  if (down) {
    echoes_[pointer] = TouchEcho{position, now, true};
    if (echoes_.size() == 1) {
      predictor_.down(now, position);
    } else {
      // A second mark ends the one-finger gesture; moves are then ignored until a down that finds
      // no other mark.
      predictor_.reset();
    }
  } else {
    if (auto found = echoes_.find(pointer); found != echoes_.end()) {
      // The release starts a fresh ring where the finger left.
      found->second = up ? TouchEcho{position, now, false} : TouchEcho{position, found->second.at, found->second.down};
    }
    if (echoes_.size() <= 1) {
      if (up) {
        predictor_.up(now, position);
      } else {
        predictor_.move(now, position);
      }
    }
  }
  poke();
}

std::vector<TouchEcho> TouchEchoes::marks() const {
  std::vector<TouchEcho> out;
  out.reserve(echoes_.size());
  for (const auto& [pointer, echo] : echoes_) out.push_back(echo);
  return out;
}

void TouchEchoes::poke() {
  if (!ticking_ && ticker_) {
    ticking_ = true;
    ticker_->start([this](microseconds) { onFrame(); });
  }
  // Set before the callback, so a repaint reads the time of this change.
  echoTime_ = echoNow();
  if (changed_) changed_();
}

void TouchEchoes::onFrame() {
  const auto now = echoNow();
  std::erase_if(echoes_, [now](const auto& entry) { return !entry.second.down && entry.second.age(now) >= 1; });
  echoTime_ = now;
  if (echoes_.empty() && !predictor_.active()) {
    ticking_ = false;
    ticker_->stop();
  }
  if (changed_) changed_();
}

}  // namespace zelvo::input
