#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo::viewer {

using PngBytes = std::vector<std::uint8_t>;

// Width over height of a PNG from its image header; none for fewer than 24 bytes or a zero side.
std::optional<double> pngAspect(std::span<const std::uint8_t> png);
// Whether a picture of `width` x `height` 32-bit pixels in rows `stride` bytes apart is of one colour in its
// `significant` bits, judged from about 400 pixels on a grid spread over both sides; true without a pixel.
bool isBlank(const std::uint8_t* data, int width, int height, int stride, std::uint32_t significant = 0xffffffffu);
// The picture's ratio as shown: sides swapped for a quarter turn either way.
double rendererRatio(int width, int height, int rotation);
// The scale a grab of a view of `boxLongest` pixels is drawn at: the video's longest side over it, held to 0.5..4,
// or the display's scale when the video's size is unknown.
double grabScale(std::optional<std::pair<int, int>> video, double boxLongest, double deviceScale);

// What a settled turn asks of the viewer's full screen.
enum class TurnAction { none, enterAutoFullscreen, leaveAutoFullscreen };
TurnAction turnAction(double ratio, bool inAutoFullscreen, bool userLeftAuto, bool preferenceOn, int quarterTurns);

// Follows the shape of the phone's picture and keeps a recent picture of it as the phone's last screen: every 15 s,
// when asked (the app hidden), and forced 2 s after every turn. A turn settles after 1 s the first time in an
// attempt, after 300 ms later on. The pictures come from the newest still, else from `grabVideo`. Main thread only.
class PictureWatch {
 public:
  static constexpr std::chrono::seconds kKeepEvery{15};
  static constexpr std::chrono::seconds kKeepAtMostEvery{5};
  static constexpr std::chrono::seconds kKeepAfterTurn{2};
  static constexpr std::chrono::milliseconds kFirstSettle{1000};
  static constexpr std::chrono::milliseconds kLaterSettle{300};

  // `keep` hands a picture and its ratio to the app state.
  PictureWatch(std::function<void(const PngBytes& png, double aspect)> keep, Clock& clock);
  PictureWatch(const PictureWatch&) = delete;
  PictureWatch& operator=(const PictureWatch&) = delete;

  // The newest still; none while the video shows.
  std::function<std::optional<PngBytes>()> still;
  // A PNG of the video as shown, or none (nothing drawn yet, one colour).
  std::function<Task<std::optional<PngBytes>>()> grabVideo;

  // Starts the 15 s keeping.
  void start();
  // The renderer's size changed.
  void rendererSize(int width, int height, int rotation = 0);
  // A still arrived: it gives the ratio until the renderer does.
  void stillArrived(std::span<const std::uint8_t> png);
  // A retry: the next attempt learns the ratio afresh.
  void newAttempt();
  // Unless forced, at most once per 5 s; never two at once.
  [[nodiscard]] Task<void> keepLastScreen(bool force = false);

  const std::optional<double>& aspect() const { return aspect_; }
  bool keeping() const { return keeping_; }
  // The ratio changed (rebuild); a turn settled with this ratio.
  EventStream<double> aspectChanged;
  EventStream<double> turnSettled;

 private:
  void watchTurn();
  void keepSoon(bool force);

  std::function<void(const PngBytes&, double)> keep_;
  Clock& clock_;
  std::optional<double> aspect_;
  bool turnSeen_ = false;
  bool keeping_ = false;
  std::uint64_t attempt_ = 0;  // a new attempt leaves a keep of the one before behind
  std::optional<MonotonicTime> lastKeptAt_;
  Timer turnTimer_;
  Timer afterTurn_;
  Timer every_;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
