// One phone's whole streaming topology against the service double's gateway and real phone, in virtual time.

#include <gtest/gtest.h>

#include <algorithm>

#include "../api/endpoint_fixture.h"
#include "core/stream/phone_stream.h"
#include "core/util/debug_log.h"
#include "support/phone_on_loopback.h"
#include "support/settled_warmup_host.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Opens, drops, takes over and closes a phone's stream, and checks what the stream reports against
// the sessions and sockets the double has seen. Tests call openNow for an opening that runs to its
// end, or hold the opening as a running task to interfere halfway. Network and media run in real
// time through the loop, while back-offs and other timers wait on the virtual clock until a test
// moves it. A test closes its stream before expectNothingLeft, which waits for every socket to be
// closed and for as many sessions closed as asked.
struct PsCountingSink : api::FrameSink {
  void showFrame(const api::VideoFrame& frame) override {
    ++frames;
    width = frame.width();
  }
  int frames = 0;
  int width = 0;
};

class PhoneStreamOnFakeCloud : public api::test::Endpoints {
 protected:
  ~PhoneStreamOnFakeCloud() override {
    // The stream may hold a pointer to the warm-ups, so it goes before them.
    stream.reset();
    warmups.reset();
    time.clock.advance(11s);
    test::runLoopFor(200ms);
    test::drainLoop();
  }

  // Without warm-ups the stream has nothing to take over and opens cold.
  std::unique_ptr<PhoneStream> makeStream(PhoneWarmups* warm = nullptr) {
    return std::make_unique<PhoneStream>(*api, "ph_work", sink, test::PhoneOnLoopback::media(), warm, time.clock);
  }
  StreamOpened openNow(StreamOpen how = {}) {
    test::RunningTask<StreamOpened> opening(stream->open(std::move(how)));
    EXPECT_TRUE(test::runLoopUntil([&] { return opening.done(); }, 20s));
    return opening.result();
  }
  bool picturesFlow(int atLeast = 3) {
    // Counted from the frames already shown, so it also proves that pictures go on after a
    // reconnect: with 40 shown it waits for 43.
    const int before = sink.frames;
    return test::runLoopUntil([&] { return sink.frames >= before + atLeast; }, 20s);
  }
  std::size_t sessionsAsked() const { return cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").size(); }
  std::size_t sessionsClosed() const { return cloud.requestsTo("DELETE", "/v1/sessions/{session}").size(); }
  bool logged(std::string_view text) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != line.npos; });
  }
  // Nothing of the stream is left: every gateway socket closed, every media session retired, every session closed.
  void expectNothingLeft() {
    // None of the waits below moves the virtual clock, so what is due on it within 11 s is let go
    // first.
    time.clock.advance(11s);
    EXPECT_TRUE(test::runLoopUntil([&] {
      return std::none_of(phone.gateway.peers().begin(), phone.gateway.peers().end(),
                          [](const auto& peer) { return peer->isOpen(); });
    }, 10s));
    EXPECT_TRUE(test::runLoopUntil([&] { return api::WebRtcSession::retiringCount() == 0; }, 10s));
    // Equal counts are wanted over the whole test, so sessions of earlier attempts are included.
    EXPECT_TRUE(test::runLoopUntil([&] { return sessionsClosed() == sessionsAsked(); }, 10s))
        << sessionsClosed() << " of " << sessionsAsked() << " sessions closed";
  }

  test::VirtualTime time;
  test::PhoneOnLoopback phone{cloud, api->streaming()};
  PsCountingSink sink;
  test::SettledWarmupHost host{*api};
  std::unique_ptr<PhoneWarmups> warmups;
  std::unique_ptr<PhoneStream> stream;
  std::vector<std::string> log;
  // The last member, so it stops listening before the log is destroyed.
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(PhoneStreamOnFakeCloud, AColdOpenReachesTheFirstPictureAndClosesItsSessionOnce) {
  stream = makeStream();
  std::vector<StreamStep> steps;
  // Connected before the opening, as the session step is the first to be announced.
  ScopedConnection watch = stream->stepChanged.listen([&](StreamStep step) { steps.push_back(step); });
  EXPECT_EQ(openNow(), StreamOpened::negotiated);
  EXPECT_TRUE(picturesFlow());
  EXPECT_EQ(sink.width, 360);
  EXPECT_EQ(steps, (std::vector{StreamStep::session, StreamStep::dial, StreamStep::webrtc}));
  const auto reached = stream->openSteps();
  for (const char* step : {"session", "socket", "answer", "frame"}) EXPECT_TRUE(reached.contains(step)) << step;
  // The recorded values can be compared: the session is reached no later than the socket.
  EXPECT_LE(reached.at("session"), reached.at("socket"));
  EXPECT_EQ(sessionsAsked(), 1u);
  EXPECT_TRUE(logged("viewer[session]: ok, dialing " + cloud.gatewayUrl()));
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
    return stream->tickets().held() && line.find(stream->tickets().held()->ticket()) != line.npos;
  })) << "no ticket in the log";

  // The first close hands back a value, the second has nothing left to close and gives none.
  EXPECT_TRUE(stream->close().has_value());
  EXPECT_FALSE(stream->close().has_value()) << "the session is closed once";
  expectNothingLeft();
  EXPECT_EQ(sessionsClosed(), 1u);
}

