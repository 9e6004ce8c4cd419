// The media session against the service double's gateway and phone, on loopback.

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <numeric>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_caps.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/platform/inert_adapters.h"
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

// The gateway's ticket check in SetUp accepts this value alone and maps it to "device-7". The
// first test also searches the captured log lines for it, so a log line that prints the ticket
// fails there.
constexpr const char* kMediaTicket = "tk-media+7";

// Counts every picture it is given and keeps only the latest one's size and readability, so a test
// can set its count against the session's own decoded and shown counters.
struct CountingSink : FrameSink {
  void showFrame(const VideoFrame& frame) override {
    ++frames;
    width = frame.width();
    height = frame.height();
    // A row of four-byte pixels takes at least width * 4 bytes, so a picture 100 wide needs a
    // stride of 400 or more; padding beyond that is accepted.
    readable = frame.pixels() != nullptr && frame.stride() >= frame.width() * 4;
  }
  int frames = 0;
  int width = 0;
  int height = 0;
  bool readable = false;
};

// Tests run on two clocks. Timers of the session follow the virtual clock and move only when a
// test advances it, while the network, the phone and the decoder need real time, which passes
// inside runLoopUntil and waitReal.
class WebRtcSessionOnFakeCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    // The codec is settled in the shared memory before any session opens, so `session` and
    // `other`, whose links both use `streaming`, start from the same choice.
    test::PhoneOnLoopback::decideH264(streaming.codecChoice);
    server.reset(soup_server_new(nullptr, nullptr));
    // Port 0 lets the system pick a free one, which is why the address is read back from the
    // server afterwards.
    ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server.get());
    base = "ws://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    // The caller owns both the list and its URIs, so they are freed here, after the port has been
    // read.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    gateway = std::make_unique<GatewayServer>(server.get(), [](std::string_view ticket) {
      return ticket == kMediaTicket ? std::optional<std::string>("device-7") : std::nullopt;
    });
  }

  // Order matters: the opening task works on the session, the session refers to its link, and the
  // gateway was built on the server, so each goes before what it uses.
  void TearDown() override {
    opening.reset();
    session.reset();
    other.reset();
    if (link) test::runTask(link->dispose());
    // Eleven seconds outlast both the 2 s a disposed connection waits and the 10 s opening window
    // that can hold it back, so nothing may still be retiring at the check below.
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
  // Lets real time pass for the library's threads without touching the virtual clock.
  static void waitReal(int milliseconds) {
    // The timer writes to this local through a pointer, so the loop has to run until the flag is
    // set before the function returns.
    bool waited = false;
    g_timeout_add_once(
        milliseconds, [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &waited);
    ASSERT_TRUE(runLoopUntil([&] { return waited; }, 5s));
  }

  // Connects the link, opens the session and waits for pictures and an open "input".
  GatewayPeer& stream() {
    // These checks are EXPECT because the function returns a reference, and gtest's ASSERT macros
    // work only in functions that return void. The gateway must have accepted the peer before the
    // session opens.
    test::runTask(link->connect(GatewaySession{base, kMediaTicket}));
    EXPECT_TRUE(runLoopUntil([&] { return gateway->lastPeer() != nullptr && gateway->lastPeer()->isAccepted(); }));
    opening.emplace(session->open());
    EXPECT_TRUE(runLoopUntil([&] { return opening->done(); }, 10s));
    // Rethrows the error of a failed start, which ends the test here with the real cause instead
    // of a wait for pictures that cannot come.
    opening->result();
    EXPECT_TRUE(runLoopUntil([&] { return sink.frames >= 5 && session->isInputOpen(); }, 20s));
    return *gateway->lastPeer();
  }

  // Declared first because `streaming` takes its clock, and members are destroyed in reverse
  // order, so the clock outlives everything that uses it.
  test::VirtualTime time;
  GPtr<SoupServer> server;
  std::string base;
  std::unique_ptr<GatewayServer> gateway;
  // The memory of the client the links belong to.
  StreamingMemory streaming{test::memoryLocalStore(), time.clock};
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  CountingSink sink;
  // Holds on to the link and the sink, so both are declared above it. It is built but not opened:
  // a test may still park it first.
  std::unique_ptr<WebRtcSession> session =
      std::make_unique<WebRtcSession>(*link, sink, WebRtcOptions{.keepIceOnLoopback = true, .audioSink = "fakesink"});
  std::optional<RunningTask<void>> opening;
  // No test connects this link, so an offer made on it stays unanswered; that is how a test keeps
  // a second session in its opening phase.
  std::unique_ptr<GatewayConnection> otherLink = GatewayConnection::pending(streaming);
  std::unique_ptr<WebRtcSession> other;
  std::vector<std::string> logLines;
  // Declared last so that it stops listening before `logLines` is destroyed. Lines logged while
  // the members above are built are not captured.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });
};

TEST_F(WebRtcSessionOnFakeCloud, OffersReceiveOnlyH264AndShowsThePhonesPicture) {
  GatewayPeer& peer = stream();

  const nlohmann::json* offer = nullptr;
  std::vector<std::string> candidates;
  for (const auto& message : peer.received()) {
    // Keeps the first offer only. The pointer leads into the peer's list, which is not added to
    // meanwhile because the main loop does not run in this test after stream().
    if (message["type"] == "offer" && offer == nullptr) offer = &message;
    if (message["type"] == "ice") candidates.push_back(message["payload"]["candidate"]);
  }
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->at("payload").at("video_codec"), "h264");
  const std::string sdp = offer->at("payload").at("sdp");
  EXPECT_NE(sdp.find("a=rtpmap:96 H264/90000"), std::string::npos) << sdp;
  EXPECT_NE(sdp.find("a=rtpmap:111 OPUS/48000/2"), std::string::npos) << sdp;
  EXPECT_NE(sdp.find("m=application"), std::string::npos) << "the input channel exists before the offer";
  EXPECT_EQ(sdp.find("a=sendrecv"), std::string::npos);
  EXPECT_NE(sdp.find("a=group:BUNDLE"), std::string::npos);
  // Transport-wide congestion control for a libwebrtc sender: the extension in both media sections, once each.
  int extensions = 0;
  // The first search insists on id 3 with the full URI and line end; the later ones look for id 3
  // alone. Starting at `at + 1` steps past the match just counted.
  for (auto at = sdp.find("a=extmap:3 " + std::string(kTransportWideCcUri) + "\r\n"); at != std::string::npos;
       at = sdp.find("a=extmap:3 ", at + 1)) {
    ++extensions;
  }
  EXPECT_EQ(extensions, 2) << sdp;
  // The search begins at the data channel's section, so it proves that no header extension is
  // offered there or after it.
  EXPECT_EQ(sdp.find("a=extmap:", sdp.find("m=application")), std::string::npos) << sdp;
  EXPECT_NE(sdp.find("a=rtcp-fb:96 transport-cc"), std::string::npos) << sdp;
  EXPECT_TRUE(logged("webrtc: congestion feedback offered transport-cc+")) << sdp;
  EXPECT_FALSE(candidates.empty());
  // The spaces on both sides make the address match as a whole field, not as the beginning of a
  // longer one.
  for (const auto& candidate : candidates) EXPECT_NE(candidate.find(" 127.0.0.1 "), std::string::npos) << candidate;

  EXPECT_GT(sink.width, 0);
  EXPECT_GT(sink.height, 0);
  EXPECT_TRUE(sink.readable);
  EXPECT_EQ(session->videoCodec(), VideoCodec::h264);
  // Decoding may run ahead of showing, so the decoded count is only a lower bound check, while the
  // shown count must equal what the sink received.
  EXPECT_GE(session->framesDecoded(), session->framesShown());
  EXPECT_EQ(session->framesShown(), sink.frames);

  EXPECT_EQ(session->lastConnectionState(), PeerConnectionState::connected);
  ASSERT_TRUE(session->lastIceState());
  EXPECT_TRUE(*session->lastIceState() == IceConnectionState::connected ||
              *session->lastIceState() == IceConnectionState::completed);
  for (const char* step : {"answer", "applied", "ice", "track", "frame"}) {
    EXPECT_TRUE(session->openSteps().contains(step)) << step;
  }
  EXPECT_EQ(session->openSteps().at("answer"), session->openSteps().at("applied")) << "virtual time stood still";
  for (const char* line :
       {"webrtc[ice] +0 ms: offer handed to the gateway, ", "webrtc[ice] +0 ms: first host candidate",
        "webrtc: answer applied (videoTrack)", "webrtc: audio in the answer: yes",
        "webrtc: video is rendering (via first frame)", "webrtc: connected"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  for (const auto& line : logLines) EXPECT_EQ(line.find(kMediaTicket), std::string::npos) << line;
}

TEST_F(WebRtcSessionOnFakeCloud, ParkedSessionOffersOnlyWhenReleasedAndShowsOnlyWhenUnparked) {
  // Parking comes before the start, so both the offer and the sound are held from the beginning;
  // the session takes the audio mode at once.
  session->park();
  EXPECT_EQ(AudioMode::holder(), session.get());
  test::runTask(link->connect(GatewaySession{base, kMediaTicket}));
  ASSERT_TRUE(runLoopUntil([&] { return gateway->lastPeer() != nullptr && gateway->lastPeer()->isAccepted(); }));
  GatewayPeer& peer = *gateway->lastPeer();
  opening.emplace(session->start(ApiStreamSession(nlohmann::json::object())));
  ASSERT_TRUE(runLoopUntil([&] { return logged("first host candidate"); }, 10s))
      << "the offer is made, applied locally and held";
  // Gives an offer sent by mistake real time to arrive, so the zero below means more than that the
  // loop had not run yet.
  waitReal(100);
  EXPECT_EQ(offersSeen(peer), 0) << "a parked session holds its offer";
  EXPECT_FALSE(opening->done());

  // Releases the offer and nothing else: the session connects and decodes, but stays parked, with
  // picture, input and "frames" still held.
  session->releaseOffer();
  ASSERT_TRUE(runLoopUntil([&] { return opening->done(); }, 10s));
  opening->result();
  EXPECT_EQ(offersSeen(peer), 1);
  ASSERT_TRUE(runLoopUntil([&] { return session->framesDecoded() >= 5; }, 20s));
  EXPECT_EQ(sink.frames, 0) << "decoded but held back";
  EXPECT_FALSE(session->openSteps().contains("frame"));
  ASSERT_NE(peer.phone(), nullptr);
  std::vector<std::vector<std::uint8_t>> pictures;
  auto watch = session->frames.listen([&](const std::vector<std::uint8_t>& picture) { pictures.push_back(picture); });
  // The channel must be open first, otherwise the missing input could be explained by a closed
  // channel and not by parking.
  ASSERT_TRUE(runLoopUntil([&] { return session->isInputOpen(); }, 10s));
  session->sendInput({{"type", "key"}, {"code", 4}});
  peer.phone()->openFrames();
  peer.phone()->sendPicture(std::vector<std::uint8_t>(1000, 7));
  ASSERT_TRUE(runLoopUntil([&] { return peer.phone()->isFramesOpen(); }, 10s));
  waitReal(300);
  EXPECT_TRUE(pictures.empty()) << "frames pictures are dropped while parked";
  EXPECT_TRUE(peer.phone()->inputMessages().empty()) << "input is dropped while parked";
  EXPECT_EQ(AudioMode::holder(), session.get());
  ASSERT_TRUE(runLoopUntil([&] { return logged("webrtc: audio track attached"); }, 10s));

  // The loop does not run between this call and the next check, so the one picture in the sink was
  // handed over by unpark() itself.
  session->unpark();
  EXPECT_EQ(sink.frames, 1) << "the newest picture decoded while held shows at once, not a frame later";
  EXPECT_EQ(AudioMode::holder(), nullptr);
  EXPECT_FALSE(session->isVideoHeld());
  ASSERT_TRUE(runLoopUntil([&] { return sink.frames >= 3; }, 10s));
  EXPECT_TRUE(session->openSteps().contains("frame"));
  EXPECT_TRUE(logged("webrtc: taken over, picture and sound on"));
  EXPECT_FALSE(logged("webrtc: audio live"));
  // The warm-up runs on the virtual clock, so the wait for three pictures above did not bring it
  // any closer.
  time.clock.advance(WebRtcSession::kAudioWarmUp);
  EXPECT_TRUE(logged("webrtc: audio live"));
  session->unpark();  // not parked any more: nothing happens
  EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                          [](const std::string& line) { return line.find("taken over") != std::string::npos; }),
            1);
}

