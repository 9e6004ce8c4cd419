/*
 * Drives the realtime channel through connecting, authenticating, retrying and stopping, on a
 * virtual clock. Some tests talk to the service double over a real socket; others inject an opener
 * that returns a scripted socket or fails, to fix exactly how a connection ends. The fixture's
 * callbacks record each opened address, token request and connection change, and the tests compare
 * these lists. Since retries sleep on the virtual clock, a test first waits until the channel is
 * asleep and then advances the time to just before and exactly onto the deadline.
 */
#include "core/api/realtime/realtime_channel.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using fakecloud::RealtimeAuth;
using nlohmann::json;

// Added to each retry delay. Because it is fixed, a wait of 1 s is exactly 1,249 ms and can be
// tested to the millisecond.
constexpr auto kJitter = 249ms;

Task<std::optional<std::string>> given(std::optional<std::string> token) { co_return token; }

// A socket whose end the test decides.
class ScriptedSocket final : public AppSocket {
 public:
  // Kept in a list and sent nowhere, so a test can compare the exact text of the first message.
  void add(const std::string& text) override { sent.push_back(text); }
  Task<void> close(std::optional<int>, std::string) override { co_return; }
  void listen(SocketListener next) override { listener = std::move(next); }
  std::optional<int> closeCode() const override { return code; }
  std::string closeReason() const override { return reason; }

  void end(int closeCode, std::string closeReason) {
    // Code and reason are set before onDone runs, since a listener may ask for both from inside
    // it.
    code = closeCode;
    reason = std::move(closeReason);
    if (listener.onDone) listener.onDone();
  }

  std::vector<std::string> sent;
  SocketListener listener;
  std::optional<int> code;
  std::string reason;
};

Task<std::shared_ptr<AppSocket>> openScripted(std::shared_ptr<ScriptedSocket> socket) { co_return socket; }
Task<std::shared_ptr<AppSocket>> refuse(std::string message) {
  throw std::runtime_error(message);
  // Not reached, but it makes this function a coroutine: the exception then comes out of the task
  // when it is awaited, as a failed connection would, and not out of the call itself.
  co_return nullptr;
}

// Keeps the channel together with all it reports. The callbacks write into the fixture's lists, so
// the destructor disposes the channel and drains the loop while those lists still exist.
class RealtimeChannelTest : public testing::Test {
 protected:
  RealtimeChannelTest() {
    token = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId)).accessToken;
  }
  ~RealtimeChannelTest() override {
    if (channel) test::runTask(channel->dispose());
    channel.reset();
    test::drainLoop();
  }

  // A channel against the fake service; every opened address is recorded.
  void start(RealtimeChannel::SocketOpener open = {}) {
    if (!open) open = [](std::string url) { return connectSocket(std::move(url)); };
    RealtimeChannel::Options options{cloud.realtimeUrl(),
                                     [this, open](std::string url) {
                                       // Recorded before the attempt, so openings that fail are
                                       // counted as well.
                                       opened.push_back(url);
                                       return open(std::move(url));
                                     },
                                     &time.clock, [] { return kJitter; }};
    channel = std::make_unique<RealtimeChannel>(
        RealtimeChannel::Callbacks{[this](bool force) {
                                     tokenAsks.push_back(force);
                                     // A forced request stands for a refresh and gets `refreshed`,
                                     // which is empty until a test sets it; an ordinary one gets
                                     // the current token.
                                     return given(force ? refreshed : token);
                                   },
                                   [this](bool now) { changes.push_back(now); },
                                   [this] { ++reconnects; }, [this] { ++revocations; }},
        std::move(options));
    // Listening starts before the connection does, so the first event cannot be missed. The
    // connect loop is spawned and goes on after start() returns.
    events = channel->events().listen([this](const RealtimeEvent& event) { heard.push_back(event); });
    spawn("test", "realtime", channel->connect());
  }
  bool waitConnected() { return test::runLoopUntil([&] { return channel->connected(); }); }
  // True once the loop sleeps between attempts after `count` openings.
  bool waitBackingOff(std::size_t count) {
    // The pending timer matters as much as the count: advancing the clock before the sleep has
    // begun would not shorten it, and the next opening would seem late.
    return test::runLoopUntil([&] { return opened.size() == count && time.clock.pendingTimers() == 1; });
  }

  test::VirtualTime time;
  fakecloud::FakeCloud cloud;
  std::optional<std::string> token;
  std::optional<std::string> refreshed;
  std::unique_ptr<RealtimeChannel> channel;
  std::vector<std::string> opened;
  std::vector<bool> tokenAsks;
  std::vector<bool> changes;
  int reconnects = 0;
  int revocations = 0;
  std::vector<RealtimeEvent> heard;
  ScopedConnection events;
};

