// Our media session against a phone on a browser's WebRTC (headless Chromium, the stack real phones run), signalled
// through the service double's gateway relay on loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cloud/fake_cloud.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/util/debug_log.h"
#include "gateway/gateway_server.h"
#include "gateway/phone_relay.h"
#include "phone/browser_page.h"
#include "phone/loopback_ice.h"
#include "phone/picture_ramp.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using fakecloud::BrowserPage;
using fakecloud::FakeCloud;
using fakecloud::GatewayServer;
using fakecloud::PhoneRelay;
using fakecloud::PictureRamp;
using test::runLoopUntil;
using test::RunningTask;

constexpr auto kRampLimit = 30s;

// The browser, the double and our session share a network of their own with loopback alone in it, so no packet
// can be addressed to this machine's other interfaces (the browser gathers on those, never on loopback). Done
// before main, while the process has no thread yet: every thread made later inherits it.
const bool kIsolated = fakecloud::isolateOnLoopback();

// Runs the main loop until `done` or until `limit` passes; unlike runLoopUntil, running out is no failure.
bool runLoopUpTo(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Steady::now() + limit;
  while (!done() && Steady::now() < end) {
    test::runLoopFor(50ms);
  }
  return done();
}

class BrowserPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kIsolated) << "the interop test needs a network namespace of its own (run it as root)";
    gateway.script().relay = &relay;
  }
  void TearDown() override {
    if (HasFailure() || g_getenv("ZELVO_INTEROP_VERBOSE") != nullptr) {
      for (const auto& line : logLines) std::printf("  %s\n", line.c_str());
      std::printf("%s", pageSaid().c_str());
    }
    opening.reset();
    session.reset();
    if (link) test::runTask(link->dispose());
    // A disposed session closes its connection a moment later.
    runLoopUpTo([] { return WebRtcSession::retiringCount() == 0; }, 10s);
    link.reset();
  }

  bool logged(std::string_view text) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::string pageSaid() const {
    std::string said;
    for (const auto& line : relay.logs()) said += "  phone: " + line + "\n";
    return said;
  }

  FakeCloud cloud;
  PhoneRelay relay{cloud.server()};
  GatewayServer gateway{cloud.server(), [this](std::string_view ticket) { return cloud.deviceForTicket(ticket); }};
  // A client's memory of its own: the codec is decided afresh by the host probe.
  StreamingMemory streaming{test::memoryLocalStore(), appClock()};
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  PictureRamp sink;
  std::unique_ptr<WebRtcSession> session =
      std::make_unique<WebRtcSession>(*link, sink, WebRtcOptions{.keepIceOnLoopback = true, .audioSink = "fakesink"});
  std::optional<RunningTask<void>> opening;
  std::vector<std::string> logLines;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });
};

TEST_F(BrowserPhone, NegotiatesShowsThePictureAndCarriesBothChannels) {
  if (!BrowserPage::browserPath()) {
    FAIL() << "chromium is not installed; the interop tests need it (scripts/install-deps.sh installs it)";
  }
  BrowserPage page(BrowserPage::pageUrl("phone.html") + "?relay=" + cloud.websocketBase() + PhoneRelay::kPath);
  ASSERT_TRUE(runLoopUntil([&] { return relay.isConnected() || !page.isRunning(); }, 30s)) << page.output();
  ASSERT_TRUE(relay.isConnected()) << "the page never reached the relay:\n" << page.output();

  // What the app does at start-up (the DTLS certificate, the codec decision), so that a first scan of the media
  // plugins does not hold up the link's heartbeat.
  WebRtcSession::prepareCertificate();
  EXPECT_EQ(test::runTask(streaming.codecChoice.current()), VideoCodec::h264);
  const std::string ticket = cloud.issueTicket("ph_work");
  test::runTask(link->connect(GatewaySession{cloud.websocketBase(), ticket}));
  opening.emplace(session->open());
  ASSERT_TRUE(runLoopUntil([&] { return opening->done(); }, 20s)) << pageSaid();
  opening->result();
  const auto openedAt = Steady::now();

  // What was agreed: H.264 with transport-wide congestion control, sound, and the page's answer as it came.
  EXPECT_EQ(session->videoCodec(), VideoCodec::h264);
  EXPECT_TRUE(logged("webrtc: congestion feedback offered transport-cc+"));
  EXPECT_TRUE(logged("webrtc: answer congestion feedback transport-cc+")) << pageSaid();
  EXPECT_TRUE(logged("webrtc: audio in the answer: yes"));
  EXPECT_TRUE(logged("webrtc: answer applied (videoTrack)"));

  ASSERT_TRUE(runLoopUntil([&] { return sink.frames > 0; }, 30s)) << pageSaid();
  std::printf(
      "[ interop  ] first picture %lld ms after the answer was applied, %dx%d\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(sink.firstAt - openedAt).count()),
      sink.width, sink.height);
  EXPECT_TRUE(runLoopUntil([&] { return logged("webrtc: audio track attached"); }, 20s)) << pageSaid();

  // Both channels: the page sends each "input" message back whole as a "frames" picture.
  ASSERT_TRUE(runLoopUntil([&] { return session->isInputOpen(); }, 20s)) << pageSaid();
  std::vector<std::string> pictures;
  auto watch = session->frames.listen(
      [&](const std::vector<std::uint8_t>& picture) { pictures.emplace_back(picture.begin(), picture.end()); });
  const nlohmann::ordered_json input = {{"type", "key"}, {"code", 4}};
  // "frames" opens a moment after the connection; an input sent before it would find no way back.
  ASSERT_TRUE(runLoopUntil(
      [&] {
        if (pictures.empty()) session->sendInput(input);
        test::runLoopFor(200ms);
        return !pictures.empty();
      },
      20s))
      << pageSaid();
  EXPECT_EQ(pictures.front(), input.dump());
  EXPECT_TRUE(logged("webrtc: data channel \"frames\""));
  EXPECT_TRUE(std::any_of(relay.logs().begin(), relay.logs().end(),
                          [](const std::string& line) { return line == "data channel \"input\" protocol \"\""; }))
      << "no sub-protocol on \"input\":\n"
      << pageSaid();

  // How long the sender takes to reach its full size; reported, never judged: it depends on the machine's load.
  runLoopUpTo([&] { return sink.ramp().has_value(); }, kRampLimit);
  if (const auto ramp = sink.ramp()) {
    std::printf("[ interop  ] full size %dx%d %lld ms after the first picture\n", fakecloud::kBrowserPhoneWidth,
                fakecloud::kBrowserPhoneHeight, static_cast<long long>(ramp->count()));
  } else {
    std::printf("[ interop  ] full size %dx%d not reached within %lld s (last %dx%d)\n%s",
                fakecloud::kBrowserPhoneWidth, fakecloud::kBrowserPhoneHeight,
                static_cast<long long>(kRampLimit.count()), sink.width, sink.height, pageSaid().c_str());
  }
  EXPECT_GT(sink.frames, 1);
  EXPECT_EQ(session->lastConnectionState(), PeerConnectionState::connected);
}

}  // namespace
}  // namespace zelvo::api
