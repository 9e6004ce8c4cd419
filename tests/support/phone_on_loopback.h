#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/fake_cloud.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_choice.h"
#include "core/api/webrtc/webrtc_session.h"
#include "gateway/gateway_server.h"

namespace zelvo::test {

// The service double's stream gateway and real phone on its own server, with the process set up the way the app
// is before a phone opens: H.264 decided. Everything goes back at the end.
class PhoneOnLoopback {
 public:
  explicit PhoneOnLoopback(fakecloud::FakeCloud& cloud)
      : gateway(cloud.server(), [&cloud](std::string_view ticket) { return cloud.deviceForTicket(ticket); }) {
    api::VideoCodecChoice::resetForTest();
    api::VideoCodecChoice::setProbe([]() -> Task<api::CodecProbe> {
      api::CodecProbe probe;
      probe.listed = {api::VideoCodec::h264};
      co_return probe;
    });
    api::VideoCodecChoice::setReceiverCapabilities([](std::string_view kind) -> std::vector<api::CodecCapability> {
      if (kind != "video") return {};
      return {{"video/H264", 90000, {}, "packetization-mode=1;profile-level-id=42e01f", {"nack", "nack pli"}}};
    });
    api::WebRtcSession::resetIceServersForTest();
    gateway.script().phone.width = 360;
    gateway.script().phone.height = 640;
  }
  ~PhoneOnLoopback() {
    api::GatewayConnection::lastGatewayFor().clear();
    api::GatewayConnection::resetPreconnectForTest();
    api::VideoCodecChoice::resetForTest();
    api::WebRtcSession::resetIceServersForTest();
  }
  PhoneOnLoopback(const PhoneOnLoopback&) = delete;
  PhoneOnLoopback& operator=(const PhoneOnLoopback&) = delete;

  // Media that stays on loopback and plays its sound nowhere.
  static api::WebRtcOptions media() { return {.keepIceOnLoopback = true, .audioSink = "fakesink"}; }

  fakecloud::GatewayServer gateway;
};

}  // namespace zelvo::test
