#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "core/api/gateway/stream_input.h"
#include "core/input/touch_echoes.h"
#include "core/input/touch_forwarding.h"
#include "core/util/clock.h"

namespace zelvo::input {

using InputSend = std::function<void(const api::StreamInput&)>;

// Whether a press and its release were a tap: quick, and close to where it went down.
class TapCandidate {
 public:
  static constexpr std::chrono::milliseconds kLimit{500};
  static constexpr double kSlop = 18;

  void start(int pointer, SurfacePoint position, EventStamp stamp, bool longPress);
  void move(int pointer, SurfacePoint position);
  // Clears the candidate of `pointer`; true when its press was a tap (never for a cancel, which has no stamp).
  bool end(int pointer, SurfacePoint position, std::optional<EventStamp> stamp);

 private:
  struct Down {
    SurfacePoint position;
    int pointer = 0;
    EventStamp stamp{0};
  };
  std::optional<Down> down_;
};

// The picture as a touch surface: host pointers and the wheel become "touch_*" messages at fractions of the
// surface, long presses held, moves de-duplicated, and each touch echoed. Positions are surface coordinates.
class PictureTouch {
 public:
  // The wheel's virtual finger.
  static constexpr int kWheelPointer = -1;
  static constexpr std::chrono::milliseconds kWheelEnd{90};
  // The wheel's finger stays this far inside the top and bottom edges; a surface this short gets no wheel.
  static constexpr double kWheelMargin = 8;
  static constexpr double kWheelMinHeight = 16;

  // `ticker` drives the echo (none: no echo); `echoChanged` asks for the echo's repaint.
  PictureTouch(InputSend send, Clock& clock, std::unique_ptr<animation::Ticker> ticker = nullptr,
               std::function<void()> echoChanged = nullptr);
  ~PictureTouch();
  PictureTouch(const PictureTouch&) = delete;
  PictureTouch& operator=(const PictureTouch&) = delete;

  void pointerDown(int pointer, SurfacePoint position, SurfaceSize surface, EventStamp stamp, bool longPress);
  void pointerMove(int pointer, SurfacePoint position, SurfaceSize surface, EventStamp stamp);
  // True when the press was a tap.
  bool pointerUp(int pointer, SurfacePoint position, SurfaceSize surface, EventStamp stamp);
  // A cancelled press lifts at once, long press or not.
  void pointerCancel(int pointer, SurfacePoint position, SurfaceSize surface);

  // One vertical scroll of `dy` logical pixels (down positive) with the pointer at `position`.
  void wheel(double dy, SurfacePoint position, SurfaceSize surface, EventStamp stamp);
  void endWheel();

  void setMultiTouch(bool on) { touch_.setMultiTouch(on); }
  // The viewer is going: pending long-press releases are dropped, so no up is sent after it.
  void close();

  const TouchForwarding& touch() const { return touch_; }
  const TouchEchoes* echoes() const { return echoes_.get(); }
  std::size_t pendingReleases() const { return releaseTimers_.size(); }

 private:
  void sendTouch(const std::optional<TouchStep>& step, SurfaceSize surface);
  void markTouch(int pointer, SurfacePoint position, bool down, bool up);

  InputSend send_;
  Clock& clock_;
  TouchForwarding touch_;
  TapCandidate tap_;
  std::unique_ptr<TouchEchoes> echoes_;
  // The last position sent per finger (none: the single finger), as fractions.
  std::map<std::optional<int>, SurfacePoint> pointers_;
  std::optional<EventStamp> lastMoveAt_;
  MonotonicTime moveClock_;
  std::optional<SurfacePoint> wheelAt_;
  std::optional<SurfaceSize> wheelBox_;
  Timer wheelTimer_;
  std::list<Timer> releaseTimers_;
  bool closed_ = false;
};

}  // namespace zelvo::input
