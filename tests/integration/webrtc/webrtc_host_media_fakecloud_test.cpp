// The host microphone and camera, from GStreamer's test sources, sent to the service double's phone; and the
// statistics of a real connection.

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/util/debug_log.h"
#include "gateway/gateway_server.h"
#include "support/memory_store.h"
#include "support/phone_on_loopback.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using fakecloud::GatewayPeer;
using fakecloud::GatewayServer;
using test::runLoopUntil;
using test::RunningTask;

constexpr const char* kHostMediaTicket = "tk-host-media";

struct NullSink : FrameSink {
  void showFrame(const VideoFrame&) override { ++frames; }
  int frames = 0;
};

CameraRequest smallCamera() {
  CameraRequest request;
  request.isOpen = true;
  request.facing = CameraFacing::front;
  request.width = 320;
  request.height = 240;
  request.fps = 15;
  return request;
}

class HostMediaOnFakeCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    test::PhoneOnLoopback::decideH264(streaming.codecChoice);
    server.reset(soup_server_new(nullptr, nullptr));
    ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server.get());
    base = "ws://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    gateway = std::make_unique<GatewayServer>(server.get(), [](std::string_view ticket) {
      return ticket == kHostMediaTicket ? std::optional<std::string>("device-9") : std::nullopt;
    });
    gateway->script().phone.sound = false;
  }

  void TearDown() override {
    session.reset();
    EXPECT_EQ(liveCaptures(), 0) << "a disposed session keeps no device open";
    if (link) test::runTask(link->dispose());
    time.clock.advance(11s);
    link.reset();
    gateway.reset();
    soup_server_disconnect(server.get());
    test::drainLoop();
    EXPECT_EQ(WebRtcSession::retiringCount(), 0);
  }

  bool logged(std::string_view text) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  int offersSeen(GatewayPeer& peer) const {
    return static_cast<int>(std::count_if(peer.received().begin(), peer.received().end(),
                                          [](const nlohmann::json& message) { return message["type"] == "offer"; }));
  }

  GatewayPeer& stream() {
    test::runTask(link->connect(GatewaySession{base, kHostMediaTicket}));
    EXPECT_TRUE(runLoopUntil([&] { return gateway->lastPeer() != nullptr && gateway->lastPeer()->isAccepted(); }));
    test::runTask(session->open(), 30s);
    EXPECT_TRUE(runLoopUntil([&] { return sink.frames >= 3; }, 30s));
    return *gateway->lastPeer();
  }

  template <typename T>
  T finish(Task<T> task) {
    return test::runTask(std::move(task), std::chrono::milliseconds(60s));
  }

  test::VirtualTime time;
  GPtr<SoupServer> server;
  std::string base;
  std::unique_ptr<GatewayServer> gateway;
  StreamingMemory streaming{test::memoryLocalStore(), time.clock};
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  NullSink sink;
  std::unique_ptr<WebRtcSession> session = std::make_unique<WebRtcSession>(
      *link, sink,
      WebRtcOptions{.keepIceOnLoopback = true,
                    .audioSink = "fakesink",
                    .capture = {.microphone = "audiotestsrc is-live=true wave=silence",
                                .camera = "videotestsrc is-live=true pattern=ball"}});
  std::vector<std::string> logLines;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });
};

