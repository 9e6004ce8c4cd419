#pragma once

#include "core/api/webrtc/frame_sink.h"

namespace zelvo::test {

// A picture sink that counts the frames it is shown.
struct CountingSink : api::FrameSink {
  void showFrame(const api::VideoFrame&) override { ++frames; }
  int frames = 0;
};

}  // namespace zelvo::test
