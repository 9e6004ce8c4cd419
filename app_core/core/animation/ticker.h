#pragma once

#include <chrono>
#include <functional>

namespace zelvo::animation {

// Calls back once per displayed frame while started, with the frame's time on a monotonic scale. The ui layer's
// ticker follows the GDK frame clock; tests step a manual one.
class Ticker {
 public:
  using FrameCallback = std::function<void(std::chrono::microseconds frameTime)>;

  virtual ~Ticker() = default;
  // Replaces any running callback.
  virtual void start(FrameCallback onFrame) = 0;
  virtual void stop() = 0;
};

}  // namespace zelvo::animation
