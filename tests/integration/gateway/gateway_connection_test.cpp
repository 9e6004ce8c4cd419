#include "core/api/gateway/gateway_connection.h"

#include <gtest/gtest.h>

#include "core/util/debug_log.h"
#include "integration/gateway/scripted_gateway.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::RunningTask;
using test::runLoopUntil;

constexpr const char* kTicket = "tk+a&b%c=d";

template <typename T>
std::exception_ptr failureOf(Future<T> future) {
  RunningTask<T> running([](Future<T> f) -> Task<T> { co_return co_await f; }(future));
  runLoopUntil([&] { return running.done(); }, 5s);
  try {
    running.result();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::string textOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class GatewayLink : public ::testing::Test {
 protected:
  test::VirtualTime time;
  test::ScriptedGateway gateway;
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending();
  std::vector<GatewayEnd> ends;
  ScopedConnection endWatch = link->ended.listen([this](const GatewayEnd& end) { ends.push_back(end); });
  std::vector<std::string> logLines;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });

  GatewaySession session(std::string base = {}) { return {base.empty() ? gateway.base() : base, kTicket}; }

  void connect() {
    test::runTask(link->connect(session()));
    ASSERT_TRUE(gateway.waitForPeers(1));
  }

  ~GatewayLink() override {
    if (link) test::runTask(link->dispose());
    time.clock.advance(11s);  // sockets retired "later" close now
  }
};

TEST_F(GatewayLink, DialsTheConnectAddressWithTheTicketEncodedAndTheClientHeaders) {
  test::runTask(link->connect(session(gateway.base() + "/v1/connect/")));
  ASSERT_TRUE(gateway.waitForPeers(1));
  EXPECT_EQ(gateway.last().params["ticket"], kTicket) << "the gateway decodes what the client encoded";
  EXPECT_EQ(gateway.last().rawQuery, "ticket=tk%2Ba%26b%25c%3Dd");
  EXPECT_EQ(gateway.last().headers["X-Client-Platform"], "linux");
  EXPECT_FALSE(gateway.last().headers["X-Client-Version"].empty());

  test::runTask(link->resume(session()));
  ASSERT_TRUE(gateway.waitForPeers(2));
  EXPECT_EQ(gateway.last().rawQuery, "ticket=tk%2Ba%26b%25c%3Dd&resume=1");
  EXPECT_EQ(gateway.last().params["ticket"], kTicket);
}

TEST_F(GatewayLink, ADialFailureNeverShowsTheTicket) {
  std::string deadBase;
  {
    test::ScriptedGateway gone;
    deadBase = gone.base();
  }
  try {
    test::runTask(link->resume(session(deadBase)));
    FAIL() << "the dial should fail";
  } catch (const GatewayDialFailed& error) {
    std::string text = error.what();
    EXPECT_NE(text.find("ticket=***&resume=1"), std::string::npos) << text;
    EXPECT_EQ(text.find("tk+a"), std::string::npos) << text;
    EXPECT_EQ(text.find("tk%2Ba"), std::string::npos) << text;
  }
  for (const auto& line : logLines) EXPECT_EQ(line.find("tk"), std::string::npos) << line;
}

TEST_F(GatewayLink, QueuedCandidatesLeaveAfterTheirOfferAndTheAnswerCarriesCapabilities) {
  link->sendIce({{"candidate", "c1"}});
  link->setKeyboardSync();
  auto answer = link->negotiate("v=0 offer", "h264");
  link->sendIce({{"candidate", "c2"}});
  connect();
  ASSERT_TRUE(gateway.waitForReceived(4));
  EXPECT_EQ(gateway.last().receivedTypes(), (std::vector<std::string>{"offer", "ice", "ice", "keyboard_sync"}));
  EXPECT_EQ(gateway.last().received[0].dump(),
            R"({"payload":{"sdp":"v=0 offer","video_codec":"h264"},"type":"offer"})");
  EXPECT_EQ(gateway.last().received[1]["payload"]["candidate"], "c1");

  gateway.send("answer", {{"sdp", "v=0 answer"}, {"capabilities", {"auth_message", "paste_text", "multi_touch"}}});
  RunningTask<std::string> got([](Future<std::string> f) -> Task<std::string> { co_return co_await f; }(answer));
  ASSERT_TRUE(runLoopUntil([&] { return got.done(); }));
  EXPECT_EQ(got.result(), "v=0 answer");
  EXPECT_TRUE(link->pasteText());
  EXPECT_TRUE(link->multiTouch());
  EXPECT_FALSE(link->canResume());
  EXPECT_FALSE(GatewayConnection::preconnectRefused("127.0.0.1:" + gateway.base().substr(gateway.base().rfind(':') + 1)));
}

