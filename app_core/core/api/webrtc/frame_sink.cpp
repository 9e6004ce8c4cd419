#include "core/api/webrtc/frame_sink.h"

#include <gst/video/video.h>

namespace zelvo::api {

struct VideoFrame::Mapped {
  GstVideoFrame frame{};
  GstSample* sample = nullptr;
  ~Mapped() {
    gst_video_frame_unmap(&frame);
    gst_sample_unref(sample);
  }
};

namespace {

// The samples of one negotiated stream share one caps object: its layout is read from the caps once, not from
// their text for every picture. The caps are held so that the address cannot come back as other caps.
class LayoutCache {
 public:
  LayoutCache() = default;
  LayoutCache(const LayoutCache&) = delete;
  LayoutCache& operator=(const LayoutCache&) = delete;
  ~LayoutCache() { gst_caps_replace(&caps_, nullptr); }

  const GstVideoInfo* layoutOf(GstCaps* caps) {
    if (caps != caps_) {
      gst_caps_replace(&caps_, nullptr);
      if (!gst_video_info_from_caps(&info_, caps)) return nullptr;
      gst_caps_replace(&caps_, caps);
    }
    return &info_;
  }

 private:
  GstCaps* caps_ = nullptr;
  GstVideoInfo info_{};
};

}  // namespace

std::optional<VideoFrame> VideoFrame::fromSample(GstSample* sample) {
  GstCaps* caps = sample != nullptr ? gst_sample_get_caps(sample) : nullptr;
  GstBuffer* buffer = sample != nullptr ? gst_sample_get_buffer(sample) : nullptr;
  if (caps == nullptr || buffer == nullptr) return std::nullopt;
  thread_local LayoutCache layouts;
  const GstVideoInfo* info = layouts.layoutOf(caps);
  if (info == nullptr) return std::nullopt;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, info, buffer, GST_MAP_READ)) return std::nullopt;
  auto mapped = std::make_shared<Mapped>();
  mapped->frame = frame;
  mapped->sample = gst_sample_ref(sample);
  return VideoFrame(std::move(mapped));
}

int VideoFrame::width() const { return GST_VIDEO_FRAME_WIDTH(&mapped_->frame); }
int VideoFrame::height() const { return GST_VIDEO_FRAME_HEIGHT(&mapped_->frame); }
int VideoFrame::stride() const { return GST_VIDEO_FRAME_PLANE_STRIDE(&mapped_->frame, 0); }
const std::uint8_t* VideoFrame::pixels() const {
  return static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped_->frame, 0));
}

}  // namespace zelvo::api
