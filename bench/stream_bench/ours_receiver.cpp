// Our media path as the viewer drives it: "open this phone" is one PhoneStream attempt (stream session, dial,
// negotiation) and the picture reaches the viewer through the FrameSink. A warmed open takes over the link and media
// session the warm-up built while the user was pressing the phone.

#include <memory>
#include <stdexcept>

#include "app_prelude.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/models/catalogue_from_views.h"
#include "core/state/phone_warmups.h"
#include "core/stream/phone_stream.h"
#include "main_loop_run.h"
#include "open_steps.h"
#include "receivers.h"
#include "settled_warmup_host.h"

namespace zelvo::bench {
namespace {

using namespace std::chrono_literals;

struct MeteredSink : api::FrameSink {
  explicit MeteredSink(FrameMeter& meter) : meter(meter) {}
  void showFrame(const api::VideoFrame& frame) override {
    meter.onPicture(frame.pixels(), frame.stride(), frame.width(), frame.height());
  }
  FrameMeter& meter;
};

// A press lasts at least this long before the user lets go and the viewer opens; the warm-up makes its offer
// meanwhile.
constexpr auto kPressFor = 500ms;

}  // namespace

RoundResult runOurs(const ReceiverPlan& plan) {
  // What the app has done before the user opens a phone: identity loaded, signed in, the DTLS certificate made at
  // start-up and the codec decided.
  api::CloudPhoneApi cloudApi;
  runToEnd(cloudApi.loadIdentity(), 10s);
  runToEnd(cloudApi.login(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)), 10s);
  prepareMediaLikeTheApp(cloudApi.streaming());
  // The catalogue loaded at start-up seeds the ICE servers that sessions made ahead start with.
  std::vector<models::Region> regions;
  for (const auto& region : runToEnd(cloudApi.regions(), 10s)) regions.push_back(models::regionFrom(region));
  if (const auto& servers = cloudApi.iceServers()) cloudApi.streaming().iceServers.seed(nlohmann::json(*servers));
  const api::WebRtcOptions options{.keepIceOnLoopback = true, .audioSink = "fakesink"};
  test::SettledWarmupHost host(cloudApi, std::move(regions));
  SystemClock clock;
  PhoneWarmups warmups(host, clock);
  warmups.mediaOptions = options;
  if (plan.open == OpenKind::warmed) {
    warmups.begin(plan.phoneId, WarmStage::press, false);
    const std::shared_ptr<WarmPhone> warm = warmups.current();
    if (!warm || !warm->connection->isParked() || !warm->media->isParked()) {
      throw std::runtime_error("the warm-up did not start");
    }
    runLoopUntil([] { return false; }, kPressFor);
    if (warmups.current() != warm) throw std::runtime_error("the warm-up closed before the open");
  } else if (plan.open == OpenKind::promoted) {
    // The phone's details are shown: the warm-up asks for a background session and connects with it.
    warmups.begin(plan.phoneId, WarmStage::details, true);
    const std::shared_ptr<WarmPhone> warm = warmups.current();
    if (!warm || !warm->backgroundSession) throw std::runtime_error("the warm-up asked for no background session");
    runLoopUntil([] { return false; }, kPressFor);
    if (!runLoopUntil([&] { return warm->ready || warmups.current() != warm; }, 10s) || !warm->ready) {
      throw std::runtime_error("the background session did not come up");
    }
    // The user reads the details meanwhile: the held picture is decoded, the decoder primed.
    runLoopUntil([&] { return warm->media->framesDecoded() > 0 || warmups.current() != warm; }, 5s);
    if (warmups.current() != warm) throw std::runtime_error("the warm-up closed before the open");
  }

  FrameMeter meter(plan.meter);
  MeteredSink sink(meter);
  PhoneStream stream(cloudApi, plan.phoneId, sink, options, &warmups, cloudApi.clock());
  if (plan.open != OpenKind::cold) {
    // The stream takes the warm phone itself; make sure it is still there to take.
    if (warmups.current() == nullptr || warmups.current()->deviceId != plan.phoneId) {
      throw std::runtime_error("the warm phone was not there to take");
    }
  }

  meter.markOpen();
  Started<StreamOpened> opening(stream.open());
  const bool finished =
      runLoopUntil([&] { return meter.isDone() || opening.failed(); }, plan.meter.runLimit());
  if (opening.failed()) opening.result();
  if (!finished) throw std::runtime_error(meter.hasFirstPicture() ? "the pictures stopped" : "no picture came");
  RoundResult result = meter.result();
  addOpenSteps(result, meter, stream);
  stream.close();
  runLoopUntil([] { return false; }, 200ms);
  return result;
}

}  // namespace zelvo::bench