TEST_F(PhoneStreamOnFakeCloud, AWarmPhoneIsTakenOverWithoutAskingAnotherSession) {
  // A ready list with only an address on this computer, so no outside server is needed.
  api->streaming().iceServers.seed(nlohmann::json::array({{{"urls", "stun:127.0.0.1:9"}}}));
  warmups = std::make_unique<PhoneWarmups>(host, time.clock);
  // Set before begin, so that the warm link already uses the loopback media.
  warmups->mediaOptions = test::PhoneOnLoopback::media();
  warmups->begin("ph_work", WarmStage::details, true);
  // The warm-up must be ready first, so that the stream finds a finished link to take over.
  ASSERT_TRUE(test::runLoopUntil([&] { return warmups->current() && warmups->current()->ready; }, 20s));
  ASSERT_EQ(sessionsAsked(), 1u) << "the warm-up's background session";

  stream = makeStream(warmups.get());
  EXPECT_EQ(openNow(), StreamOpened::negotiated);
  EXPECT_TRUE(picturesFlow());
  EXPECT_EQ(sessionsAsked(), 1u) << "no second stream session";
  EXPECT_EQ(phone.gateway.peers().size(), 1u) << "the warm link's socket is the one in use";
  EXPECT_TRUE(logged("viewer[open]: taking over a load"));
  EXPECT_TRUE(stream->warmAge().has_value());
  EXPECT_EQ(warmups->current(), nullptr) << "handed over";
  ASSERT_TRUE(stream->tickets().held()) << "the background session passed to the stream's keeper";
  // The session in the keeper is the very one the stream runs on.
  EXPECT_EQ(stream->tickets().held()->sessionId(), *stream->sessionId());
  EXPECT_TRUE(stream->tickets().live());
  stream->close();
  expectNothingLeft();
}

TEST_F(PhoneStreamOnFakeCloud, ADroppedGatewayIsRejoinedWithTheKeptTicket) {
  stream = makeStream();
  stream->setAutoReconnect(true);
  ASSERT_EQ(openNow(), StreamOpened::negotiated);
  ASSERT_TRUE(picturesFlow());
  std::vector<std::optional<std::string>> scheduled;
  // A notice with a text announces a coming attempt; an empty one, as in the next test, says there
  // will be none.
  ScopedConnection watch = stream->reconnecting.listen([&](const auto& why) { scheduled.push_back(why); });

  // 1001 is the WebSocket code for an endpoint going away, and the stream answers it with another
  // attempt.
  phone.gateway.lastPeer()->close(1001, "going away");
  ASSERT_TRUE(test::runLoopUntil([&] { return !scheduled.empty(); }, 10s));
  ASSERT_TRUE(scheduled.front().has_value());
  time.clock.advance(1s);  // the first back-off is at most 1 s
  // The gateway still lists the dropped peer, so the second entry is the new connection.
  ASSERT_TRUE(test::runLoopUntil([&] { return phone.gateway.peers().size() == 2 && stream->isNegotiated(); }, 20s));
  EXPECT_TRUE(picturesFlow());
  EXPECT_TRUE(logged("viewer[ticket]: reattaching with the ticket in hand"));
  EXPECT_EQ(sessionsAsked(), 1u) << "the kept ticket, no new session";
  stream->close();
  expectNothingLeft();
}

