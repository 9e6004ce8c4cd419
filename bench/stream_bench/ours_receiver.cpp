// Our media path as the viewer drives it: "open this phone" asks for a stream session, dials the gateway and
// negotiates, and the picture reaches the viewer through the FrameSink.

#include <memory>
#include <stdexcept>

#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_choice.h"
#include "core/api/webrtc/webrtc_session.h"
#include "main_loop_run.h"
#include "receivers.h"

namespace zelvo::bench {
namespace {

using namespace std::chrono_literals;

// The phone double sends baseline H.264 only; the machine's decision is made (and stored) before any open.
std::vector<api::CodecCapability> h264Only(std::string_view kind) {
  if (kind != "video") return {};
  return {{"video/H264", 90000, {}, "packetization-mode=1;profile-level-id=42e01f", {"nack", "nack pli"}}};
}

struct MeteredSink : api::FrameSink {
  explicit MeteredSink(FrameMeter& meter) : meter(meter) {}
  void showFrame(const api::VideoFrame& frame) override {
    meter.onPicture(frame.pixels(), frame.stride(), frame.width(), frame.height());
  }
  FrameMeter& meter;
};

}  // namespace

RoundResult runOurs(const ReceiverPlan& plan) {
  // What the app has done before the user opens a phone: identity loaded, signed in, the DTLS certificate made at
  // start-up and the codec decided.
  runToEnd(api::ClientIdentity::load(), 10s);
  api::CloudPhoneApi cloudApi;
  runToEnd(cloudApi.login(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)), 10s);
  api::WebRtcSession::prepareCertificate();
  api::VideoCodecChoice::setReceiverCapabilities(h264Only);
  runToEnd(api::VideoCodecChoice::current(), 10s);
  // A warmed open would warm the phone here, before the clock starts.

  FrameMeter meter(plan.meter);
  MeteredSink sink(meter);
  std::unique_ptr<api::GatewayConnection> link = api::GatewayConnection::pending();
  api::WebRtcSession session(*link, sink, api::WebRtcOptions{.keepIceOnLoopback = true, .audioSink = "fakesink"});

  meter.markOpen();
  const api::ApiStreamSession stream = runToEnd(cloudApi.createStreamSession(plan.phoneId), 10s);
  // Dialling and negotiating overlap: the pending link holds the offer until its socket is up.
  Started<void> dial(link->connect(api::GatewaySession{stream.gatewayUrl(), stream.ticket()}));
  Started<void> start(session.start(stream));
  const bool finished =
      runLoopUntil([&] { return meter.isDone() || dial.failed() || start.failed(); }, plan.meter.runLimit());
  if (dial.failed()) dial.result();
  if (start.failed()) start.result();
  if (!finished) throw std::runtime_error(meter.hasFirstPicture() ? "the pictures stopped" : "no picture came");
  RoundResult result = meter.result();
  runToEnd(session.dispose(), 5s);
  runToEnd(link->dispose(), 5s);
  return result;
}

}  // namespace zelvo::bench
