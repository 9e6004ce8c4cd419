// The link against the service double's gateway: tickets, keepalive, ends and parking.

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "core/api/gateway/gateway_connection.h"
#include "core/util/debug_log.h"
#include "gateway/gateway_server.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using fakecloud::GatewayPeer;
using fakecloud::GatewayServer;
using nlohmann::json;
using test::RunningTask;
using test::runLoopUntil;

// "+", "&" and "%" must reach the gateway as they are.
constexpr const char* kLinkTicket = "tk+7&x%41=";

// Turns the loop until the answer settles, then gives the exception's text, or "" when the answer
// came without one. The future is a parameter of the coroutine, not a capture: the temporary
// lambda is gone after this statement, while parameters live on in the coroutine's frame.
std::string failureText(Future<std::string> answer) {
  RunningTask<std::string> waiting([](Future<std::string> f) -> Task<std::string> { co_return co_await f; }(answer));
  runLoopUntil([&] { return waiting.done(); }, 5s);
  try {
    waiting.result();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// Runs a real HTTP server and the link under test in one main loop. Two things have to be moved by
// hand: bytes on the sockets travel while runLoopUntil() turns the loop, and the link's timers
// fire when a test advances time.clock. A step that needs both must advance the clock first and
// then wait.
class GatewayOnFakeCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    server.reset(soup_server_new(nullptr, nullptr));
    ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server.get());
    base = "ws://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // The comparison is exact. A ticket that had its "+" read as a space, was cut at "&" or had
    // "%41" turned into "A" is unknown here and gets refused.
    gateway = std::make_unique<GatewayServer>(server.get(), [](std::string_view ticket) {
      return ticket == kLinkTicket ? std::optional<std::string>("device-7") : std::nullopt;
    });
  }

  void TearDown() override {
    // Disposal is a task and needs the loop, so it comes before anything is destroyed. The 11 s
    // pass the 10 s after which a retired socket is closed, and the gateway goes before the server
    // it was built on.
    if (link) test::runTask(link->dispose());
    time.clock.advance(11s);  // sockets retired "later" close now
    link.reset();
    gateway.reset();
    soup_server_disconnect(server.get());
    test::drainLoop();
  }

  // Connects with the ticket and waits until the gateway accepted it.
  GatewayPeer& connect(std::string ticket = kLinkTicket) {
    // Counted before dialling, so that a peer left from an earlier connect() in the same test
    // cannot satisfy the wait below.
    std::size_t before = gateway->peers().size();
    test::runTask(link->connect(GatewaySession{base, std::move(ticket)}));
    EXPECT_TRUE(runLoopUntil([&] { return gateway->peers().size() > before && gateway->lastPeer()->isAccepted(); }));
    return *gateway->lastPeer();
  }

  test::VirtualTime time;
  GPtr<SoupServer> server;
  std::string base;
  std::unique_ptr<GatewayServer> gateway;
  StreamingMemory streaming{test::memoryLocalStore(), time.clock};
  // Members are initialised in the order they are declared: the link needs streaming, streaming
  // needs time.clock, and endWatch below needs the link. Moving one of them up would use an object
  // that does not exist yet.
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  std::vector<GatewayEnd> ends;
  ScopedConnection endWatch = link->ended.listen([this](const GatewayEnd& end) { ends.push_back(end); });
  std::vector<std::string> logLines;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });
};

TEST_F(GatewayOnFakeCloud, TheTicketInTheAddressIsAcceptedAlsoOnResume) {
  GatewayPeer& first = connect();
  EXPECT_EQ(first.ticketWay(), fakecloud::TicketWay::address);
  EXPECT_EQ(first.deviceId(), "device-7");

  // A resume dials a second socket while the first is still open, so the gateway now has two peers
  // and `first` stays valid for the checks on its close.
  test::runTask(link->resume(GatewaySession{base, kLinkTicket}));
  ASSERT_TRUE(runLoopUntil([&] { return gateway->peers().size() == 2 && gateway->lastPeer()->isAccepted(); }));
  time.clock.advance(10s);
  ASSERT_TRUE(runLoopUntil([&] { return !first.isOpen(); }));
  EXPECT_EQ(first.closeCode(), 4000) << "the socket replaced by a resume is retired 10 s later";
  EXPECT_TRUE(ends.empty()) << "a retired socket is not the link's end";
}

