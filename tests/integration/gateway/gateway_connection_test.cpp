// The link against a gateway scripted in the test: the exact address, dial failures, message order, answers.

#include "core/api/gateway/gateway_connection.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>

#include "core/util/debug_log.h"
#include "integration/gateway/scripted_gateway.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::RunningTask;
using test::runLoopUntil;

// The characters +, &, % and = have meanings of their own in a query string, so a ticket put there
// without encoding would reach the gateway changed or cut short.
constexpr const char* kTicket = "tk+a&b%c=d";

// Waits up to 5 s for the future and returns its exception, or nullptr if it succeeded. The future
// is passed as a parameter because a coroutine keeps its parameters, while captures would be gone
// with the temporary lambda.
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

// A null pointer gives an empty string, so a call that unexpectedly succeeded shows up as a
// mismatch with the expected text.
std::string textOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The order of the members matters: link is built from streaming, and the listeners write into
// vectors declared before them. Destruction runs backwards, so the listeners are gone before the
// vectors they fill, and link before the gateway.
class GatewayLink : public ::testing::Test {
 protected:
  test::VirtualTime time;
  test::ScriptedGateway gateway;
  StreamingMemory streaming{test::memoryLocalStore(), time.clock};
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  std::vector<GatewayEnd> ends;
  ScopedConnection endWatch = link->ended.listen([this](const GatewayEnd& end) { ends.push_back(end); });
  std::vector<std::string> logLines;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { logLines.push_back(line); });

  GatewaySession session(std::string base = {}) { return {base.empty() ? gateway.base() : base, kTicket}; }

  // A failed ASSERT leaves just this helper, not the test that called it.
  void connect() {
    test::runTask(link->connect(session()));
    ASSERT_TRUE(gateway.waitForPeers(1));
  }

  // Tests that dispose the link themselves reset it, so it can be null here. Disposing comes
  // before the clock moves, so that sockets retired by it are closed as well.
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
  // The raw query is compared because the decoded value alone would not show how the ticket was
  // written. Resuming keeps the same encoding and appends resume=1.
  EXPECT_EQ(gateway.last().rawQuery, "ticket=tk%2Ba%26b%25c%3Dd&resume=1");
  EXPECT_EQ(gateway.last().params["ticket"], kTicket);
}

