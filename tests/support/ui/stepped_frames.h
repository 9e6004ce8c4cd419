#pragma once

#include <chrono>
#include <memory>

namespace zelvo::test {

// A frame clock of the test's own: while one exists, every animation made in the process ticks only when `step`
// delivers a frame, at a frame time that moves only by what `step` is told. Animation steps are then checked
// frame by frame, without waiting on the display.
class SteppedFrames {
 public:
  SteppedFrames();
  ~SteppedFrames();
  SteppedFrames(const SteppedFrames&) = delete;
  SteppedFrames& operator=(const SteppedFrames&) = delete;

  // Moves the frame time on by `by`, then gives one frame to every ticker that is running.
  void step(std::chrono::microseconds by);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zelvo::test
