#pragma once

#include <functional>

#include "core/util/clock.h"

namespace zelvo::auth {

// Whole seconds before a new code or link may be asked for, counted down once a second on the clock. `onTick` runs
// after every change of `left()`. Destroying it stops the count.
class Cooldown {
 public:
  static constexpr int kSeconds = 60;

  explicit Cooldown(std::function<void()> onTick, Clock& clock);
  Cooldown(const Cooldown&) = delete;
  Cooldown& operator=(const Cooldown&) = delete;

  // Starts again at `seconds`, dropping a count under way.
  void start(int seconds = kSeconds);
  // Back to 0 at once.
  void stop();
  int left() const { return left_; }
  bool running() const { return left_ > 0; }

 private:
  void tick();

  std::function<void()> onTick_;
  Clock& clock_;
  int left_ = 0;
  Timer timer_;
};

}  // namespace zelvo::auth
