/*
 * Turns pointer and wheel events into touch messages for the phone. Each pointer event marks the
 * echo, updates the tap candidate, then passes through the touch forwarding, whose optional step
 * reaches sendTouch(). There positions become fractions, repeated moves are dropped and times are
 * filled in. The wheel plays a virtual finger that is pressed on the first scroll and lifted after
 * a pause or at a margin. After close() nothing more is sent.
 */
#include "core/input/picture_touch.h"

#include <algorithm>
#include <cmath>

namespace zelvo::input {

using std::chrono::microseconds;

void TapCandidate::start(int pointer, SurfacePoint position, EventStamp stamp, bool longPress) {
  if (longPress) return;
  // A second finger within 500 ms does not take over the candidate; after that the older press can
  // no longer be a tap and is replaced.
  if (down_ && down_->pointer != pointer && stamp - down_->stamp < kLimit) return;
  down_ = Down{position, pointer, stamp};
}

void TapCandidate::move(int pointer, SurfacePoint position) {
  if (down_ && down_->pointer == pointer &&
      std::hypot(position.x - down_->position.x, position.y - down_->position.y) > kSlop) {
    // Once beyond the slop the press is out for good, even if the finger returns to where it
    // started.
    down_.reset();
  }
}

bool TapCandidate::end(int pointer, SurfacePoint position, std::optional<EventStamp> stamp) {
  if (!down_ || down_->pointer != pointer) return false;
  const Down down = *down_;
  down_.reset();
  return stamp && *stamp - down.stamp < kLimit &&
         std::hypot(position.x - down.position.x, position.y - down.position.y) <= kSlop;
}

PictureTouch::PictureTouch(InputSend send, Clock& clock, std::unique_ptr<animation::Ticker> ticker,
                           std::function<void()> echoChanged)
    : send_(std::move(send)), clock_(clock), moveClock_(clock.monotonicNow()) {
  if (ticker) echoes_ = std::make_unique<TouchEchoes>(std::move(ticker), clock, std::move(echoChanged));
}

PictureTouch::~PictureTouch() = default;

void PictureTouch::pointerDown(int pointer, SurfacePoint position, SurfaceSize surface, EventStamp stamp,
                               bool longPress) {
  markTouch(pointer, position, true, false);
  tap_.start(pointer, position, stamp, longPress);
  sendTouch(touch_.down(pointer, position, stamp, longPress), surface);
}

void PictureTouch::pointerMove(int pointer, SurfacePoint position, SurfaceSize surface, EventStamp stamp) {
  markTouch(pointer, position, false, false);
  tap_.move(pointer, position);
  sendTouch(touch_.move(pointer, position, stamp), surface);
}

bool PictureTouch::pointerUp(int pointer, SurfacePoint position, SurfaceSize surface, EventStamp stamp) {
  markTouch(pointer, position, false, true);
  const bool tap = tap_.end(pointer, position, stamp);
  // Asked before the up is forwarded, because a held long press must stay down in the forwarding
  // until its timer fires.
  const microseconds wait = touch_.holdFor(pointer, stamp);
  if (wait == microseconds::zero()) {
    sendTouch(touch_.up(pointer, position, stamp), surface);
    // A tap would raise a host on-screen keyboard here; this desktop has none.
    return tap;
  }
  // The phone keeps the finger down until the long press's hold is over.
  auto timer = releaseTimers_.emplace(releaseTimers_.end());
  *timer = clock_.startTimer(wait, [this, timer, pointer, position, surface, at = stamp + wait] {
    releaseTimers_.erase(timer);  // the clock holds this callback apart from its timer
    if (!closed_) sendTouch(touch_.up(pointer, position, at), surface);
  });
  return tap;
}

void PictureTouch::pointerCancel(int pointer, SurfacePoint position, SurfaceSize surface) {
  markTouch(pointer, position, false, true);
  // No stamp means no tap; the call only clears the candidate.
  tap_.end(pointer, position, std::nullopt);
  sendTouch(touch_.up(pointer, position), surface);
}

void PictureTouch::wheel(double dy, SurfacePoint position, SurfaceSize surface, EventStamp stamp) {
  if (dy == 0 || surface.height <= kWheelMinHeight) return;
  wheelBox_ = surface;
  // Only the first scroll of a run uses the pointer's position; later ones continue from where the
  // virtual finger stands.
  if (!wheelAt_) {
    wheelAt_ = position;
    sendTouch(touch_.down(kWheelPointer, position, stamp), surface);
  }
  // The finger moves against the scroll: at y 300, a dy of 40 moves it up to 260.
  const SurfacePoint moved{wheelAt_->x, wheelAt_->y - dy};
  const SurfacePoint next{std::clamp(moved.x, 0.0, surface.width),
                          std::clamp(moved.y, kWheelMargin, surface.height - kWheelMargin)};
  wheelAt_ = next;
  sendTouch(touch_.move(kWheelPointer, next, stamp), surface);
  wheelTimer_.cancel();
  // With height 600, a finger at 30 and dy 40 would land at -10; it is clamped to 8 and lifted,
  // and the next scroll presses anew at the pointer.
  if (next.y != moved.y) {
    endWheel();  // the finger reached a margin
  } else {
    // Each further scroll restarts the 90 ms, so a steady run stays one drag.
    wheelTimer_ = clock_.startTimer(kWheelEnd, [this] { endWheel(); });
  }
}

void PictureTouch::endWheel() {
  wheelTimer_.cancel();
  if (wheelAt_ && wheelBox_) sendTouch(touch_.up(kWheelPointer, *wheelAt_), *wheelBox_);
  wheelAt_.reset();
}

void PictureTouch::close() {
  closed_ = true;
  releaseTimers_.clear();
  wheelTimer_.cancel();
}

void PictureTouch::sendTouch(const std::optional<TouchStep>& step, SurfaceSize surface) {
  // An empty surface is refused before the divisions below. Otherwise x 150 on a width of 300
  // becomes 0.5, and positions outside are clamped to the edge.
  if (!step || closed_ || surface.width <= 0 || surface.height <= 0) return;
  const SurfacePoint at{std::clamp(step->position.x / surface.width, 0.0, 1.0),
                        std::clamp(step->position.y / surface.height, 0.0, 1.0)};
  switch (step->type) {
    case TouchType::move: {
      auto last = pointers_.find(step->slot);
      // Compared as fractions after clamping, so movement wholly beyond an edge sends nothing new.
      if (last != pointers_.end() && last->second == at) return;
      pointers_[step->slot] = at;
      break;
    }
    case TouchType::down:
      pointers_[step->slot] = at;
      break;
    case TouchType::up:
      pointers_.erase(step->slot);
      break;
  }
  double t = 0;
  if (step->stamp) {
    lastMoveAt_ = *step->stamp;
    moveClock_ = clock_.monotonicNow();
    t = static_cast<double>(step->stamp->count()) / 1000.0;
  } else {
    const microseconds since = clock_.monotonicNow() - moveClock_;
    // Steps without a stamp, such as cancels and the wheel's lift, continue from the last stamped
    // step: stamped at 2000 ms and sent 50 ms later, they carry 2050. This keeps them on the
    // events' own time line.
    t = static_cast<double>((lastMoveAt_.value_or(microseconds::zero()) + since).count()) / 1000.0;
  }
  switch (step->type) {
    case TouchType::down:
      send_(api::StreamInput::touchDown(step->slot, at.x, at.y, t));
      break;
    case TouchType::move:
      send_(api::StreamInput::touchMove(step->slot, at.x, at.y, t));
      break;
    case TouchType::up:
      send_(api::StreamInput::touchUp(step->slot, at.x, at.y, t));
      break;
  }
}

void PictureTouch::markTouch(int pointer, SurfacePoint position, bool down, bool up) {
  // The wheel's virtual finger draws no echo.
  if (echoes_ && pointer != kWheelPointer) echoes_->mark(pointer, position, down, up);
}

}  // namespace zelvo::input