TEST_F(PhoneStreamOnFakeCloud, AFinalEndIsNotReconnected) {
  stream = makeStream();
  stream->setAutoReconnect(true);
  ASSERT_EQ(openNow(), StreamOpened::negotiated);
  std::vector<std::optional<std::string>> scheduled;
  ScopedConnection watch = stream->reconnecting.listen([&](const auto& why) { scheduled.push_back(why); });
  std::optional<api::GatewayEnd> end;
  ScopedConnection endWatch = stream->ended.listen([&](const api::GatewayEnd& e) { end = e; });

  // Unlike the 1001 above, this close counts as final.
  phone.gateway.lastPeer()->close(4409, "replaced");
  ASSERT_TRUE(test::runLoopUntil([&] { return end.has_value(); }, 10s));
  EXPECT_TRUE(end->isFinal());
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_FALSE(scheduled.front().has_value()) << "refused";
  // Far beyond the first back-off of at most 1 s, so a retry scheduled by mistake would show as a
  // second peer.
  time.clock.advance(30s);
  test::runLoopFor(100ms);
  EXPECT_EQ(phone.gateway.peers().size(), 1u);
  stream->close();
  expectNothingLeft();
}

TEST_F(PhoneStreamOnFakeCloud, ClosingDuringEachOpenStepLeavesNothingBehind) {
  for (StreamStep at : {StreamStep::session, StreamStep::dial, StreamStep::webrtc}) {
    SCOPED_TRACE(std::string(streamStepName(at)));
    stream = makeStream();
    bool reached = false;
    // Once set it stays set, because the stream may move on to a later step before the loop looks.
    ScopedConnection watch = stream->stepChanged.listen([&](StreamStep step) { reached = reached || step == at; });
    test::RunningTask<StreamOpened> opening(stream->open());
    ASSERT_TRUE(test::runLoopUntil([&] { return reached; }, 20s));
    stream->close();
    ASSERT_TRUE(test::runLoopUntil([&] { return opening.done(); }, 20s));
    // An opening overtaken by a close still finishes, and reports itself as stale instead of
    // failing.
    EXPECT_EQ(opening.result(), StreamOpened::stale);
    expectNothingLeft();
    stream.reset();
  }
  EXPECT_TRUE(logged("viewer[retry]: closing ")) << "the session that came after the close was let go";
}

TEST_F(PhoneStreamOnFakeCloud, ANewAttemptDuringTheSessionWaitLetsTheLateSessionGo) {
  stream = makeStream();
  bool inSession = false;
  ScopedConnection watch = stream->stepChanged.listen([&](StreamStep step) { inSession = step == StreamStep::session; });
  test::RunningTask<StreamOpened> first(stream->open());
  // Checked without running the loop: starting the task already takes the opening to its session
  // step.
  ASSERT_TRUE(inSession);
  // The same stream is opened again, which makes the first attempt stale while its session request
  // is still out.
  test::RunningTask<StreamOpened> second(stream->open());
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() && second.done(); }, 20s));
  EXPECT_EQ(first.result(), StreamOpened::stale);
  EXPECT_EQ(second.result(), StreamOpened::negotiated);
  EXPECT_TRUE(picturesFlow());
  // Two sessions were asked for and one is closed while the stream keeps running on the other.
  ASSERT_TRUE(test::runLoopUntil([&] { return sessionsClosed() == 1; }, 10s));
  EXPECT_EQ(sessionsAsked(), 2u);
  const std::string closed = cloud.requestsTo("DELETE", "/v1/sessions/{session}").front().path;
  // The path of the request ends in the session's id, which tells the two sessions apart.
  EXPECT_FALSE(closed.ends_with("/" + *stream->sessionId())) << "the late session, not the one in use";
  EXPECT_TRUE(logged("viewer[retry]: closing "));
  stream->close();
  expectNothingLeft();
}

}  // namespace
}  // namespace zelvo