TEST_F(WebRtcSessionOnFakeCloud, DisposeRetiresAfterTwoSecondsAndNeverWhileAnotherSessionOpens) {
  stream();
  // Another session starts and waits for an answer its link will never bring: its opening window stays open.
  other = std::make_unique<WebRtcSession>(*otherLink, sink,
                                          WebRtcOptions{.keepIceOnLoopback = true, .audioSink = "fakesink"});
  // Local to the test, so this task is gone before TearDown destroys `other`, on which it runs.
  RunningTask<void> otherOpening(other->open());
  ASSERT_TRUE(runLoopUntil(
      [&] {
        // The first such line came from `session` in stream(); the second shows that `other` has
        // reached its wait for an answer.
        return std::count_if(logLines.begin(), logLines.end(), [](const std::string& line) {
                 return line.find("offer handed to the gateway") != std::string::npos;
               }) == 2;
      },
      10s));
  EXPECT_EQ(OpeningWindow::openCount(), 1);

  test::runTask(session->dispose());
  EXPECT_TRUE(session->isDisposed());
  EXPECT_EQ(WebRtcSession::retiringCount(), 1);
  // Stops at 1999 ms of the 2 s; the single millisecond added below reaches the limit exactly,
  // which pins the delay from both sides.
  time.clock.advance(WebRtcSession::retireAfter - 1ms);
  test::drainLoop();
  EXPECT_EQ(WebRtcSession::retiringCount(), 1) << "not before its 2 s";
  time.clock.advance(1ms);
  test::drainLoop();
  EXPECT_EQ(WebRtcSession::retiringCount(), 1) << "not while the other session is opening";
  time.clock.advance(OpeningWindow::kLimit);
  test::drainLoop();
  EXPECT_EQ(WebRtcSession::retiringCount(), 0);
  // About 12 s of virtual time have passed since the offer, 2 s and then 10 s, still short of the
  // 15 s answer limit. The window has ended, but the start itself goes on waiting.
  EXPECT_FALSE(otherOpening.done());
}

