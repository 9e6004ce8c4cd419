/*
 * Turns the pictures a receiver delivers into one round's figures: time to the first picture,
 * picture age, frame rate, CPU and memory. Picture arrivals alone drive the phases: the first
 * picture ends the open, the settle time passes, a measuring window opens, and a later picture
 * closes it. The open mark, the arrivals and the ages read from the stamps share GLib's monotonic
 * clock in microseconds. The open must be marked before the first picture, and pictures must keep
 * coming on one thread, since the thread CPU figure is the difference of two readings taken there.
 */
#include "frame_meter.h"

#include <glib.h>
#include <sys/resource.h>

#include <algorithm>

#include "core/util/debug_log.h"
#include "phone/frame_stamp.h"

namespace zelvo::bench {
namespace {

double seconds(const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; }

// User + system CPU seconds of RUSAGE_SELF or RUSAGE_THREAD.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Nearest rank by rounding: with 10 values, 0.5 gives index 5 and 0.95 gives 9.05, so index 9, the
// largest. The vector is taken by value because nth_element reorders it. No values give 0, which
// only the stamped count tells apart from a real zero.
double percentileMs(std::vector<std::int64_t> micros, double fraction) {
  if (micros.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(micros.size() - 1) + 0.5);
  std::nth_element(micros.begin(), micros.begin() + static_cast<std::ptrdiff_t>(index), micros.end());
  return static_cast<double>(micros[index]) / 1000.0;
}

}  // namespace

double processCpuSeconds() { return cpuSeconds(RUSAGE_SELF); }

double threadCpuSeconds() { return cpuSeconds(RUSAGE_THREAD); }

// A high-water mark of the whole process, so a later round in the same process can't report less
// than an earlier one.
double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::optional<std::uint32_t> readStampBgrx(const std::uint8_t* pixels, int stride, int width, int height) {
  const int rows = std::min(height, fakecloud::stampBlockSize(width));
  if (pixels == nullptr || rows <= 0) return std::nullopt;
  // Studio-range luma (BT.601), as the phone wrote it: black blocks come back near 16, white ones near 235.
  std::vector<std::uint8_t> luma(static_cast<std::size_t>(width) * rows);
  // Only the top rows that hold the stamp are converted. Source rows step by stride, which may
  // include padding, while the luma is packed, hence width as its stride below.
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const int b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
      // White gives (220 * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 0 plus 16.
      luma[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    }
  }
  return fakecloud::readStamp(luma.data(), width, width, rows);
}

void FrameMeter::markOpen() {
  openAt_ = g_get_monotonic_time();
  debugLog("bench", "open");
}

void FrameMeter::onPicture(const std::uint8_t* pixels, int stride, int width, int height) {
  // Read before the stamp is decoded, so the decoding doesn't add to the picture's age.
  const std::int64_t now = g_get_monotonic_time();
  if (windowEnd_) return;
  if (!firstAt_) firstAt_ = now;
  if (!windowStart_) {
    if (now - *firstAt_ < static_cast<std::int64_t>(plan_.settleSeconds * 1e6)) return;
    windowStart_ = now;
    cpuAtStart_ = processCpuSeconds();
    mainCpuAtStart_ = threadCpuSeconds();
    // The picture that opens the window isn't counted, so the count equals the intervals: at 30 a
    // second, 10 s hold 300 pictures, not 301.
    return;
  }
  ++pictures_;
  // A picture with an unreadable stamp still counts toward the frame rate but adds no age.
  if (auto stamp = readStampBgrx(pixels, stride, width, height)) {
    agesMicros_.push_back(fakecloud::stampAge(*stamp, now).count());
  }
  // Checked only when a picture arrives, so the window can overrun its planned length; the rates
  // divide by the real one.
  if (now - *windowStart_ >= static_cast<std::int64_t>(plan_.measureSeconds * 1e6)) {
    windowEnd_ = now;
    cpuAtEnd_ = processCpuSeconds();
    mainCpuAtEnd_ = threadCpuSeconds();
  }
}

void FrameMeter::onWindowPaint() {
  if (windowStart_ && !windowEnd_) ++windowPaints_;
}

RoundResult FrameMeter::result() const {
  RoundResult result;
  if (firstAt_) result.openMs = static_cast<double>(*firstAt_ - openAt_) / 1000.0;
  result.openAtMicros = openAt_;
  if (firstAt_) result.steps["frame"] = result.openMs;
  result.latencyP50Ms = percentileMs(agesMicros_, 0.5);
  result.latencyP95Ms = percentileMs(agesMicros_, 0.95);
  // Without a closed window the rates keep their defaults. CPU is per second of window: 2.5 CPU
  // seconds over 10 s give 0.25, and several busy threads can push the process figure above 1.
  if (windowStart_ && windowEnd_ && *windowEnd_ > *windowStart_) {
    const double video = static_cast<double>(*windowEnd_ - *windowStart_) / 1e6;
    result.cpuPerVideoSecond = (cpuAtEnd_ - cpuAtStart_) / video;
    result.mainThreadCpuPerVideoSecond = (mainCpuAtEnd_ - mainCpuAtStart_) / video;
    result.fps = pictures_ / video;
    result.windowPaintsPerSecond = windowPaints_ / video;
  }
  result.peakRssMb = peakRssMb();
  result.pictures = pictures_;
  result.stamped = static_cast<int>(agesMicros_.size());
  return result;
}

nlohmann::json RoundResult::toJson() const {
  return {{"open_ms", openMs},
          {"latency_p50_ms", latencyP50Ms},
          {"latency_p95_ms", latencyP95Ms},
          {"cpu_per_video_s", cpuPerVideoSecond},
          {"main_thread_cpu_per_video_s", mainThreadCpuPerVideoSecond},
          {"peak_rss_mb", peakRssMb},
          {"fps", fps},
          {"window_paints_per_s", windowPaintsPerSecond},
          {"pictures", pictures},
          {"stamped", stamped},
          {"open_at_us", openAtMicros},
          {"steps", steps}};
}

// A missing key throws, except for the last two, which fall back to zero and an empty map.
RoundResult RoundResult::fromJson(const nlohmann::json& json) {
  RoundResult result;
  result.openMs = json.at("open_ms").get<double>();
  result.latencyP50Ms = json.at("latency_p50_ms").get<double>();
  result.latencyP95Ms = json.at("latency_p95_ms").get<double>();
  result.cpuPerVideoSecond = json.at("cpu_per_video_s").get<double>();
  result.mainThreadCpuPerVideoSecond = json.at("main_thread_cpu_per_video_s").get<double>();
  result.peakRssMb = json.at("peak_rss_mb").get<double>();
  result.fps = json.at("fps").get<double>();
  result.windowPaintsPerSecond = json.at("window_paints_per_s").get<double>();
  result.pictures = json.at("pictures").get<int>();
  result.stamped = json.at("stamped").get<int>();
  result.openAtMicros = json.value("open_at_us", std::int64_t{0});
  result.steps = json.value("steps", std::map<std::string, double>{});
  return result;
}

}  // namespace zelvo::bench