TEST_F(GatewayLink, ADialFailureNeverShowsTheTicket) {
  std::string deadBase;
  {
    // The gateway lives just long enough to give its address. After the block nothing listens
    // there, so the dial fails.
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
  // Both forms of the ticket, raw and encoded, begin with "tk", so one search covers them in the
  // log.
  for (const auto& line : logLines) EXPECT_EQ(line.find("tk"), std::string::npos) << line;
}

TEST_F(GatewayLink, QueuedCandidatesLeaveAfterTheirOfferAndTheAnswerCarriesCapabilities) {
  link->sendIce({{"candidate", "c1"}});
  link->setKeyboardSync();
  auto answer = link->negotiate("v=0 offer", "h264");
  link->sendIce({{"candidate", "c2"}});
  connect();
  ASSERT_TRUE(gateway.waitForReceived(4));
  // The calls were candidate, keyboard sync, offer, candidate, yet the offer goes out first and
  // both candidates follow it, ahead of the control message.
  EXPECT_EQ(gateway.last().receivedTypes(), (std::vector<std::string>{"offer", "ice", "ice", "keyboard_sync"}));
  // The keys of a json object are kept sorted, which makes this comparison of the whole text
  // stable.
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
  EXPECT_FALSE(
      streaming.gateways.noPreconnect.contains("127.0.0.1:" + gateway.base().substr(gateway.base().rfind(':') + 1)));
}

TEST_F(GatewayLink, AMessageNestedTooDeepIsABadMessageAndIgnored) {
  auto answer = link->negotiate("v=0 offer", "h264");
  connect();
  ASSERT_TRUE(gateway.waitForReceived(1));
  // 100 KB in one frame, under the socket's size limit: copying it once overflowed the stack.
  constexpr std::size_t kLevels = 50'000;
  gateway.sendRaw(R"({"type":"answer","payload":{"sdp":"v=0 deep","x":)" + std::string(kLevels, '[') +
                  std::string(kLevels, ']') + "}}");
  gateway.send("answer", {{"sdp", "v=0 answer"}});
  RunningTask<std::string> got([](Future<std::string> f) -> Task<std::string> { co_return co_await f; }(answer));
  ASSERT_TRUE(runLoopUntil([&] { return got.done(); }));
  EXPECT_EQ(got.result(), "v=0 answer");
  EXPECT_TRUE(ends.empty());
}

TEST_F(GatewayLink, AnAnswerWithoutCapabilitiesRecordsTheGatewayForNoPreconnect) {
  std::vector<std::string> reported;
  streaming.gateways.onPreconnectRefused = [&](const std::string& key) { reported.push_back(key); };
  link->negotiate("offer");
  link->park();  // an answer is handled at once even while parked
  connect();
  gateway.send("capabilities", {{"capabilities", {"pauses_hidden", "resume"}}});
  // Seeing the flag on first makes the later check meaningful: the answer without a list has to
  // switch it off again. The key recorded for the gateway is its host and port, with the port
  // taken from behind the last colon of the address.
  ASSERT_TRUE(runLoopUntil([&] { return link->canResume(); }));
  gateway.send("answer", {{"sdp", "x"}});
  std::string key = "127.0.0.1:" + gateway.base().substr(gateway.base().rfind(':') + 1);
  ASSERT_TRUE(runLoopUntil([&] { return streaming.gateways.noPreconnect.contains(key); }));
  EXPECT_EQ(reported, std::vector<std::string>{key});
  EXPECT_FALSE(link->canResume()) << "every flag is off without a list";
  EXPECT_FALSE(link->pausesHidden());
}

TEST_F(GatewayLink, DisposeClosesWithTheReasonCutTo120Characters) {
  connect();
  auto foreground = link->foreground();
  // A WebSocket close frame has room for 123 bytes of reason, so 200 characters would not fit; the
  // cut at 120 stays below that.
  test::runTask(link->dispose(false, std::string(200, 'r')));
  ASSERT_TRUE(runLoopUntil([&] { return gateway.last().closed; }));
  EXPECT_EQ(gateway.last().closeCode, 1000);
  EXPECT_EQ(gateway.last().closeReason, std::string(120, 'r'));
  EXPECT_TRUE(ends.empty()) << "a disposed link tells nothing more";
  // Disposing completes the wait for the foreground, so a caller is not left hanging, while a
  // negotiation begun afterwards fails at once.
  EXPECT_TRUE(foreground.isReady());
  EXPECT_EQ(textOf(failureOf(link->negotiate("late"))), kGatewayClosed);
  link.reset();
}

TEST_F(GatewayLink, ASecondConnectTakesWhatWasSentBetweenConnections) {
  using Phase = GatewayConnection::Phase;
  EXPECT_EQ(link->phase(), Phase::idle);
  connect();
  EXPECT_EQ(link->phase(), Phase::open);
  // The gateway closes this one, so the link reports one end and goes back to idle, from where it
  // can connect again. After dispose() the phase is ended, and connect() throws.
  soup_websocket_connection_close(gateway.last().connection, 4000, "gateway restarted");
  ASSERT_TRUE(runLoopUntil([&] { return ends.size() == 1; }));
  EXPECT_EQ(link->phase(), Phase::idle);

  // Between connections: a control message waits for the next socket; an offer needs the socket that answers it.
  link->setKeyboardSync();
  EXPECT_EQ(textOf(failureOf(link->negotiate("v=0 stale"))), kGatewayClosed);
  test::runTask(link->connect());
  ASSERT_TRUE(gateway.waitForPeers(2));
  ASSERT_TRUE(gateway.waitForReceived(1));
  // Just the control message was kept for the new socket. The offer made in between has already
  // failed for its caller, so it is not sent late.
  EXPECT_EQ(gateway.last().receivedTypes(), std::vector<std::string>{"keyboard_sync"});
  EXPECT_EQ(link->phase(), Phase::open);

  // A connect over a live socket replaces it; what was asked of the old one is told so.
  auto pending = link->negotiate("v=0 offer");
  test::runTask(link->connect());
  ASSERT_TRUE(gateway.waitForPeers(3));
  EXPECT_EQ(textOf(failureOf(pending)), kGatewayReplaced);
  EXPECT_EQ(link->phase(), Phase::open);

  test::runTask(link->dispose());
  EXPECT_EQ(link->phase(), Phase::ended);
  // On an ended link the message is not queued, as it was between connections; it is dropped with
  // a line in the log.
  link->setKeyboardSync();
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "gateway: keyboard_sync not sent: the link has ended"),
            logLines.end());
  EXPECT_THROW(test::runTask(link->connect()), GatewayError);
  link.reset();
}

}  // namespace
}  // namespace zelvo::api