TEST_F(WebRtcSessionOnFakeCloud, IceServersOfALiveConnectionAreReconfiguredOnceWhenTheyChange) {
  stream();
  const auto lines = [&] {
    return std::count_if(logLines.begin(), logLines.end(),
                         [](const std::string& line) { return line.find("reconfigured") != std::string::npos; });
  };
  EXPECT_EQ(session->serversInUse(), nlohmann::json::array());
  const nlohmann::json servers = nlohmann::json::parse(R"([{"urls": ["stun:127.0.0.1:3478"]}])");
  session->updateIceServers(servers);
  // The same list again must change nothing, so a single "reconfigured" line is expected for two
  // calls.
  session->updateIceServers(servers);
  EXPECT_EQ(lines(), 1);
  EXPECT_EQ(session->serversInUse(), servers);
  // Comes after a real update, so this different list must not replace it: `other` is expected to
  // start with `servers`.
  streaming.iceServers.seed(nlohmann::json::parse(R"([{"urls": "stun:127.0.0.1:9"}])"));

  // The client's next session starts with them, seeding having ended; a session of another client does not.
  const WebRtcOptions media{.keepIceOnLoopback = true, .audioSink = "fakesink"};
  other = std::make_unique<WebRtcSession>(*otherLink, sink, media);
  RunningTask<void> otherOpening(other->open());
  // A separate memory makes this session another client. It is declared before the link and
  // session that use it, so it is destroyed after them.
  StreamingMemory elsewhere{test::memoryLocalStore(), time.clock};
  test::PhoneOnLoopback::decideH264(elsewhere.codecChoice);
  GatewayConnection strangerLink(elsewhere);
  auto stranger = std::make_unique<WebRtcSession>(strangerLink, sink, media);
  RunningTask<void> strangerOpening(stranger->open());
  // The list in use is empty as an optional until a session has chosen its servers, which is not
  // the same as having chosen an empty array.
  ASSERT_TRUE(runLoopUntil([&] { return other->serversInUse() && stranger->serversInUse(); }));
  EXPECT_EQ(other->serversInUse(), servers);
  EXPECT_EQ(stranger->serversInUse(), nlohmann::json::array());
  test::runTask(stranger->dispose());
}

