#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace zelvo::api {

// One decoded picture in BGRx, mapped for reading for as long as any copy of it lives.
class VideoFrame {
 public:
  // None when the sample carries no readable video.
  static std::optional<VideoFrame> fromSample(GstSample* sample);

  int width() const;
  int height() const;
  int stride() const;
  const std::uint8_t* pixels() const;

 private:
  struct Mapped;
  explicit VideoFrame(std::shared_ptr<const Mapped> mapped) : mapped_(std::move(mapped)) {}
  std::shared_ptr<const Mapped> mapped_;
};

// Where the media session hands its pictures, on the main thread; the viewer implements it. Only the newest
// picture is ever handed over: the streaming thread never waits for the drawing.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void showFrame(const VideoFrame& frame) = 0;
};

// A sink that hands pictures on to another one chosen later (a media session made before its viewer exists).
class RelayFrameSink final : public FrameSink {
 public:
  void setTarget(FrameSink* target) { target_ = target; }
  void showFrame(const VideoFrame& frame) override {
    if (target_) target_->showFrame(frame);
  }

 private:
  FrameSink* target_ = nullptr;
};

}  // namespace zelvo::api