TEST_F(GatewayOnFakeCloud, FiveSecondsOfSilenceEndTheLinkAsSilent) {
  gateway->script().silent = true;
  // Asked for before there is a socket: the offer is kept and becomes the first message once the
  // link is connected.
  auto answer = link->negotiate("v=0");
  GatewayPeer& peer = connect();
  // At 4.9 s the pings of seconds 1, 2, 3 and 4 have gone out, which makes five messages with the
  // offer. Message 2 is the ping of second 2, sent 2.9 s ago, hence the 2,900,000 microseconds
  // subtracted below.
  time.clock.advance(4900ms);
  ASSERT_TRUE(runLoopUntil([&] { return peer.received().size() == 5; })) << "the offer, then a ping every second";
  EXPECT_EQ(peer.received()[0]["type"], "offer");
  EXPECT_EQ(peer.received()[2]["payload"]["t"].get<std::int64_t>(),
            time.clock.now().time_since_epoch().count() - 2900000);
  EXPECT_TRUE(ends.empty());

  // This completes the 5 s. The end is told from inside advance(), so it can be checked without
  // turning the loop.
  time.clock.advance(100ms);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].silent);
  // The link gave up by its own timer and no close frame came in, so there is no code to report.
  EXPECT_FALSE(ends[0].closeCode);
  EXPECT_FALSE(link->isConnected());
  EXPECT_EQ(failureText(answer), kGatewayClosed);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "gateway: nothing heard for 5s, treating the socket as dead"),
            logLines.end());
  time.clock.advance(10s);
  ASSERT_TRUE(runLoopUntil([&] { return !peer.isOpen(); }));
  EXPECT_EQ(peer.closeCode(), 4000);
}

TEST_F(GatewayOnFakeCloud, PongsKeepTheLinkAliveAndGradeTheRoundTrip) {
  std::vector<std::pair<std::chrono::microseconds, StreamQuality>> grades;
  auto watch = link->quality.listen([&](auto rtt, auto grade) { grades.emplace_back(rtt, grade); });
  GatewayPeer& peer = connect();
  // One second at a time, so that each pong is read before the clock moves on. A single jump of 12
  // s would pass the 5 s silence limit with no pong handled.
  for (std::size_t second = 1; second <= 12; ++second) {
    time.clock.advance(1s);
    ASSERT_TRUE(runLoopUntil([&] { return grades.size() == second; }));
  }
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(grades.back(), std::make_pair(0us, StreamQuality::excellent)) << "virtual time stands still meanwhile";

  // A pong carries back the time its ping was sent, in microseconds. One dated 199,000 before now
  // therefore measures 199 ms, which is graded fair.
  peer.send("pong", {{"t", time.clock.now().time_since_epoch().count() - 199000}});
  ASSERT_TRUE(runLoopUntil([&] { return grades.size() == 13; }));
  EXPECT_EQ(grades.back(), std::make_pair(std::chrono::microseconds(199ms), StreamQuality::fair));
  // Had this been measured, the fourteenth grade would hold the whole time since the clock's epoch
  // instead of 0.
  peer.send("pong", {{"t", 0}});
  time.clock.advance(1s);
  ASSERT_TRUE(runLoopUntil([&] { return grades.size() == 14; }));
  EXPECT_EQ(grades.back().first, 0us) << "a pong with t 0 measured nothing; the next beat's did";
}

TEST_F(GatewayOnFakeCloud, SessionReplacedEndsTheLinkWhileTheSocketStaysOpen) {
  GatewayPeer& peer = connect();
  peer.send("error", {{"code", "session_replaced"}, {"message", "elsewhere"}});
  // The error message itself ends the link, without waiting for a close. That is why the end has
  // no close code and the socket still counts as connected.
  ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
  EXPECT_TRUE(ends[0].replaced());
  EXPECT_FALSE(ends[0].closeCode);
  EXPECT_EQ(ends[0].message(), "This phone was opened on another device");
  EXPECT_TRUE(link->isConnected());
  EXPECT_TRUE(peer.isOpen());
}

