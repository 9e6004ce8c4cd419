#pragma once

// When a receiver's picture first reaches the size the browser phone paints (pages/phone.html): its sender starts
// smaller and grows as its estimate of the link does.

#include <chrono>
#include <optional>

#include "core/api/webrtc/frame_sink.h"

namespace zelvo::fakecloud {

inline constexpr int kBrowserPhoneWidth = 720;
inline constexpr int kBrowserPhoneHeight = 1280;

struct PictureRamp : api::FrameSink {
  using Clock = std::chrono::steady_clock;

  void showFrame(const api::VideoFrame& frame) override {
    const auto now = Clock::now();
    if (frames++ == 0) firstAt = now;
    if (!fullAt && frame.width() == kBrowserPhoneWidth && frame.height() == kBrowserPhoneHeight) fullAt = now;
    width = frame.width();
    height = frame.height();
  }
  // From the first picture to the first full-size one; none until then.
  std::optional<std::chrono::milliseconds> ramp() const {
    if (!fullAt) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*fullAt - firstAt);
  }

  int frames = 0;
  int width = 0;
  int height = 0;
  Clock::time_point firstAt;
  std::optional<Clock::time_point> fullAt;
};

}  // namespace zelvo::fakecloud
