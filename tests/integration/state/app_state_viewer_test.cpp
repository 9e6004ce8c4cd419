/*
 * Checks what the app state does around opening a phone: warming connections, asking for a session
 * early, waiting for the first picture, and keeping quality, stream and fingerprint settings. The
 * tests drive the viewer and phone stores, move a virtual clock to either side of each time limit,
 * and count requests at the service double. Tests that work on listed phones call load() first. A
 * check that nothing was sent comes after settle(), since a wrongly started request might
 * otherwise arrive after the count.
 */
#include <gtest/gtest.h>

#include "core/api/webrtc/streaming_memory.h"
#include "core/platform/host.h"
#include "integration/state/signed_in_fixture.h"
#include "support/main_loop.h"
#include "support/scoped_env.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runLoopUntil;
using test::runTask;

class AppStateViewer : public test::SignedInAppState {
 protected:
  void load() { runTask(state->phones().loadDevicesWhole()); }
  std::size_t count(const char* method, const char* path) { return cloud.requestsTo(method, path).size(); }
  // Lets every request the state started reach the service and end, one wrongly started too.
  void settle() { EXPECT_TRUE(settleWork()); }
};

TEST_F(AppStateViewer, WarmingTwiceWithinTwentySecondsWarmsTheServiceConnectionOnce) {
  load();
  test::ScopedEnv env;
  // Warming is off in test mode, so the variable has to be absent for this test to see any
  // request.
  env.set(Host::kTestModeVariable, std::nullopt);
  VirtualClock& time = virtualTime();
  // Counts are compared with this start value, so earlier requests to the same route do not
  // matter.
  const std::size_t before = count("GET", "/healthz");

  state->viewerSupport().warmForOpen();
  EXPECT_TRUE(runLoopUntil([&] { return count("GET", "/healthz") == before + 1; }));
  time.advance(std::chrono::seconds(19));
  state->viewerSupport().warmForOpen();
  // 19 s plus 999 ms is 19.999 s after the first warm-up, still inside the window, so neither of
  // the two later calls may send anything.
  time.advance(std::chrono::milliseconds(999));
  state->viewerSupport().warmForOpen(false);
  settle();
  EXPECT_EQ(count("GET", "/healthz"), before + 1);

  // The last millisecond makes exactly 20 s, where warming is allowed again: the window excludes
  // its end.
  time.advance(std::chrono::milliseconds(1));
  state->viewerSupport().warmForOpen();
  EXPECT_TRUE(runLoopUntil([&] { return count("GET", "/healthz") == before + 2; }));
  settle();  // the warm-up reads its answer to the end
}

TEST_F(AppStateViewer, WarmingIsOffUnderTest) {
  load();
  test::ScopedEnv env;
  env.set(Host::kTestModeVariable, Host::kTestModeValue);
  const std::size_t before = count("GET", "/healthz");
  state->viewerSupport().warmForOpen();
  settle();
  EXPECT_EQ(count("GET", "/healthz"), before);
}

TEST_F(AppStateViewer, GatewayToWarmPrefersTheLastGatewayThenTheRegionProbe) {
  load();
  // A reference to the client's own map, so that writing and erasing here steer the next
  // gatewayToWarm call.
  auto& last = client->streaming().gateways.lastGatewayFor;
  last["ph_work"] = "wss://gw-7.example.test:8443/v1/stream?ticket=secret";
  // The ping address is built from the stream address: wss becomes https, host and port 8443 stay,
  // and the path with its query is replaced by /ping, so the ticket is not sent along.
  EXPECT_EQ(state->viewerSupport().gatewayToWarm(state->phones().device("ph_work")),
            std::optional<std::string>("https://gw-7.example.test:8443/ping"));
  last.erase("ph_work");
  // Without a last gateway, a region without a probe address gives nothing.
  EXPECT_EQ(state->viewerSupport().gatewayToWarm(state->phones().device("ph_test")), std::nullopt);
}