TEST_F(GatewayLink, AnAnswerWithoutCapabilitiesRecordsTheGatewayForNoPreconnect) {
  std::vector<std::string> reported;
  GatewayConnection::onPreconnectRefused() = [&](const std::string& key) { reported.push_back(key); };
  gateway.answerPings = false;
  link->negotiate("offer");
  link->park();  // an answer is handled at once even while parked
  connect();
  gateway.send("capabilities", {{"capabilities", {"pauses_hidden", "resume"}}});
  ASSERT_TRUE(runLoopUntil([&] { return link->canResume(); }));
  gateway.send("answer", {{"sdp", "x"}});
  std::string key = "127.0.0.1:" + gateway.base().substr(gateway.base().rfind(':') + 1);
  ASSERT_TRUE(runLoopUntil([&] { return GatewayConnection::preconnectRefused(key); }));
  EXPECT_EQ(reported, std::vector<std::string>{key});
  EXPECT_FALSE(link->canResume()) << "every flag is off without a list";
  EXPECT_FALSE(link->pausesHidden());
  GatewayConnection::onPreconnectRefused() = nullptr;
}

TEST_F(GatewayLink, FiveSecondsOfSilenceEndTheLinkAsSilent) {
  auto answer = link->negotiate("offer");
  connect();
  time.clock.advance(4900ms);
  ASSERT_TRUE(gateway.waitForReceived(5, true)) << "the offer, then a ping every second";
  ASSERT_EQ(gateway.last().received[0]["type"], "offer");
  EXPECT_EQ(gateway.last().received[2]["payload"]["t"].get<std::int64_t>(),
            time.clock.now().time_since_epoch().count() - 2900000);
  EXPECT_TRUE(ends.empty());
  time.clock.advance(100ms);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].silent);
  EXPECT_FALSE(ends[0].closeCode);
  EXPECT_FALSE(link->isConnected());
  EXPECT_EQ(textOf(failureOf(answer)), kClosed);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "gateway: nothing heard for 5s, treating the socket as dead"),
            logLines.end());
  time.clock.advance(10s);
  ASSERT_TRUE(runLoopUntil([&] { return gateway.last().closed; }));
  EXPECT_EQ(gateway.last().closeCode, 4000);
  EXPECT_EQ(gateway.last().closeReason, "keepalive timeout");
}

TEST_F(GatewayLink, PongsKeepTheLinkAliveAndGradeTheRoundTrip) {
  gateway.answerPings = true;
  std::vector<std::pair<std::chrono::microseconds, StreamQuality>> grades;
  auto watch = link->quality.listen([&](auto rtt, auto grade) { grades.emplace_back(rtt, grade); });
  connect();
  for (int second = 1; second <= 12; ++second) {
    time.clock.advance(1s);
    ASSERT_TRUE(runLoopUntil([&] { return grades.size() == static_cast<std::size_t>(second); }));
  }
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(grades.back().first, 0us) << "virtual time stands still between ping and pong";
  EXPECT_EQ(grades.back().second, StreamQuality::excellent);

  // A pong with "t" only at the top level, measured against the clock now.
  gateway.sendRaw(json{{"type", "pong"}, {"t", time.clock.now().time_since_epoch().count() - 150000}}.dump());
  ASSERT_TRUE(runLoopUntil([&] { return grades.size() == 13; }));
  EXPECT_EQ(grades.back().first, 150ms);
  EXPECT_EQ(grades.back().second, StreamQuality::fair);
}

TEST_F(GatewayLink, SessionReplacedEndsTheLinkWhileTheSocketStaysOpen) {
  connect();
  gateway.send("error", {{"code", "session_replaced"}, {"message", "elsewhere"}});
  ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
  EXPECT_TRUE(ends[0].replaced());
  EXPECT_FALSE(ends[0].closeCode);
  EXPECT_EQ(ends[0].message(), "This phone was opened on another device");
  EXPECT_TRUE(link->isConnected());
  EXPECT_FALSE(gateway.last().closed);
}

