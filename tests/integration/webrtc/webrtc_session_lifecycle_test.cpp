// The media session's own rules before any phone answers: element check, parking, time-out and disposal.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/platform/inert_adapters.h"
#include "core/util/debug_log.h"
#include "support/memory_store.h"
#include "support/phone_on_loopback.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;
using test::RunningTask;

// Discards pictures: no phone answers in these tests, so none are expected.
struct NoSink : FrameSink {
  void showFrame(const VideoFrame&) override {}
};

// A session on a link that never connects: its offer waits in the link's queue and no answer ever comes.
class WebRtcSessionAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    test::PhoneOnLoopback::decideH264(streaming.codecChoice);
  }
  // The task goes before the session it runs on. Twenty seconds then outlast the retirement delay,
  // the opening window and the 15 s answer limit, so no connection may be left.
  void TearDown() override {
    starting.reset();
    session.reset();
    time.clock.advance(20s);
    test::drainLoop();
    EXPECT_EQ(WebRtcSession::retiringCount(), 0);
  }

  bool logged(std::string_view text) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  // Gives the message of a failed start, or an empty string if it succeeded. It does not run the
  // loop, so the start must have finished before the call.
  std::string startError() {
    EXPECT_TRUE(starting->done());
    try {
      starting->result();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  test::VirtualTime time;
  StreamingMemory streaming{test::memoryLocalStore(), time.clock};
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  NoSink sink;
  WebRtcOptions options{.keepIceOnLoopback = true, .audioSink = "fakesink"};
  // Built with the options as they stand at this moment; a test that changes `options` later has
  // to build a new session.
  std::unique_ptr<WebRtcSession> session = std::make_unique<WebRtcSession>(*link, sink, options);
  std::optional<RunningTask<void>> starting;
  std::vector<std::string> logLines;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });
};

TEST_F(WebRtcSessionAlone, StartNamesEveryMissingElement) {
  // Only the element's name is looked up and reported: the property after the space is left out of
  // the result.
  options.audioSink = "zelvonosuchsink sync=false";
  EXPECT_EQ(WebRtcSession::missingElements(options), std::vector<std::string>{"zelvonosuchsink"});
  EXPECT_TRUE(WebRtcSession::missingElements().empty()) << "this machine has everything else";
  session = std::make_unique<WebRtcSession>(*link, sink, options);
  starting.emplace(session->open());
  // The loop does not run after open(), so the element check has to fail the start before its
  // first wait.
  EXPECT_EQ(startError(), "missing GStreamer elements: zelvonosuchsink");
}

TEST_F(WebRtcSessionAlone, DecodersPreparedAtStartUpAreLoadedBeforeAnyStream) {
  // Loading the decoder library inside webrtcbin's streaming thread held the first picture back by ~90 ms.
  WebRtcSession::prepareDecoders();
  for (const char* name : {"rtph264depay", "avdec_h264", "rtpopusdepay", "opusdec", "videoconvert", "appsink"}) {
    GstElementFactory* factory = gst_element_factory_find(name);
    ASSERT_NE(factory, nullptr) << name;
    // Finding a factory proves only that the registry knows it; the plugin behind it may still be
    // unloaded, so that is checked separately. Both calls return references that are released
    // below.
    GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
    EXPECT_TRUE(plugin != nullptr && gst_plugin_is_loaded(plugin)) << name;
    if (plugin != nullptr) gst_object_unref(plugin);
    gst_object_unref(factory);
  }
  EXPECT_FALSE(logged("was not prepared")) << "every branch the session builds parses as written";
}

TEST_F(WebRtcSessionAlone, NoAnswerWithinFifteenSecondsFailsTheStart) {
  starting.emplace(session->open());
  ASSERT_TRUE(runLoopUntil([&] { return logged("offer handed to the gateway"); }, 10s));
  // At 14999 ms the start must still be waiting; one more millisecond reaches the limit and fails
  // it.
  time.clock.advance(WebRtcSession::kAnswerLimit - 1ms);
  test::drainLoop();
  EXPECT_FALSE(starting->done());
  time.clock.advance(1ms);
  ASSERT_TRUE(runLoopUntil([&] { return starting->done(); }));
  try {
    starting->result();
    FAIL() << "the start succeeded";
  } catch (const WebRtcTimeout& error) {
    EXPECT_STREQ(error.what(), "gateway did not answer the offer within 15s");
  }
  EXPECT_EQ(OpeningWindow::openCount(), 0) << "the window ended after its 10 s";
}

TEST_F(WebRtcSessionAlone, DisposedWhileParkedFailsTheStartAndRetiresLater) {
  session->park();
  // Parking again must be harmless: the session simply stays the holder of the audio mode.
  session->park();
  EXPECT_EQ(AudioMode::holder(), session.get());
  starting.emplace(session->open());
  ASSERT_TRUE(runLoopUntil([&] { return logged("first host candidate"); }, 10s));
  EXPECT_FALSE(logged("offer handed to the gateway"));
  // The opening window counts from the start of the work, even though the parked offer has not
  // been handed over.
  EXPECT_EQ(OpeningWindow::openCount(), 1);

  // The start is waiting for a release that will not come, so disposal itself has to end it with
  // an error.
  test::runTask(session->dispose());
  ASSERT_TRUE(runLoopUntil([&] { return starting->done(); }));
  EXPECT_EQ(startError(), "webrtc session disposed while parked");
  // No virtual time has passed, so it was disposal that closed the window, not its time limit.
  EXPECT_EQ(OpeningWindow::openCount(), 0);
  session->unpark();
  EXPECT_TRUE(session->isParked()) << "a disposed session is not taken over";
  EXPECT_EQ(AudioMode::holder(), session.get()) << "held until the connection retires";
  // The start got far enough to create a connection, so the audio mode is given back only when
  // that connection retires.
  time.clock.advance(WebRtcSession::retireAfter);
  test::drainLoop();
  EXPECT_EQ(WebRtcSession::retiringCount(), 0);
  EXPECT_EQ(AudioMode::holder(), nullptr);
}

TEST_F(WebRtcSessionAlone, DisposeOfANeverStartedSessionLetsGoAtOnce) {
  session->park();
  bool ready = false;
  auto watch = session->videoTrackReady.listen([&] { ready = true; });
  // Nothing was started, so there is no connection to retire: the audio mode is free without
  // advancing the clock, unlike in the test above.
  test::runTask(session->dispose());
  EXPECT_EQ(AudioMode::holder(), nullptr);
  EXPECT_EQ(WebRtcSession::retiringCount(), 0);
  EXPECT_TRUE(session->videoTrackReady.isClosed());
  EXPECT_FALSE(ready);
  // Opening after disposal fails at once with its own message, before the loop runs again.
  starting.emplace(session->open());
  EXPECT_EQ(startError(), "webrtc session disposed while starting");
}

}  // namespace
}  // namespace zelvo::api
