#pragma once

#include <chrono>
#include <optional>

#include "core/models/stream_quality_choice.h"
#include "core/util/clock.h"

namespace zelvo::viewer {

// One statistics reading as the stepping judges it.
struct LinkSample {
  MonotonicTime at;
  std::optional<std::chrono::milliseconds> rtt;
  int lost = 0;
};

// Auto quality for one opening: two bad readings in a row step the picture down the ladder (high, balanced,
// data saver), a calm run steps it back up. A step down soon after a step up doubles the calm needed next time,
// up to 300 s. Readings within 6 s of a change are not judged. No GTK, no clock of its own.
class AdaptiveQuality {
 public:
  static constexpr std::chrono::milliseconds kOverFloorBad{150};
  static constexpr std::chrono::milliseconds kOverFloorGood{60};
  static constexpr std::chrono::milliseconds kRttBad{600};
  static constexpr int kLostBad = 7;
  static constexpr std::chrono::seconds kSettle{6};
  static constexpr std::chrono::seconds kUpThenDown{20};
  static constexpr std::chrono::seconds kCalmFirst{30};
  static constexpr std::chrono::seconds kCalmMost{300};

  // Starts at `start` when it is on the ladder, else high.
  explicit AdaptiveQuality(std::optional<StreamQualityChoice> start);

  // The new level when this sample changed it.
  std::optional<StreamQualityChoice> add(const LinkSample& sample);

  StreamQualityChoice level() const { return level_; }
  std::optional<std::chrono::milliseconds> floor() const { return floor_; }
  std::chrono::seconds calmFor() const { return calmFor_; }

 private:
  // +1 one place leaner, -1 one place better; none when that leaves the ladder.
  std::optional<StreamQualityChoice> step(int delta);

  StreamQualityChoice level_;
  std::optional<std::chrono::milliseconds> floor_;
  std::optional<LinkSample> last_;
  int badCount_ = 0;
  std::optional<MonotonicTime> calmSince_;
  std::optional<MonotonicTime> lastUp_;
  std::optional<MonotonicTime> lastChange_;
  std::chrono::seconds calmFor_ = kCalmFirst;
};

// Whether the link on this side is slow: three slow readings in a row switch it on, five fast ones switch it off.
class SlowLinkWatch {
 public:
  static constexpr std::chrono::milliseconds kSlowRtt{300};
  static constexpr std::chrono::milliseconds kFastRtt{200};

  // True only at the moment the watch switches on.
  bool add(int lost, std::optional<std::chrono::milliseconds> rtt);
  void reset();
  bool on() const { return on_; }

 private:
  bool on_ = false;
  int badCount_ = 0;
  int goodCount_ = 0;
};

}  // namespace zelvo::viewer