TEST_F(HostMediaOnFakeCloud, MicrophoneAndCameraGoUpOnTheSameConnection) {
  GatewayPeer& peer = stream();
  ASSERT_NE(peer.phone(), nullptr);

  EXPECT_TRUE(finish(session->startMic()));
  EXPECT_TRUE(session->isMicOn());
  EXPECT_EQ(offersSeen(peer), 2);
  EXPECT_EQ(peer.phone()->hostSections(), std::vector<std::string>{"audio"});
  // Not only offered: the test source's packets reach the phone over the renegotiated connection.
  EXPECT_TRUE(runLoopUntil([&] { return peer.phone()->hostPacketsReceived("audio") > 0; }, 30s));
  EXPECT_TRUE(finish(session->startMic())) << "already on";

  EXPECT_TRUE(finish(session->startCamera(smallCamera())));
  EXPECT_TRUE(session->isCameraOn());
  EXPECT_EQ(offersSeen(peer), 3);
  EXPECT_EQ(peer.phone()->hostSections(), (std::vector<std::string>{"audio", "video"}));
  EXPECT_TRUE(runLoopUntil([&] { return peer.phone()->hostPacketsReceived("video") > 0; }, 30s));

  // A camera already on is captured again and swapped into its sender without an offer.
  EXPECT_TRUE(finish(session->startCamera(smallCamera())));
  EXPECT_EQ(liveCaptures(), 2);
  finish(session->stopCamera());
  EXPECT_FALSE(session->isCameraOn());
  EXPECT_TRUE(finish(session->startCamera(smallCamera())));
  finish(session->stopMic());
  EXPECT_FALSE(session->isMicOn());
  EXPECT_TRUE(finish(session->startMic()));
  EXPECT_EQ(offersSeen(peer), 3) << "later starts reuse the senders";
  for (const char* line : {"webrtc: microphone live", "webrtc: camera live (front)", "webrtc: camera stopped",
                           "webrtc: microphone stopped"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_EQ(liveCaptures(), 2);
}

TEST_F(HostMediaOnFakeCloud, AStopDuringTheCaptureStartLeavesNothingRunning) {
  GatewayPeer& peer = stream();
  RunningTask<bool> mic(session->startMic());
  RunningTask<bool> camera(session->startCamera(smallCamera()));
  finish(session->stopMic());
  finish(session->stopCamera());
  ASSERT_TRUE(runLoopUntil([&] { return mic.done() && camera.done(); }, 30s));
  EXPECT_FALSE(mic.result());
  EXPECT_FALSE(camera.result());
  EXPECT_FALSE(session->isMicOn());
  EXPECT_FALSE(session->isCameraOn());
  EXPECT_EQ(liveCaptures(), 0);
  EXPECT_EQ(offersSeen(peer), 1);
  EXPECT_TRUE(logged("webrtc: microphone open overtaken; released"));
  EXPECT_TRUE(logged("webrtc: camera open overtaken; released"));
}

TEST_F(HostMediaOnFakeCloud, AnUnansweredFirstOfferReleasesTheDevice) {
  gateway->script().ignoreReoffers = true;
  stream();
  RunningTask<bool> mic(session->startMic());
  ASSERT_TRUE(runLoopUntil([&] { return logged("offering the microphone upstream"); }, 30s));
  EXPECT_TRUE(session->isMicOn()) << "on while the offer is out";
  // Real time for the live source: webrtcbin holds the section back until an answer, so the sending chain fills up
  // and its threads wait. Letting the device go must not wait on them.
  test::runLoopFor(std::chrono::milliseconds(1500));
  // Virtual seconds, each with a moment of real time for the link's heartbeat to come back.
  for (int second = 0; second <= 16 && !mic.done(); ++second) {
    time.clock.advance(1s);
    bool waited = false;
    g_timeout_add_once(20, [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &waited);
    ASSERT_TRUE(runLoopUntil([&] { return waited; }, 5s));
  }
  ASSERT_TRUE(runLoopUntil([&] { return mic.done(); }, 10s));
  try {
    mic.result();
    ADD_FAILURE() << "the start should fail";
  } catch (const WebRtcTimeout& timeout) {
    EXPECT_STREQ(timeout.what(), "gateway did not answer the audio offer within 15s");
  } catch (const std::exception& error) {
    // Under heavy load the link itself may time out first; the device must be let go all the same.
    std::cerr << "the start failed with: " << error.what() << "\n";
  }
  EXPECT_FALSE(session->isMicOn());
  EXPECT_EQ(liveCaptures(), 0);
}

// The media sections of the last offer the gateway got, each as its SDP text.
std::vector<std::string> lastOfferSections(GatewayPeer& peer) {
  std::string sdp;
  for (const nlohmann::json& message : peer.received()) {
    if (message["type"] == "offer") sdp = message["payload"].value("sdp", "");
  }
  std::vector<std::string> sections;
  for (std::size_t at = sdp.find("m="); at != std::string::npos;) {
    const std::size_t next = sdp.find("\r\nm=", at);
    sections.push_back(sdp.substr(at, next == std::string::npos ? std::string::npos : next + 2 - at));
    at = next == std::string::npos ? next : next + 2;
  }
  return sections;
}

// webrtcbin names a sending section's stream only from the caps that reached its sink pad: an upstream offer made
// before the sending chain's caps arrived goes out with the section nameless, and a receiver left to guess which
// section a stream is may give it another section's pad. The phone's own sound is on, so the viewer's receiving
// sections stay apart only while the phone's answer names its streams.
TEST_F(HostMediaOnFakeCloud, EachUpstreamOfferNamesTheStreamOfTheSectionItAdds) {
  gateway->script().phone.sound = true;
  GatewayPeer& peer = stream();
  struct Case {
    const char* device;
    std::function<Task<bool>()> start;
    const char* section;
  };
  const Case cases[] = {
      {"microphone", [this] { return session->startMic(); }, "m=audio"},
      {"camera", [this] { return session->startCamera(smallCamera()); }, "m=video"},
  };
  int offers = offersSeen(peer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    ASSERT_TRUE(finish(c.start()));
    EXPECT_EQ(offersSeen(peer), ++offers);
    const std::vector<std::string> sections = lastOfferSections(peer);
    ASSERT_FALSE(sections.empty());
    const std::string& added = sections.back();
    EXPECT_EQ(added.rfind(c.section, 0), 0u) << added;
    EXPECT_NE(added.find("a=sendonly"), std::string::npos) << added;
    EXPECT_NE(added.find("a=ssrc:"), std::string::npos) << "the section names its stream:\n" << added;
  }
  EXPECT_TRUE(runLoopUntil([&] { return peer.phone()->hostPacketsReceived("audio") > 0; }, 30s));
  EXPECT_TRUE(runLoopUntil([&] { return peer.phone()->hostPacketsReceived("video") > 0; }, 30s));
}

TEST_F(HostMediaOnFakeCloud, TimingOfARealConnection) {
  stream();
  auto first = finish(session->readTiming());
  ASSERT_TRUE(first);
  // Told apart by ssrc although bundled, named from the decoder's pad, on a pair put the right way round.
  EXPECT_EQ(first->codec, "H264");
  EXPECT_EQ(first->path, "direct");
  EXPECT_FALSE(session->rttSource()) << "this webrtcbin measures no pair round trip";
  const int decoded = session->framesDecoded();
  ASSERT_TRUE(runLoopUntil([&] { return session->framesDecoded() > decoded; }, 30s));
  time.clock.advance(1s);
  auto second = finish(session->readTiming());
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->fps);
  EXPECT_GT(*second->fps, 0);

  finish(session->dispose());
  EXPECT_FALSE(finish(session->readTiming()));
}

}  // namespace
}  // namespace zelvo::api
