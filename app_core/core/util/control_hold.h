#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>

#include "core/util/clock.h"
#include "core/util/value_notifier.h"

namespace zelvo {

// Watches the keyboard for Control held alone: `showing` turns true once a Control key has been down for
// `kHoldDelay` with no other key event since, and false at the next other event (any release, any other key).
// Repeats of a held Control key change nothing; a key that goes down again while held counts as a repeat.
class ControlHold {
 public:
  static constexpr std::chrono::milliseconds kHoldDelay{350};

  // The clock is asked at each press: the window the key went to times it.
  explicit ControlHold(std::function<Clock&()> clock) : clock_(std::move(clock)) {}

  // `key`: the hardware code, to tell a repeat from a new press.
  void keyDown(std::uint32_t key, bool isControl);
  void keyUp(std::uint32_t key);

  ValueNotifier<bool>& showing() { return showing_; }
  bool pending() const { return timer_.pending(); }

 private:
  void hide();

  std::function<Clock&()> clock_;
  ValueNotifier<bool> showing_{false};
  Timer timer_;
  std::set<std::uint32_t> held_;
};

}  // namespace zelvo