TEST_F(GatewayOnFakeCloud, EndsGiveTheUsersSentenceAndFailThePendingAnswer) {
  struct Case {
    const char* name;
    std::optional<json> error;
    int code;
    const char* reason;
    const char* sentence;
    const char* failure;
  };
  // `error` is sent just before the close, and `failure` is how the pending answer's exception
  // text begins. The code alone does not decide: 4401 means signed out with one reason and an
  // expired ticket with another, and 1001 means maintenance only after the matching error. The
  // gateway's own words are trimmed and capitalised, so "  anna watches " becomes "Anna watches".
  const Case cases[] = {
      {"in use", std::nullopt, 4429, "", "Someone else is watching this phone right now", "GatewayEnded("},
      {"in use, in the gateway's words", json{{"code", "watching"}, {"message", "  anna watches "}}, 4429, "",
       "Anna watches", "GatewayEnded("},
      {"too much", std::nullopt, 1008, "", "The connection was sending too much. Try again", "GatewayEnded("},
      {"signed out", std::nullopt, 4401, "Control Plane logout", "This stream ended because you were signed out",
       "GatewayEnded("},
      {"ticket refused", std::nullopt, 4401, "ticket refused", "The stream closed", "GatewayTicketExpired"},
      {"maintenance", json{{"code", "device_maintenance"}}, 1001, "", "This phone is in maintenance", "GatewayEnded("},
      {"going away", std::nullopt, 1001, "", "The stream closed", kGatewayClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One link goes through all the cases, so an ended link has to accept a new session. The list
    // is cleared because the checks read ends[0].
    ends.clear();
    GatewayPeer& peer = connect();
    // Nothing turns the loop between here and the close, so the gateway has had no chance to
    // answer and the offer is still pending when the link ends.
    auto answer = link->negotiate("v=0");
    if (c.error) peer.send("error", *c.error);
    peer.close(c.code, c.reason);
    ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(ends[0].closeCode, c.code);
    EXPECT_EQ(ends[0].message(), c.sentence);
    // rfind() from position 0 tests for a prefix; the text after "GatewayEnded(" is left open.
    EXPECT_EQ(failureText(answer).rfind(c.failure, 0), 0u) << failureText(answer);
  }
}

TEST_F(GatewayOnFakeCloud, AWrongTicketIsRefusedWith4401) {
  auto answer = link->negotiate("v=0");
  // This is what would be left of the right ticket if it were cut at its "&".
  test::runTask(link->connect(GatewaySession{base, "tk+7"}));
  ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
  EXPECT_EQ(ends[0].closeCode, 4401);
  EXPECT_FALSE(ends[0].isFinal());
  EXPECT_EQ(failureText(answer), GatewayTicketExpired().what());
}

TEST_F(GatewayOnFakeCloud, ParkingHoldsWhatTheViewerMustSeeUntilUnpark) {
  std::vector<int> rotations;
  std::vector<std::string> busy;
  auto r = link->rotationTold.listen([&](int turns) { rotations.push_back(turns); });
  auto b = link->phoneBusy.listen([&](const std::string& code) { busy.push_back(code); });
  GatewayPeer& peer = connect();
  link->park();
  link->setVisibility(true);  // dropped
  link->setKeyboardSync();    // queued
  link->sendClientStats({{"fps", 30}});
  // The turns are cut to a whole number, so 3.7 counts as 3. The 4 that follows is ignored and
  // does not replace it.
  peer.send("rotation", {{"rotation", 3.7}});
  peer.send("rotation", {{"rotation", 4}});
  peer.send("error", {{"code", "phone_starting"}});
  peer.send("error", {{"code", "device_maintenance"}, {"message", "Back at noon"}});
  // Messages on one socket arrive in order. Once the viewer count is 2, the rotations and errors
  // sent before it have been handled too, and the empty lists below mean they were held back, not
  // late.
  peer.send("viewers", {{"count", 2}});
  ASSERT_TRUE(runLoopUntil([&] { return link->viewerCount() == 2; }));
  EXPECT_TRUE(rotations.empty());
  EXPECT_TRUE(busy.empty());
  // Stats pass through while parked. Had the visibility or the keyboard message gone out as well,
  // it would have come before them.
  ASSERT_TRUE(runLoopUntil([&] { return peer.received().size() == 1; }));
  EXPECT_EQ(peer.received()[0]["type"], "client_stats");

  // What was held is told from inside unpark(). The maintenance error is not among the busy codes;
  // it waits for the end of the link instead.
  link->unpark();
  EXPECT_EQ(rotations, std::vector<int>{3});
  EXPECT_EQ(busy, std::vector<std::string>{"phone_starting"});
  // Two messages in total, so the visibility change was dropped for good and not sent late.
  ASSERT_TRUE(runLoopUntil([&] { return peer.received().size() == 2; }));
  EXPECT_EQ(peer.received()[1]["type"], "keyboard_sync");

  peer.close(1001, "");
  ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
  EXPECT_TRUE(ends[0].maintenance()) << "the error that came while parked was remembered at once";
  EXPECT_EQ(ends[0].message(), "Back at noon");
}

}  // namespace
}  // namespace zelvo::api
