#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/fake_cloud.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "gateway/gateway_server.h"

namespace zelvo::test {

// The service double's stream gateway and real phone on its own server, with the client set up the way the app is
// before a phone opens: H.264 decided for `streaming` (the client's).
class PhoneOnLoopback {
 public:
  PhoneOnLoopback(fakecloud::FakeCloud& cloud, api::StreamingMemory& streaming)
      : gateway(cloud.server(), [&cloud](std::string_view ticket) { return cloud.deviceForTicket(ticket); }) {
    decideH264(streaming.codecChoice);
    gateway.script().phone.width = 360;
    gateway.script().phone.height = 640;
  }
  PhoneOnLoopback(const PhoneOnLoopback&) = delete;
  PhoneOnLoopback& operator=(const PhoneOnLoopback&) = delete;

  // Media that stays on loopback and plays its sound nowhere.
  static api::WebRtcOptions media() { return {.keepIceOnLoopback = true, .audioSink = "fakesink"}; }
  // The double's phone sends only H.264: `codecs` probes and receives that alone.
  static void decideH264(api::VideoCodecChoice& codecs) {
    codecs.setProbe([]() -> Task<api::CodecProbe> {
      api::CodecProbe probe;
      probe.listed = {api::VideoCodec::h264};
      co_return probe;
    });
    codecs.setReceiverCapabilities([](std::string_view kind) -> std::vector<api::CodecCapability> {
      if (kind != "video") return {};
      return {{"video/H264", 90000, {}, "packetization-mode=1;profile-level-id=42e01f", {"nack", "nack pli"}}};
    });
  }

  fakecloud::GatewayServer gateway;
};

}  // namespace zelvo::test
