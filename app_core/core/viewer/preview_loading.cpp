/*
 * Computes the loading view: a grid of blocks, the sweep that fills and clears them, the card's
 * text and the wait still expected. LoaderGrid gives each block a delay from 0 to 1, and
 * LoaderTimeline::at() turns that delay and the current time into a phase. The caller moves time
 * with setT() and ends the sweep with finish(), which can refuse while the grid is full or
 * clearing. After that, finishEnd() tells when the last block is filled.
 */
#include "core/viewer/preview_loading.h"

#include <algorithm>
#include <cmath>

#include "core/animation/curves.h"

namespace zelvo::viewer {

namespace {

constexpr double kGap = 3;
constexpr int kShortSide = 6;
constexpr theme::Color kEarly = theme::Color::fromArgb(0xFF212A16);
constexpr theme::Color kLate = theme::Color::fromArgb(0xFF3B3A22);

theme::Color mix(theme::Color a, theme::Color b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
          a.alpha + (b.alpha - a.alpha) * t};
}

}  // namespace

LoaderPace LoaderPace::forExpected(std::optional<std::chrono::milliseconds> expected, double progress) {
  if (!expected) return {};
  // The time line starts at progress * spread, and a block is full at delay * spread + kFill.
  // Solving for delay 0.9 at the expected time gives this: 4000 ms from progress 0 is 3620 / 0.9,
  // about 4022. Progress must stay below 0.9.
  const double spread = (static_cast<double>(expected->count()) - kFill) / (0.9 - progress);
  return {std::clamp(spread, 420.0, 4620.0)};
}

LoaderGrid LoaderGrid::forSize(double width, double height) {
  LoaderGrid grid;
  if (width <= 0 || height <= 0) return grid;
  const bool portrait = height >= width;
  const double shortSide = portrait ? width : height;
  const double longSide = portrait ? height : width;
  // Picks the count that makes blocks nearly square. At 201 x 399 a block is (201 - 21) / 6 = 30
  // wide, 33 with its gap, and 396 / 33 gives 12 rows.
  const int n = std::clamp(static_cast<int>(std::lround((longSide - kGap) / ((shortSide - 21) / kShortSide + kGap))),
                           1, 64);
  grid.columns = portrait ? kShortSide : n;
  grid.rows = portrait ? n : kShortSide;
  const double blockWidth = (width - (grid.columns + 1) * kGap) / grid.columns;
  const double blockHeight = (height - (grid.rows + 1) * kGap) / grid.rows;
  const double divisor = (grid.rows - 1) + 0.5 * (grid.columns - 1);
  grid.blocks.reserve(static_cast<std::size_t>(grid.columns * grid.rows));
  for (int i = 0; i < grid.rows; ++i) {
    for (int j = 0; j < grid.columns; ++j) {
      LoaderBlock block;
      block.x = kGap + j * (blockWidth + kGap);
      block.y = kGap + i * (blockHeight + kGap);
      block.width = blockWidth;
      block.height = blockHeight;
      // A step to the right counts half a step up. With 12 rows and 6 columns the divisor is 13.5,
      // so the bottom right block starts at 2.5 / 13.5, about 0.19.
      block.delay = divisor == 0 ? 0 : (grid.rows - 1 - i + 0.5 * j) / divisor;
      block.color = mix(kEarly, kLate, 0.15 + 0.7 * block.delay);
      grid.blocks.push_back(block);
    }
  }
  return grid;
}

LoaderTimeline::LoaderTimeline(LoaderPace pace, double progress) : pace_(pace), t_(progress * pace.spread) {}

LoaderTimeline::Loop LoaderTimeline::loopAt(double t) const {
  if (t < pace_.cycleMs()) return {pace_, 0};
  const LoaderPace normal;
  const double after = t - pace_.cycleMs();
  // The first loop has its own length and later ones take 2660 ms. With a spread of 2000 the first
  // ends at 3610, so t = 7000 lies in the loop that starts at 6270.
  return {normal, pace_.cycleMs() + std::floor(after / normal.cycleMs()) * normal.cycleMs()};
}

