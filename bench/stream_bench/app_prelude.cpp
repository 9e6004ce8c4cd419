/*
 * Gives the codec choice a receiver that takes H.264 video alone, then runs the main loop for up
 * to 10 s on the decision.
 */
#include "app_prelude.h"

#include <string_view>
#include <vector>

#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "main_loop_run.h"

namespace zelvo::bench {
namespace {

using namespace std::chrono_literals;

std::vector<api::CodecCapability> h264Only(std::string_view kind) {
  if (kind != "video") return {};
  return {{"video/H264", 90000, {}, "packetization-mode=1;profile-level-id=42e01f", {"nack", "nack pli"}}};
}

}  // namespace

void prepareMediaLikeTheApp(api::StreamingMemory& streaming) {
  api::WebRtcSession::prepareCertificate();
  api::WebRtcSession::prepareDecoders();
  // Set before current() is asked, so the decision has this list to work from.
  streaming.codecChoice.setReceiverCapabilities(h264Only);
  runToEnd(streaming.codecChoice.current(), 10s);
}

}  // namespace zelvo::bench