TEST_F(RealtimeChannelTest, AuthenticatesByFirstMessageAndDeliversFreshEventsOnly) {
  start();
  ASSERT_TRUE(waitConnected());
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  EXPECT_EQ(cloud.realtime().authentications(), std::vector<RealtimeAuth>{RealtimeAuth::firstMessage});
  EXPECT_EQ(opened, std::vector<std::string>{cloud.realtimeUrl()});

  auto& hub = cloud.realtime();
  // Of these nine, seven are delivered. Sequence numbers count per phone, so p1's 7 after 9 is
  // stale while p2's 7 is new, and 0 stands outside any order and passes. The second n1 is dropped
  // by its id, but the two notifications without an id both pass.
  hub.push({{"type", "device.progress"}, {"device_id", "p1"}, {"seq", 9}, {"pct", 40}});
  hub.push({{"type", "device.state"}, {"device_id", "p1"}, {"seq", 7}, {"state", "running"}});  // stale
  hub.push({{"type", "device.state"}, {"device_id", "p2"}, {"seq", 7}, {"state", "running"}});  // other phone
  hub.push({{"type", "device.state"}, {"device_id", "p1"}, {"seq", 0}, {"state", "stopped"}});  // no order
  hub.push({{"type", "notification"}, {"notification_id", "n1"}});
  hub.push({{"type", "notification"}, {"notification_id", "n1"}});
  hub.push({{"type", "notification"}, {"seq", 0}});
  hub.push({{"type", "notification"}, {"seq", 0}});
  hub.push({{"type", "device.metrics"}, {"device_id", "p1"}, {"cpu", 42}});
  ASSERT_TRUE(test::runLoopUntil([&] { return heard.size() >= 7; }));
  // The wait above ends at seven, so an event that should have been dropped gets its chance to
  // show up as an eighth.
  test::drainLoop();

  ASSERT_EQ(heard.size(), 7u);
  EXPECT_EQ(std::get<DeviceStateEvent>(heard[1]).deviceId, "p2");
  EXPECT_EQ(std::get<DeviceStateEvent>(heard[2]).state, "stopped");
  EXPECT_EQ(std::get<NotificationEvent>(heard[3]).notificationId, "n1");
  // The service sends a percentage; the event holds a fraction, so 42 becomes 0.42.
  EXPECT_DOUBLE_EQ(std::get<DeviceMetricsEvent>(heard[6]).cpu, 0.42);
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(RealtimeChannelTest, ASilentRefusalOfTheFirstMessageRetriesAtOnceWithTheTokenInTheAddress) {
  cloud.realtime().setFirstMessageAccepted(false);
  // The virtual clock stands still unless advanced, so an equal time later proves that no delay
  // was slept through.
  const MonotonicTime begun = time.clock.monotonicNow();
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  ASSERT_TRUE(waitConnected());
  EXPECT_EQ(time.clock.monotonicNow(), begun) << "retried at once";
  ASSERT_EQ(opened.size(), 2u);
  // No reserved character is exempt from escaping, which gives the strictest form to compare the
  // address with.
  std::unique_ptr<char, decltype(&g_free)> encoded(g_uri_escape_string(token->c_str(), nullptr, FALSE), g_free);
  EXPECT_EQ(opened[1], cloud.realtimeUrl() + "?token=" + encoded.get());
  EXPECT_EQ(cloud.realtime().authentications(), std::vector<RealtimeAuth>{RealtimeAuth::tokenInAddress});
  EXPECT_TRUE(channel->tokenInUrl());
  EXPECT_EQ(reconnects, 1) << "the refused socket had opened";

  // Refused in the address too: after 1 s, with a refreshed token, back to the first message.
  cloud.realtime().setFirstMessageAccepted(true);
  // Set before the sockets are closed, because the channel asks for it while it handles the
  // refusal. With none, the forced request would come back empty.
  refreshed = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId)).accessToken;
  cloud.realtime().closeAll(4401, "unauthorized");
  ASSERT_TRUE(waitBackingOff(2));
  // The deadline is 1,249 ms. At 1,248 nothing may be opened, and one millisecond more must bring
  // the third opening.
  time.clock.advance(1s + kJitter - 1ms);
  EXPECT_EQ(opened.size(), 2u);
  time.clock.advance(1ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1 && opened.size() == 3; }));
  EXPECT_EQ(opened[2], cloud.realtimeUrl());
  EXPECT_EQ(tokenAsks.back(), true);
  EXPECT_EQ(cloud.realtime().authentications().back(), RealtimeAuth::firstMessage);
}