TEST_F(AppStateViewer, AnEarlySessionServesForThirtySecondsAndIsClosedWhenOlder) {
  load();
  VirtualClock& time = virtualTime();
  struct Case {
    std::chrono::seconds age;
    bool served;
  };
  // One second to either side of the 30 s limit; an age of exactly 30 s is not pinned down.
  for (const Case c : {Case{std::chrono::seconds(29), true}, Case{std::chrono::seconds(31), false}}) {
    SCOPED_TRACE(c.age.count());
    // Taken anew in each round, because both rounds share one double and its log keeps growing.
    const std::size_t asked = count("POST", "/v1/devices/{phone}/sessions");
    const std::size_t closed = count("DELETE", "/v1/sessions/{session}");
    state->viewerSupport().askSessionEarly("ph_work");
    ASSERT_TRUE(runLoopUntil([&] { return count("POST", "/v1/devices/{phone}/sessions") == asked + 1; }));
    time.advance(c.age);

    EXPECT_FALSE(state->viewerSupport().takeEarlySession("ph_social")) << "another phone's session stays";
    // An empty optional means there is no usable session; a present one holds a future that may
    // still be pending, which is why it is awaited below.
    std::optional<Future<api::ApiStreamSession>> session = state->viewerSupport().takeEarlySession("ph_work");
    EXPECT_EQ(session.has_value(), c.served);
    EXPECT_FALSE(state->viewerSupport().takeEarlySession("ph_work")) << "taken once";
    if (c.served) {
      api::ApiStreamSession taken = runTask(awaitFuture(*session));
      EXPECT_FALSE(taken.sessionId().empty());
    } else {
      // Taking a session that is too old also ends it at the service with a DELETE, so it does not
      // stay open there unused.
      EXPECT_TRUE(runLoopUntil([&] { return count("DELETE", "/v1/sessions/{session}") == closed + 1; }));
      settle();  // the close reads its answer
    }
  }
}

TEST_F(AppStateViewer, ThePictureWaitEndsWithThePictureOrAfterEightSeconds) {
  VirtualClock& time = virtualTime();
  auto waiting = [&] {
    auto running = std::make_unique<test::RunningTask<void>>(state->viewerSupport().pictureWait());
    return running;
  };
  EXPECT_TRUE(waiting()->done()) << "no phone opening: nothing to wait for";

  state->viewerSupport().viewerOpen(true);
  auto first = waiting();
  time.advance(std::chrono::seconds(5));
  state->viewerSupport().viewerOpen(true);  // a second phone restarts the 8 s but keeps the one wait
  time.advance(std::chrono::seconds(7));
  // 12 s have passed since the first opening but only 7 s since the second, and the limit counts
  // from the latest one.
  EXPECT_FALSE(first->done());
  time.advance(std::chrono::seconds(1));
  runLoopUntil([&] { return first->done(); });
  EXPECT_TRUE(first->done());

  state->viewerSupport().viewerOpen(true);
  auto second = waiting();
  // Ends the wait without the clock moving, in contrast to the timeout above.
  state->viewerSupport().viewerOpen(false);
  runLoopUntil([&] { return second->done(); });
  EXPECT_TRUE(second->done());
  // Three opens against six closes would leave a plain counter at -3; the count must stop at 0.
  for (int i = 0; i < 5; ++i) state->viewerSupport().viewerOpen(false);
  EXPECT_EQ(state->viewerSupport().openViewers(), 0);
}

TEST_F(AppStateViewer, AutomaticQualityOverAServiceChoiceResetsItAndManualChoicesAreStored) {
  load();
  ASSERT_EQ(state->phones().device("ph_games_1").stream.quality, StreamQualityChoice::balanced);

  runTask(state->viewerSupport().setStreamQualityMode("ph_games_1", StreamQualityChoice::automatic));
  auto sent = cloud.requestsTo("PATCH", "/v1/devices/{phone}");
  ASSERT_EQ(sent.size(), 1u);
  // The explicit null clears the choice kept by the service; leaving the key out would not say
  // that.
  EXPECT_EQ(sent[0].json(), json({{"stream_quality", nullptr}}));

  runTask(state->viewerSupport().setStreamQualityMode("ph_work", StreamQualityChoice::high));
  sent = cloud.requestsTo("PATCH", "/v1/devices/{phone}");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].json(), json({{"stream_quality", "high"}}));
  EXPECT_EQ(state->viewerSupport().streamQualityMode("ph_work"), StreamQualityChoice::high);
  settle();
  // Only the manual choice is stored, keyed by phone id. The phone set to automatic has no entry.
  EXPECT_EQ(runTask(local->read("stream_quality_manual")), std::optional<std::string>(R"({"ph_work":"high"})"));
}

