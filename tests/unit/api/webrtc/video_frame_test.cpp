#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "core/api/webrtc/frame_sink.h"

namespace zelvo::api {
namespace {

GstCaps* bgrxCaps(int width, int height) {
  return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width, "height",
                             G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
}

// A sample whose every byte is `fill`, with the caller's caps (one reference of them is kept by the sample).
GstSample* filledSample(GstCaps* caps, int width, int height, std::uint8_t fill) {
  const gsize size = static_cast<gsize>(width) * height * 4;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  gst_buffer_memset(buffer, 0, fill, size);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  gst_buffer_unref(buffer);
  return sample;
}

TEST(VideoFrameFromSample, EachSampleIsReadWithTheLayoutOfItsOwnCaps) {
  gst_init(nullptr, nullptr);
  GstCaps* small = bgrxCaps(4, 2);
  GstCaps* large = bgrxCaps(8, 6);
  GstCaps* sound = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
  struct Case {
    GstCaps* caps;
    int width;
    int height;
    bool readable;
    const char* why;
  };
  // Same caps twice, then others: a picture of a new size (or of no video) never takes the layout read before.
  const Case cases[] = {
      {small, 4, 2, true, "the first picture"},
      {small, 4, 2, true, "the same caps again"},
      {large, 8, 6, true, "the picture grew"},
      {sound, 4, 2, false, "caps that are not video"},
      {small, 4, 2, true, "back to the first size after caps that were refused"},
  };
  std::uint8_t fill = 1;
  for (const Case& c : cases) {
    GstSample* sample = filledSample(c.caps, c.width, c.height, fill);
    const std::optional<VideoFrame> frame = VideoFrame::fromSample(sample);
    gst_sample_unref(sample);
    ASSERT_EQ(frame.has_value(), c.readable) << c.why;
    if (!frame) continue;
    EXPECT_EQ(frame->width(), c.width) << c.why;
    EXPECT_EQ(frame->height(), c.height) << c.why;
    EXPECT_EQ(frame->stride(), c.width * 4) << c.why;
    // The last byte of the last row is this sample's: the frame maps its own buffer, whole.
    EXPECT_EQ(frame->pixels()[static_cast<std::size_t>(c.height - 1) * frame->stride() + c.width * 4 - 1], fill)
        << c.why;
    ++fill;
  }
  gst_caps_unref(small);
  gst_caps_unref(large);
  gst_caps_unref(sound);
}

}  // namespace
}  // namespace zelvo::api