BlockPhase LoaderTimeline::at(double delay) const {
  // A finish pins its loop, so time running past the cycle neither wraps nor clears blocks already
  // filled.
  const Loop loop = finish_ ? Loop{finish_->pace, finish_->loopStart} : loopAt(t_);
  const double a = t_ - loop.start;
  if (!finish_) {
    const double clearsAt = loop.pace.clearAtMs() + LoaderPace::kClearSpread * delay;
    if (a >= clearsAt) {
      const double p = (a - clearsAt) / LoaderPace::kClear;
      if (p < 1) return {BlockPhase::Kind::clearing, p};
      return {};
    }
  }
  double p = (a - delay * loop.pace.spread) / LoaderPace::kFill;
  if (finish_) {
    const double v =
        finish_->fraction >= 1 ? 0 : std::clamp((delay - finish_->fraction) / (1 - finish_->fraction), 0.0, 1.0);
    // The larger progress wins, so a block half full never drops back when the finish begins.
    p = std::max(p, (a - finish_->start - kFinishStagger * v) / kFinishFill);
  }
  if (p > 0) return {BlockPhase::Kind::filling, std::min(p, 1.0)};
  return {};
}

bool LoaderTimeline::finish() {
  if (finish_) return true;
  const Loop loop = loopAt(t_);
  const double a = t_ - loop.start;
  // Past this point the last block is full, 1430 ms into a default loop. A call in the next loop
  // can succeed.
  if (a >= LoaderPace::kFill + loop.pace.spread) return false;
  finish_ = Finish{.start = a, .fraction = std::clamp(a / loop.pace.spread, 0.0, 1.0), .loopStart = loop.start,
                   .pace = loop.pace};
  return true;
}

std::optional<double> LoaderTimeline::finishEnd() const {
  if (!finish_) return std::nullopt;
  return finish_->loopStart + finish_->start + kFinishFill + (finish_->fraction < 1 ? kFinishStagger : 0);
}

LoaderCard loaderCard(const LoaderCardInput& input) {
  LoaderCard card;
  card.shown = input.reconnecting || input.slow || input.note.has_value();
  if (input.note) {
    card.headline = *input.note;
  } else if (input.reconnecting) {
    card.headline = "Reconnecting";
  } else if (input.region) {
    card.headline = "Connecting to your phone in " + *input.region;
  } else {
    card.headline = "Opening your phone";
  }
  // A note hides the hint until the wait is very slow; reconnecting hides it throughout.
  if (!input.reconnecting && (!input.note || input.verySlow)) {
    card.hint = input.verySlow ? "This is taking longer than usual."
                               : "Phones far away take a few seconds longer to open.";
  }
  if (input.verySlow) {
    card.retry = input.canRetry;
    card.saver = input.canSaver;
  }
  return card;
}

std::string loaderLabel(const std::optional<std::string>& note, bool reconnecting) {
  if (note) return *note;
  return reconnecting ? "Reconnecting" : "Opening your phone";
}

OpenEstimate estimateAfterWarmup(std::optional<std::chrono::milliseconds> estimate,
                                 std::optional<std::chrono::milliseconds> ahead, bool connectedAhead) {
  using std::chrono::milliseconds;
  OpenEstimate result;
  if (!ahead) {
    result.remaining = estimate;
    return result;
  }
  if (connectedAhead) {
    result.shown = true;
    result.remaining = milliseconds(700);
  } else if (!estimate) {
    return result;
  } else {
    // An estimate of 5000 ms with 3000 behind leaves 2000 and a floor of 3000 / 5000 = 0.6. The
    // 700 ms minimum keeps a wait in hand when warming outlasted the estimate.
    result.remaining = std::max(milliseconds(700), *estimate - *ahead);
  }
  const double behind = static_cast<double>(ahead->count());
  result.floor = std::clamp(behind / (behind + static_cast<double>(result.remaining->count())), 0.0, 0.75);
  return result;
}

double overshoot(double t) { return animation::cubicBezier(0.3, 1.35, 0.6, 1.0).transform(t); }

}  // namespace zelvo::viewer
