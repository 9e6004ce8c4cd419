#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/color.h"

namespace zelvo::viewer {

// The sweep's pace: the spread between the first and the last block starting to fill.
struct LoaderPace {
  static constexpr double kFill = 380;
  static constexpr double kHold = 450;
  static constexpr double kClearSpread = 300;
  static constexpr double kClear = 260;
  static constexpr double kRest = 220;
  static constexpr double kDefaultSpread = 1050;

  double spread = kDefaultSpread;

  double clearAtMs() const { return spread + kFill + kHold; }
  double cycleMs() const { return spread + kFill + kHold + kClearSpread + kClear + kRest; }
  // A pace that reaches nine tenths of the grid when the expected wait is over; the default without one.
  static LoaderPace forExpected(std::optional<std::chrono::milliseconds> expected, double progress);
};

struct LoaderBlock {
  double x = 0, y = 0, width = 0, height = 0;
  double delay = 0;  // 0 the first to start (bottom left) … 1 the last (top right)
  theme::Color color;
};

// The blocks of one view size: six across the short side, 3 between them and at the edges.
struct LoaderGrid {
  int columns = 0;
  int rows = 0;
  std::vector<LoaderBlock> blocks;
  static LoaderGrid forSize(double width, double height);
};

// What one block does at a moment of the sweep.
struct BlockPhase {
  enum class Kind { nothing, filling, clearing };
  Kind kind = Kind::nothing;
  double progress = 0;  // 0..1
};

// The sweep's time line: loops at its pace, then at the default pace; a finish fills the blocks not yet started
// within 120 ms, one after another over 100 ms.
class LoaderTimeline {
 public:
  static constexpr double kFinishFill = 120;
  static constexpr double kFinishStagger = 100;

  LoaderTimeline(LoaderPace pace, double progress);

  double t() const { return t_; }
  void setT(double t) { t_ = t; }
  BlockPhase at(double delay) const;
  // Starts the finish; false when every block is already full (holding or clearing).
  bool finish();
  bool finishing() const { return finish_.has_value(); }
  // When the finish is over, in timeline ms; none without a finish.
  std::optional<double> finishEnd() const;
  const LoaderPace& pace() const { return pace_; }

 private:
  struct Loop {
    LoaderPace pace;
    double start = 0;
  };
  struct Finish {
    double start = 0;
    double fraction = 0;
    double loopStart = 0;
    LoaderPace pace;
  };
  Loop loopAt(double t) const;

  LoaderPace pace_;
  double t_ = 0;
  std::optional<Finish> finish_;
};

// The card over the blocks.
struct LoaderCardInput {
  bool reconnecting = false;
  std::optional<std::string> note;
  std::optional<std::string> region;
  bool slow = false;      // 10 s passed
  bool verySlow = false;  // 15 s passed
  bool canRetry = false;
  bool canSaver = false;
};
struct LoaderCard {
  bool shown = false;
  std::string headline;
  std::optional<std::string> hint;
  bool retry = false;
  bool saver = false;
};
LoaderCard loaderCard(const LoaderCardInput& input);
// The view's accessibility label.
std::string loaderLabel(const std::optional<std::string>& note, bool reconnecting);

// The expected remaining wait for a phone taken over warm: `ahead` is how long it had been warming.
struct OpenEstimate {
  std::optional<std::chrono::milliseconds> remaining;
  double floor = 0;    // the share of the wait already behind, 0..0.75
  bool shown = false;  // the warm phone was already connected
};
OpenEstimate estimateAfterWarmup(std::optional<std::chrono::milliseconds> estimate,
                                 std::optional<std::chrono::milliseconds> ahead, bool connectedAhead);

// The cubic (0.3, 1.35, 0.6, 1.0) at t, which overshoots.
double overshoot(double t);

}  // namespace zelvo::viewer
