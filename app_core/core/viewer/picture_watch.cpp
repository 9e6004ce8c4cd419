/*
 * Learns the aspect ratio of the phone's picture, reports when a turn has settled, and hands
 * recent pictures to `keep`. A still gives the ratio until rendererSize() supplies one; a renderer
 * change then starts the settle timer and a later forced keep. Keeps from the timers run as
 * coroutines that may outlive an attempt or the watch itself, so the attempt number and the alive
 * watch are checked after the wait. The free functions hold the arithmetic for ratios, blank
 * pictures, grab scale and automatic full screen.
 */
#include "core/viewer/picture_watch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::viewer {

namespace {

// About 400 samples, on a grid over both sides: a stride through the whole run falls on a few columns only.
constexpr int kBlankGrid = 20;

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

}  // namespace

std::optional<double> pngAspect(std::span<const std::uint8_t> png) {
  // The signature takes 8 bytes and the first chunk's length and type 8 more, so width is at 16
  // and height at 20, ending at byte 24.
  if (png.size() < 24) return std::nullopt;
  const std::uint32_t width = bigEndian32(png, 16);
  const std::uint32_t height = bigEndian32(png, 20);
  if (width == 0 || height == 0) return std::nullopt;
  return static_cast<double>(width) / height;
}

bool isBlank(const std::uint8_t* data, int width, int height, int stride, std::uint32_t significant) {
  if (data == nullptr || width <= 0 || height <= 0) return true;
  // A side shorter than the grid gets one sample per pixel: at width 5 the samples are columns 0
  // to 4. At width 100 they run from 2 to 97 in steps of 5.
  const int columns = std::min(width, kBlankGrid);
  const int rows = std::min(height, kBlankGrid);
  auto pixel = [&](int column, int row) {
    // The middle of each cell, so the grid never leans on one edge.
    const int x = static_cast<int>((2 * static_cast<std::int64_t>(column) + 1) * width / (2 * columns));
    const int y = static_cast<int>((2 * static_cast<std::int64_t>(row) + 1) * height / (2 * rows));
    std::uint32_t value = 0;
    // Copied rather than read through a cast pointer, so the data needs no 32-bit alignment.
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
    return value & significant;
  };
  const std::uint32_t first = pixel(0, 0);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (pixel(column, row) != first) return false;
    }
  }
  return true;
}

double rendererRatio(int width, int height, int rotation) {
  const bool quarter = rotation == 90 || rotation == 270;
  return quarter ? static_cast<double>(height) / width : static_cast<double>(width) / height;
}

double grabScale(std::optional<std::pair<int, int>> video, double boxLongest, double deviceScale) {
  if (!video || video->first <= 0 || video->second <= 0 || boxLongest <= 0) return deviceScale;
  // A 1080 x 2400 video in a box of 800 gives 3.0.
  return std::clamp(std::max(video->first, video->second) / boxLongest, 0.5, 4.0);
}

TurnAction turnAction(double ratio, bool inAutoFullscreen, bool userLeftAuto, bool preferenceOn, int quarterTurns) {
  // A ratio of exactly 1 neither enters nor leaves. Leaving applies just to a full screen entered
  // automatically, and an odd number of quarter turns blocks entering.
  if (ratio < 1) return inAutoFullscreen ? TurnAction::leaveAutoFullscreen : TurnAction::none;
  if (ratio > 1 && !inAutoFullscreen && !userLeftAuto && preferenceOn && quarterTurns % 2 == 0) {
    return TurnAction::enterAutoFullscreen;
  }
  return TurnAction::none;
}

PictureWatch::PictureWatch(std::function<void(const PngBytes&, double)> keep, Clock& clock)
    : keep_(std::move(keep)), clock_(clock) {}

void PictureWatch::start() {
  every_ = clock_.startTimer(kKeepEvery, [this] {
    // Arms the next round first, so the keeping goes on whatever becomes of this keep.
    start();
    keepSoon(false);
  });
}

void PictureWatch::rendererSize(int width, int height, int rotation) {
  if (width <= 0 || height <= 0) return;
  const double ratio = rendererRatio(width, height, rotation);
  // Size changes that leave the shape alone, such as 540 x 1200 to 1080 x 2400, cause no event and
  // no settle timer.
  if (aspect_ && std::abs(*aspect_ - ratio) < 0.001) return;
  aspect_ = ratio;
  aspectChanged.emit(ratio);
  watchTurn();
  // Forced, because a keep less than 5 s old may still show the picture from before the turn.
  afterTurn_ = clock_.startTimer(kKeepAfterTurn, [this] { keepSoon(true); });
}

void PictureWatch::stillArrived(std::span<const std::uint8_t> png) {
  if (aspect_) return;
  if (auto ratio = pngAspect(png)) {
    aspect_ = *ratio;
    aspectChanged.emit(*ratio);
  }
}

void PictureWatch::newAttempt() {
  // A keep still waiting on the last attempt's picture neither holds this attempt's keeps back nor is kept.
  ++attempt_;
  keeping_ = false;
  aspect_.reset();
  turnSeen_ = false;
  // A turn of the last attempt must not settle in this one; clearing turnSeen_ also brings back
  // the longer first settle.
  turnTimer_.cancel();
}

void PictureWatch::watchTurn() {
  if (!aspect_) return;
  turnTimer_ = clock_.startTimer(turnSeen_ ? kLaterSettle : kFirstSettle, [this] {
    if (aspect_) turnSettled.emit(*aspect_);
  });
  turnSeen_ = true;
}

void PictureWatch::keepSoon(bool force) {
  spawn("viewer", "last screen", keepLastScreen(force), alive_.token());
}

Task<void> PictureWatch::keepLastScreen(bool force) {
  if (!aspect_ || keeping_) co_return;
  if (!force && lastKeptAt_ && clock_.monotonicNow() - *lastKeptAt_ < kKeepAtMostEvery) co_return;
  const AliveWatch alive = alive_.watch();
  const std::uint64_t attempt = attempt_;
  keeping_ = true;
  // Clears keeping_ on each way out of the coroutine. After a new attempt the flag may belong to
  // that attempt's own keep, so an older one leaves it alone.
  struct Done {
    PictureWatch* self;
    AliveWatch alive;
    std::uint64_t attempt;
    ~Done() {
      if (alive && self->attempt_ == attempt) self->keeping_ = false;
    }
  } done{this, alive, attempt};
  std::optional<PngBytes> picture = still ? still() : std::nullopt;
  if (!picture && grabVideo) {
    picture = co_await grabVideo();
    // The watch may be gone after the wait, so `alive` is tested before the member attempt_ is
    // read.
    if (!alive || attempt_ != attempt) co_return;
  }
  // The media session's own capture gives nothing on this platform.
  if (!picture || picture->empty() || !aspect_) co_return;
  // Stamped once there is a picture, so a keep that found none does not use up the 5 s.
  lastKeptAt_ = clock_.monotonicNow();
  keep_(*picture, *aspect_);
}

}  // namespace zelvo::viewer
