#pragma once

// What one receiver measures, the same way for our session and for the baseline: the open time to the first
// picture, the age of every stamped picture at the moment it is handed to the viewer, and the process's CPU time
// and peak memory while the pictures flow.

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::bench {

struct MeterPlan {
  // Pictures in this first stretch after the first one are not measured (decoder and jitter buffer settle).
  double settleSeconds = 1.0;
  double measureSeconds = 5.0;

  // How long a receiver may take for its whole run: the measured video and half a minute for the open.
  std::chrono::milliseconds runLimit() const {
    return std::chrono::milliseconds(static_cast<int>((settleSeconds + measureSeconds) * 1000) + 30000);
  }
};

// One receiver's run; every time is in milliseconds.
struct RoundResult {
  double openMs = 0;
  double latencyP50Ms = 0;
  double latencyP95Ms = 0;
  // CPU seconds (user + system, the whole receiving process) per second of video in the measured stretch.
  double cpuPerVideoSecond = 0;
  // The same for the main thread alone, where the receivers differ: the media threads are the same in all of them.
  double mainThreadCpuPerVideoSecond = 0;
  double peakRssMb = 0;
  double fps = 0;
  // Receivers that paint in a window: how often per second of video GTK painted the window itself, as it does for
  // each picture of the baseline and, in the app, for anything else that changes on screen.
  double windowPaintsPerSecond = 0;
  int pictures = 0;
  int stamped = 0;
  // When "open this phone" was (the monotonic clock, microseconds), and the open's steps in milliseconds after it,
  // by name: the receiver's own and, prefixed "double ", the service double's (negative when done ahead).
  std::int64_t openAtMicros = 0;
  std::map<std::string, double> steps;

  nlohmann::json toJson() const;
  static RoundResult fromJson(const nlohmann::json& json);
};

// The luma of a BGRx picture's top rows, read back into the phone's stamp; none when the picture carries none.
std::optional<std::uint32_t> readStampBgrx(const std::uint8_t* pixels, int stride, int width, int height);

// The debug line `markOpen` writes.
inline constexpr const char* kOpenLine = "bench: open";

// Fed on the main thread with each picture as the viewer receives it.
class FrameMeter {
 public:
  explicit FrameMeter(MeterPlan plan) : plan_(plan) {}

  // "Open this phone": the open time runs from here to the first picture.
  void markOpen();
  void onPicture(const std::uint8_t* pixels, int stride, int width, int height);
  // GTK paints the receiver's window; counted in the measured stretch.
  void onWindowPaint();
  // Milliseconds from the open to a monotonic instant (microseconds).
  double msAfterOpen(std::int64_t monotonicMicros) const {
    return static_cast<double>(monotonicMicros - openAt_) / 1000.0;
  }

  bool hasFirstPicture() const { return firstAt_.has_value(); }
  bool isDone() const { return windowEnd_.has_value(); }
  RoundResult result() const;

 private:
  MeterPlan plan_;
  std::int64_t openAt_ = 0;
  std::optional<std::int64_t> firstAt_;
  std::optional<std::int64_t> windowStart_;
  std::optional<std::int64_t> windowEnd_;
  double cpuAtStart_ = 0;
  double cpuAtEnd_ = 0;
  double mainCpuAtStart_ = 0;
  double mainCpuAtEnd_ = 0;
  int pictures_ = 0;
  int windowPaints_ = 0;
  std::vector<std::int64_t> agesMicros_;
};

// User + system CPU seconds of this process so far.
double processCpuSeconds();
// User + system CPU seconds of the calling thread so far.
double threadCpuSeconds();
// The process's peak resident memory so far, in MB.
double peakRssMb();

}  // namespace zelvo::bench
