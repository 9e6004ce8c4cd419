#pragma once

#include <chrono>
#include <functional>

#include "core/util/clock.h"

namespace zelvo {

// The timers of a pop-up that opens when the pointer rests on its anchor and closes a moment after the pointer
// has left both the anchor and the pop-up (hover rings, info cards). At most one show and one hide timer run, on
// the clock `clock` gives when each starts (a widget's clock is known once it is in a window).
class HoverDelay {
 public:
  HoverDelay(std::chrono::milliseconds showAfter, std::chrono::milliseconds hideAfter, std::function<void()> show,
             std::function<void()> hide, std::function<Clock&()> clock);

  // After every change of where the pointer is. `over`: on the anchor or the pop-up; `showing`: the pop-up is
  // open; `mayShow`: false while a show must not start (a ring closed by a press).
  void update(bool over, bool showing, bool mayShow = true);
  void cancel();

  bool showPending() const { return showTimer_.pending(); }
  bool hidePending() const { return hideTimer_.pending(); }

 private:
  std::chrono::milliseconds showAfter_;
  std::chrono::milliseconds hideAfter_;
  std::function<void()> show_;
  std::function<void()> hide_;
  std::function<Clock&()> clock_;
  Timer showTimer_;
  Timer hideTimer_;
};

}  // namespace zelvo
