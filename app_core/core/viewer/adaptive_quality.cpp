/*
 * Turns link samples into decisions: one class moves the stream quality along a ladder, the other
 * keeps a slow-link state. Quality drops after two bad samples in a row and rises after an
 * unbroken calm stretch, judged against the lowest round-trip time seen so far. For a settling
 * time after each change, samples still update that floor but cause no move.
 */
#include "core/viewer/adaptive_quality.h"

#include <algorithm>

namespace zelvo::viewer {

namespace {

constexpr StreamQualityChoice kLadder[] = {StreamQualityChoice::high, StreamQualityChoice::balanced,
                                           StreamQualityChoice::dataSaver};

int placeOf(StreamQualityChoice level) {
  const auto* found = std::find(std::begin(kLadder), std::end(kLadder), level);
  return found == std::end(kLadder) ? 0 : static_cast<int>(found - std::begin(kLadder));
}

}  // namespace

AdaptiveQuality::AdaptiveQuality(std::optional<StreamQualityChoice> start)
    : level_(start && *start != StreamQualityChoice::automatic ? *start : StreamQualityChoice::high) {}

std::optional<StreamQualityChoice> AdaptiveQuality::step(int delta) {
  const int place = placeOf(level_) + delta;
  // Past either end the level stays, and the empty result keeps the caller from starting a new
  // settling time.
  if (place < 0 || place >= static_cast<int>(std::size(kLadder))) return std::nullopt;
  level_ = kLadder[place];
  return level_;
}

std::optional<StreamQualityChoice> AdaptiveQuality::add(const LinkSample& sample) {
  const std::optional<LinkSample> previous = last_;
  last_ = sample;
  if (sample.rtt && (!floor_ || *floor_ > *sample.rtt)) floor_ = sample.rtt;

  const bool bad = (sample.rtt && floor_ && (*sample.rtt - *floor_ > kOverFloorBad || *sample.rtt > kRttBad)) ||
                   sample.lost > kLostBad;
  const bool good = previous && sample.lost == 0 &&
                    (!sample.rtt || (floor_ && *sample.rtt - *floor_ <= kOverFloorGood && *sample.rtt <= kRttBad));

  if (lastChange_ && sample.at - *lastChange_ < kSettle) return std::nullopt;

  if (bad) {
    calmSince_.reset();
    if (++badCount_ < 2) return std::nullopt;
    badCount_ = 0;
    // Trouble soon after a move up doubles the calm needed for the next one, up to kCalmMost.
    // Clearing lastUp_ below lets each move up count against the link once.
    if (lastUp_ && sample.at - *lastUp_ < kUpThenDown) calmFor_ = std::min(calmFor_ * 2, kCalmMost);
    lastUp_.reset();
    auto moved = step(+1);
    if (moved) lastChange_ = sample.at;
    return moved;
  }
  badCount_ = 0;
  if (!good) {
    calmSince_.reset();
    return std::nullopt;
  }
  if (!calmSince_) calmSince_ = sample.at;
  if (sample.at - *calmSince_ < calmFor_) return std::nullopt;
  calmSince_.reset();
  auto moved = step(-1);
  if (moved) {
    lastChange_ = sample.at;
    lastUp_ = sample.at;
  }
  return moved;
}

// True only for the sample that switches the state on: of four samples in a row with 8 lost, the
// third returns true and the fourth false.
bool SlowLinkWatch::add(int lost, std::optional<std::chrono::milliseconds> rtt) {
  const bool slow = (rtt && *rtt >= kSlowRtt) || lost > 7;
  if (slow) {
    goodCount_ = 0;
    ++badCount_;
    if (!on_ && badCount_ >= 3) {
      on_ = true;
      return true;
    }
    return false;
  }
  badCount_ = 0;
  // A sample between slow and fast leaves goodCount_ as it is, so the five fast ones needn't be
  // adjacent, but a slow one starts the count over.
  const bool fast = (!rtt || *rtt < kFastRtt) && lost < 3;
  if (fast) ++goodCount_;
  if (on_ && goodCount_ >= 5) on_ = false;
  return false;
}

void SlowLinkWatch::reset() {
  on_ = false;
  badCount_ = 0;
  goodCount_ = 0;
}

}  // namespace zelvo::viewer