TEST_F(WebRtcSessionOnFakeCloud, InputArrivesExactlyAndFramesPicturesArriveWhole) {
  // Must be set before stream() brings the phone up. With 16384-byte chunks the 40000-byte picture
  // below travels as 16384 + 16384 + 7232 bytes.
  gateway->script().phone.frameChunkSize = 16 * 1024;
  GatewayPeer& peer = stream();
  ASSERT_NE(peer.phone(), nullptr);

  // The ordered type keeps keys as written, so dump() gives the exact text to expect; plain json
  // would sort them and put "pointer_id" first. The accented text checks that UTF-8 passes
  // unchanged.
  const std::vector<nlohmann::ordered_json> inputs = {
      {{"type", "touch_down"}, {"x", 0.25}, {"y", 0.5}, {"pointer_id", 0}},
      {{"type", "text"}, {"text", "héllo ✓"}, {"paste", true}},
  };
  for (const auto& input : inputs) session->sendInput(input);
  ASSERT_TRUE(runLoopUntil([&] { return peer.phone()->inputMessages().size() >= inputs.size(); }, 5s));
  // The wait accepts more messages than were sent; this equality catches duplicates and guards the
  // indexing below.
  ASSERT_EQ(peer.phone()->inputMessages().size(), inputs.size());
  for (std::size_t index = 0; index < inputs.size(); ++index) {
    EXPECT_EQ(peer.phone()->inputMessages()[index], inputs[index].dump());
  }

  std::vector<std::vector<std::uint8_t>> pictures;
  auto watch = session->frames.listen([&](const std::vector<std::uint8_t>& picture) { pictures.push_back(picture); });
  std::vector<std::uint8_t> picture(40000);
  // The bytes count up and wrap after 255, so byte 300 holds 44 and a shifted position shows in
  // the comparison.
  std::iota(picture.begin(), picture.end(), std::uint8_t{0});
  peer.phone()->openFrames();
  peer.phone()->sendPicture(picture);
  ASSERT_TRUE(runLoopUntil([&] { return !pictures.empty(); }, 20s));
  ASSERT_EQ(pictures.size(), 1U);
  EXPECT_EQ(pictures[0], picture);
}

TEST_F(WebRtcSessionOnFakeCloud, DisposeStopsPicturesAndInput) {
  GatewayPeer& peer = stream();
  test::runTask(session->dispose());
  // Read only once disposal has finished, so pictures shown up to that point do not count against
  // the session.
  const int shown = sink.frames;
  EXPECT_FALSE(session->isInputOpen());
  session->sendInput({{"type", "key"}, {"code", 4}});
  // The phone keeps streaming meanwhile; nothing of it may reach the sink.
  bool waited = false;
  g_timeout_add_once(
      300, [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &waited);
  ASSERT_TRUE(runLoopUntil([&] { return waited; }, 5s));
  EXPECT_EQ(sink.frames, shown) << "no picture after dispose";
  EXPECT_TRUE(peer.phone()->inputMessages().empty());
  // Listening on a closed stream yields a connection that was never connected, instead of an
  // error.
  EXPECT_FALSE(session->frames.listen([](const std::vector<std::uint8_t>&) {}).connected())
      << "the event streams are closed";
}

}  // namespace
}  // namespace zelvo::api