TEST_F(RealtimeChannelTest, TheAddressTokenIsEncodedAndNeverLogged) {
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  // Holds "/", "+" and a space, each of which has to be escaped in an address: %2F, %2B and %20.
  token = "tok/en+sec ret";
  auto first = std::make_shared<ScriptedSocket>();
  int opens = 0;
  start([&](std::string url) {
    if (opens++ == 0) return openScripted(first);
    // The failure text carries the token in both forms, escaped within the address and plain in
    // brackets, as a careless error message might. Both must be gone before it is logged.
    return refuse("could not open " + url + ": unreachable (" + *token + ")");
  });
  ASSERT_TRUE(waitConnected());
  EXPECT_EQ(first->sent, std::vector<std::string>{json({{"type", "auth"}, {"token", *token}}).dump()});
  // A 4401 with a reason the channel does not know moves the token into the address. That second
  // opening fails, and the channel then goes to sleep.
  first->end(4401, "who are you");
  ASSERT_TRUE(waitBackingOff(2));
  EXPECT_EQ(opened[1], cloud.realtimeUrl() + "?token=tok%2Fen%2Bsec%20ret");
  bool logged = false;
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find("sec ret"), std::string::npos);
    EXPECT_EQ(line.find("sec%20ret"), std::string::npos);
    // Without this, the checks above would also pass if the failure had not been logged at all.
    logged = logged || line.find("could not open") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

TEST_F(RealtimeChannelTest, BackoffGrowsToThirtySecondsWithoutFrames) {
  // Each upgrade is refused with 503, so no socket opens and no frame arrives that would start the
  // delays over.
  cloud.realtime().setRefuseStatus(503);
  start();
  ASSERT_TRUE(waitBackingOff(1));
  // The delay doubles from 1 s to 16 s; the next would be 32 s and is cut to 30 s, where it stays.
  for (const auto base : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
    SCOPED_TRACE(base.count());
    const std::size_t before = opened.size();
    time.clock.advance(base + kJitter - 1ms);
    EXPECT_EQ(opened.size(), before);
    time.clock.advance(1ms);
    ASSERT_TRUE(waitBackingOff(before + 1));
  }
  EXPECT_FALSE(channel->connected());
  EXPECT_TRUE(changes.empty());
}

TEST_F(RealtimeChannelTest, TryAgainLaterWaitsThirtySecondsEvenTheFirstTime) {
  std::vector<std::shared_ptr<ScriptedSocket>> sockets;
  start([&](std::string) {
    sockets.push_back(std::make_shared<ScriptedSocket>());
    return openScripted(sockets.back());
  });
  ASSERT_TRUE(waitConnected());
  // The first retry would otherwise come after 1 s. Code 1013 raises the wait to 30 s, so nothing
  // may open before 30,249 ms.
  sockets[0]->end(1013, "");
  ASSERT_TRUE(waitBackingOff(1));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  time.clock.advance(30s + kJitter - 1ms);
  EXPECT_EQ(sockets.size(), 1u);
  time.clock.advance(1ms);
  ASSERT_TRUE(waitConnected());
  EXPECT_EQ(sockets.size(), 2u);
  EXPECT_EQ(reconnects, 1);
}

TEST_F(RealtimeChannelTest, TryAgainLaterFromTheServiceSocketMeetsTheFloor) {
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  ASSERT_TRUE(waitConnected());
  cloud.realtime().closeAll(1013, "busy");
  ASSERT_TRUE(waitBackingOff(1));
  time.clock.advance(30s + kJitter - 1ms);  // not the 1 s after a frame: the close code came through
  // A socket opened too early would show up here, so the loop gets its turn before the count is
  // checked.
  test::drainLoop();
  EXPECT_EQ(opened.size(), 1u);
  time.clock.advance(1ms);
  // Both conditions are needed: the one authenticated socket has to be the second one opened, not
  // the one that was closed.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1 && opened.size() == 2; }));
  ASSERT_TRUE(waitConnected());
  EXPECT_EQ(reconnects, 1);
}