TEST_F(AppStateViewer, A422TurnsServiceStreamSettingsOffAndTakesTheChangeBackOnce) {
  load();
  // A copy, not a reference, so it still holds the old settings after the updates.
  const models::StreamPreference before = state->phones().device("ph_work").stream;
  api::StreamSettingsChange change;
  change.width = 720;
  change.height = 1280;

  // Any other refusal puts the settings back and reaches the caller.
  cloud.script("PATCH", "/v1/devices/{phone}", Answer::error(409, "device_busy", "Busy."));
  EXPECT_THROW(runTask(state->phones().updateDeviceStream("ph_work", change)), api::ApiException);
  // A 409 concerns this one change, so the service is still taken to keep stream settings; only
  // the 422 below turns that off.
  EXPECT_TRUE(state->phones().serviceCarriesStream());
  EXPECT_EQ(state->phones().device("ph_work").stream, before);

  cloud.script("PATCH", "/v1/devices/{phone}", Answer::error(422, "invalid_body", "No."));
  // The 422 is absorbed: the call returns normally, though the change is taken back.
  runTask(state->phones().updateDeviceStream("ph_work", change));
  EXPECT_FALSE(state->phones().serviceCarriesStream());
  EXPECT_EQ(state->phones().device("ph_work").stream, before);

  // From now on changes stay local.
  runTask(state->phones().updateDeviceStream("ph_work", change));
  // The two are the refused 409 and 422 attempts. The third change sent nothing, yet its width is
  // applied locally.
  EXPECT_EQ(cloud.requestsTo("PATCH", "/v1/devices/{phone}").size(), 2u);
  EXPECT_EQ(state->phones().device("ph_work").stream.width, 720);
}

TEST_F(AppStateViewer, ASeededViewerPhoneIsListedAndAnUnusableRowIsNot) {
  json row = {{"id", "ph_work"},
              {"name", "Work phone"},
              {"status", "online"},
              {"renews", "2026-02-01T00:00:00Z"},
              {"region", {{"code", "eu-west"}}},
              {"plan", {{"id", "pro"}, {"name", "Pro"}}},
              {"streamFixed", true}};
  EXPECT_TRUE(state->phones().seedViewerPhone(row));
  EXPECT_TRUE(state->phones().viewerSeeded());
  EXPECT_FALSE(state->phones().serviceCarriesStream());
  ASSERT_TRUE(state->phones().deviceOrNull("ph_work"));
  // An array is not a phone row: it is refused by the return value, without a throw, and the phone
  // listed before stays.
  EXPECT_FALSE(state->phones().seedViewerPhone(json::array({1, 2})));
  EXPECT_EQ(state->phones().devices().size(), 1u);
}

TEST_F(AppStateViewer, FingerprintChangesCountOnlyAnEnabledAnswer) {
  load();
  EXPECT_TRUE(runTask(state->viewerSupport().setFingerprintUnlock("ph_work", true)));
  EXPECT_EQ(state->viewerSupport().fingerprintChanges().at("ph_work"), 1);
  // The returned value says whether unlocking is now on, not whether the call worked, so switching
  // it off gives false and the counter stays at 1.
  EXPECT_FALSE(runTask(state->viewerSupport().setFingerprintUnlock("ph_work", false)));
  EXPECT_EQ(state->viewerSupport().fingerprintChanges().at("ph_work"), 1);

  cloud.script("GET", "/v1/devices/{phone}/biometric", Answer::empty(404));
  // A 404 here reads as "not available on this phone" and does not throw.
  api::ApiBiometricState unavailable = runTask(state->viewerSupport().loadFingerprint("ph_work"));
  EXPECT_FALSE(unavailable.available());
}

}  // namespace
}  // namespace zelvo
