/*
 * Turns key events into the showing flag through a one-shot timer that hide() cancels.
 */
#include "core/util/control_hold.h"

namespace zelvo {

void ControlHold::keyDown(std::uint32_t key, bool isControl) {
  // The insertion fails for a key already held, which marks a repeat.
  const bool repeat = !held_.insert(key).second;
  if (isControl) {
    if (repeat) return;
    timer_ = clock_().startTimer(kHoldDelay, [this] { showing_.set(true); });
    return;
  }
  hide();
}

void ControlHold::keyUp(std::uint32_t key) {
  held_.erase(key);
  hide();
}

void ControlHold::hide() {
  timer_.cancel();
  showing_.set(false);
}

}  // namespace zelvo