TEST_F(RealtimeChannelTest, AMalformedEventIsSkippedAndTheConnectionStays) {
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  ASSERT_TRUE(waitConnected());
  // Three kinds of bad frame: an event with a number where the id should be text, something that
  // is not JSON, and JSON that is not an object. The good event comes last, so its arrival shows
  // that the three before it were dealt with.
  cloud.realtime().pushRaw(R"({"type":"device.state","device_id":5,"state":"running"})");
  cloud.realtime().pushRaw("not json");
  cloud.realtime().pushRaw("[1,2]");
  cloud.realtime().push({{"type", "billing"}, {"kind", "paid"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return heard.size() == 1; }));
  EXPECT_EQ(std::get<BillingEvent>(heard[0]).kind, "paid");
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(channel->connected());
  // Bad frames are not failures of the connection and must not lengthen a later retry.
  EXPECT_EQ(channel->attempt(), 0);
  bool skipped = false;
  for (const auto& line : lines) skipped = skipped || line.find("realtime: skipped a malformed event") == 0;
  EXPECT_TRUE(skipped);
}

TEST_F(RealtimeChannelTest, AnEventNestedTooDeepIsSkippedAndTheConnectionStays) {
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  ASSERT_TRUE(waitConnected());
  // 100 KB, one frame: copying it as an event once overflowed the stack.
  constexpr std::size_t kLevels = 50'000;
  // 50,000 brackets each way. The log line expected below is the one for frames that are not JSON,
  // so the nesting has to be refused while reading, before any event is made of it.
  cloud.realtime().pushRaw(R"({"type":"notification.read","x":)" + std::string(kLevels, '[') +
                           std::string(kLevels, ']') + "}");
  cloud.realtime().push({{"type", "billing"}, {"kind", "paid"}});
  ASSERT_TRUE(test::runLoopUntil([&] { return heard.size() == 1; }));
  EXPECT_EQ(std::get<BillingEvent>(heard[0]).kind, "paid");
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(channel->connected());
  bool skipped = false;
  for (const auto& line : lines) skipped = skipped || line.find("realtime: skipped a frame that is not JSON") == 0;
  EXPECT_TRUE(skipped);
}

TEST_F(RealtimeChannelTest, AnExpiredTokenIsRefreshedAtOnce) {
  // Expires the token the fixture signed in with. The refreshed one is made afterwards, or it
  // would expire as well.
  cloud.accounts().expireAccessTokens();
  refreshed = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId)).accessToken;
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  // One ordinary request, then one forced, and no timer pending: the refresh took the place of a
  // delay.
  EXPECT_EQ(tokenAsks, (std::vector<bool>{false, true}));
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
}

TEST_F(RealtimeChannelTest, RevocationStopsForGood) {
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
  ASSERT_TRUE(waitConnected());
  // The same code as a refused token. What makes it final is the word "revoked" in the reason,
  // here in capitals to show that case does not matter.
  cloud.realtime().closeAll(4401, "Session REVOKED");
  ASSERT_TRUE(test::runLoopUntil([&] { return !channel->running(); }));
  EXPECT_EQ(revocations, 1);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  // Longer than the longest retry delay of 30 s and its jitter, so a retry still planned would
  // have fired.
  time.clock.advance(60s);
  test::drainLoop();
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RealtimeChannelTest, NoTokenEndsTheLoopQuietlyAndDisposeReportsTheLoss) {
  // With no token there is nothing to authenticate with: the loop ends before it opens a socket,
  // and no change is reported because it was never connected.
  token.reset();
  start();
  ASSERT_TRUE(test::runLoopUntil([&] { return !channel->running(); }));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(changes.empty());

  channel.reset();
  token = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId)).accessToken;
  // A second channel on the same lists. The first one added nothing to `changes`, so the true and
  // false below both belong to this one.
  start();
  ASSERT_TRUE(waitConnected());
  // Disposing a connected channel reports the loss like any other end, and it closes the event
  // stream for its listeners.
  test::runTask(channel->dispose());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  ASSERT_TRUE(test::runLoopUntil([&] { return !channel->running(); }));
  EXPECT_TRUE(channel->events().isClosed());
}

}  // namespace
}  // namespace zelvo::api