TEST_F(GatewayLink, CloseCodesGiveTheUsersSentenceAndFailThePendingAnswer) {
  struct Case {
    const char* name;
    std::optional<json> error;
    int code;
    const char* reason;
    const char* sentence;
    const char* failure;
  };
  const Case cases[] = {
      {"in use", std::nullopt, 4429, "", "Someone else is watching this phone right now", "GatewayEnded("},
      {"in use, gateway's words", json{{"code", "watching"}, {"message", "  anna watches "}}, 4429, "",
       "Anna watches", "GatewayEnded("},
      {"too much", std::nullopt, 1008, "", "The connection was sending too much. Try again", "GatewayEnded("},
      {"signed out", std::nullopt, 4401, "Control Plane logout", "This stream ended because you were signed out",
       "GatewayEnded("},
      {"ticket refused", std::nullopt, 4401, "bad ticket", "The stream closed", "GatewayTicketExpired"},
      {"maintenance", json{{"code", "device_maintenance"}, {"message", ""}}, 1001, "", "This phone is in maintenance",
       "GatewayEnded("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    std::size_t peers = gateway.peers().size();
    test::runTask(link->connect(session()));
    ASSERT_TRUE(gateway.waitForPeers(peers + 1));
    auto answer = link->negotiate("offer");
    if (c.error) gateway.send("error", *c.error);
    gateway.close(c.code, c.reason);
    ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(ends[0].closeCode, c.code);
    EXPECT_EQ(ends[0].message(), c.sentence);
    EXPECT_EQ(textOf(failureOf(answer)).rfind(c.failure, 0), 0u) << textOf(failureOf(answer));
  }
}

TEST_F(GatewayLink, ParkingHoldsWhatTheViewerMustSeeUntilUnpark) {
  std::vector<int> rotations;
  std::vector<std::string> busy;
  auto r = link->rotationTold.listen([&](int turns) { rotations.push_back(turns); });
  auto b = link->phoneBusy.listen([&](const std::string& code) { busy.push_back(code); });
  connect();
  link->park();
  link->setVisibility(true);  // dropped (and never sent without "pauses_hidden" anyway)
  link->setKeyboardSync();    // queued
  link->sendClientStats({{"fps", 30}});
  gateway.send("rotation", {{"rotation", 3.7}});
  gateway.send("error", {{"code", "phone_starting"}});
  gateway.send("error", {{"code", "device_maintenance"}, {"message", "Back at noon"}});
  gateway.send("viewers", {{"count", 2}});
  ASSERT_TRUE(runLoopUntil([&] { return link->viewerCount() == 2; }));
  EXPECT_TRUE(rotations.empty());
  EXPECT_TRUE(busy.empty());
  ASSERT_TRUE(gateway.waitForReceived(1));
  EXPECT_EQ(gateway.last().receivedTypes(), std::vector<std::string>{"client_stats"});

  link->unpark();
  EXPECT_EQ(rotations, std::vector<int>{3});
  EXPECT_EQ(busy, std::vector<std::string>{"phone_starting"});
  ASSERT_TRUE(gateway.waitForReceived(2));
  EXPECT_EQ(gateway.last().receivedTypes(), (std::vector<std::string>{"client_stats", "keyboard_sync"}));

  gateway.close(1001);
  ASSERT_TRUE(runLoopUntil([&] { return !ends.empty(); }));
  EXPECT_TRUE(ends[0].maintenance()) << "the error parked was remembered at once";
  EXPECT_EQ(ends[0].message(), "Back at noon");
}

TEST_F(GatewayLink, DisposeClosesWithTheReasonCutTo120Characters) {
  connect();
  auto foreground = link->foreground();
  test::runTask(link->dispose(false, std::string(200, 'r')));
  ASSERT_TRUE(runLoopUntil([&] { return gateway.last().closed; }));
  EXPECT_EQ(gateway.last().closeCode, 1000);
  EXPECT_EQ(gateway.last().closeReason, std::string(120, 'r'));
  EXPECT_TRUE(ends.empty()) << "a disposed link tells nothing more";
  EXPECT_TRUE(foreground.isReady());
  EXPECT_EQ(textOf(failureOf(link->negotiate("late"))), kClosed);
  link.reset();
}

}  // namespace
}  // namespace zelvo::api
