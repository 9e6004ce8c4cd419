// Signing this computer in by approval from the phone app, over the local service double on virtual time.
#include "core/auth/phone_sign_in_flow.h"

#include <gtest/gtest.h>

#include "app_state_fixture.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;
using Stage = PhoneSignInFlow::Stage;
using namespace std::chrono_literals;

class PhoneSignInFlowTest : public test::AppStateFixture {
 protected:
  ~PhoneSignInFlowTest() override {
    flow.reset();
    approver.reset();
    approverClient.reset();
  }

  void open() {
    flow = std::make_unique<PhoneSignInFlow>(*state, [this] { ++signedIn; }, &time.clock);
    flow->onApprovedWhileShown = [this] { ++closed; };
    flow->start();
    ASSERT_TRUE(test::runLoopUntil([&] { return flow->stage() != Stage::starting; }));
  }
  std::size_t polls() const { return cloud.requestsTo("POST", "/v1/auth/device/poll").size(); }
  // Moves time on by `by` and waits until the poll it brings has been answered: the flow left the waiting stage,
  // signed in, or waits for its next poll.
  void pollAfter(std::chrono::seconds by) {
    const std::size_t before = polls();
    time.clock.advance(by);
    ASSERT_TRUE(test::runLoopUntil([&] {
      return polls() > before &&
             (!flow || flow->stage() != Stage::waiting || flow->pollScheduled() || signedIn > 0);
    }));
    test::drainLoop();
  }
  // Approves the flow's request as the phone app of the demo account would.
  void approve() {
    approverClient = newClient();
    approver = newState(*approverClient);
    runTask(approver->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)));
    const auto& start = *flow->startAnswer();
    runTask(approver->account().approveDeviceLogin(start.requestId(), start.userCode()));
  }

  std::unique_ptr<PhoneSignInFlow> flow;
  std::unique_ptr<api::CloudPhoneApi> approverClient;
  std::unique_ptr<AppState> approver;
  int signedIn = 0;
  int closed = 0;
};

TEST_F(PhoneSignInFlowTest, WaitsAtTheServicesPaceAndSignsInOnceThePhoneApproves) {
  open();
  ASSERT_EQ(flow->stage(), Stage::waiting);
  EXPECT_EQ(flow->interval(), 2s);
  EXPECT_EQ(flow->startAnswer()->verificationUrl(),
            "https://zelvo.cloud/open/signin/" + flow->startAnswer()->requestId());
  EXPECT_EQ(polls(), 0u);
  time.clock.advance(1s);
  settleWork();
  EXPECT_EQ(polls(), 0u);  // the first poll comes one interval after the answer
  pollAfter(1s);
  EXPECT_EQ(flow->stage(), Stage::waiting);
  EXPECT_FALSE(state->signedIn());

  approve();
  pollAfter(2s);
  ASSERT_TRUE(test::runLoopUntil([&] { return signedIn == 1; }));
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(state->signedIn());
  // Nothing polls any more.
  const std::size_t after = polls();
  time.clock.advance(10s);
  settleWork();
  EXPECT_EQ(polls(), after);
}

TEST_F(PhoneSignInFlowTest, CountsDownAndExpiresTenSecondsAfterZero) {
  // No expiry in the answer: two minutes from its arrival.
  cloud.script("POST", "/v1/auth/device/start",
               Answer::json({{"request_id", "dl_x"}, {"device_secret", "s"}, {"user_code", "123456"},
                             {"verification_url", ""}, {"poll_interval_seconds", 0}}));
  cloud.script("POST", "/v1/auth/device/poll", Answer::json({{"status", "pending"}}));
  open();
  EXPECT_EQ(flow->interval(), 1s);  // raised to one second
  EXPECT_EQ(flow->countdown(), "2:00");
  time.clock.advance(65s);
  EXPECT_EQ(flow->countdown(), "0:55");
  time.clock.advance(55s);
  EXPECT_EQ(flow->countdown(), "0:00");
  time.clock.advance(10s);
  EXPECT_EQ(flow->stage(), Stage::waiting);  // the grace: still shows 0:00
  time.clock.advance(1s);
  EXPECT_EQ(flow->stage(), Stage::expired);
  EXPECT_EQ(flow->countdown(), "0:00");

  // A new code starts a new attempt.
  cloud.clearScripts();
  flow->start();
  EXPECT_EQ(flow->stage(), Stage::starting);
  ASSERT_TRUE(test::runLoopUntil([&] { return flow->stage() == Stage::waiting; }));
  EXPECT_EQ(flow->interval(), 2s);
}

TEST_F(PhoneSignInFlowTest, PollAnswersMoveTheStages) {
  struct Case {
    const char* what;
    Answer answer;
    Stage stage;
    std::chrono::seconds interval;
  };
  const Case cases[] = {
      {"denied", Answer::json({{"status", "denied"}}), Stage::denied, 2s},
      {"slow down", Answer::error(429, "slow_down", "Slow down."), Stage::waiting, 7s},
      {"gone", Answer::error(410, "expired", "Used."), Stage::expired, 2s},
      {"not found", Answer::error(404, "not_found", "No such request."), Stage::expired, 2s},
      {"route missing", Answer::error(404, "unknown", "No route."), Stage::unavailable, 2s},
      {"a passing failure while signed out", Answer::error(503, "unavailable", "Busy.", true), Stage::waiting, 2s},
      {"a refusal", Answer::error(400, "bad", "The service said no."), Stage::failed, 2s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.clearScripts();
    open();
    cloud.script("POST", "/v1/auth/device/poll", c.answer, 1);
    pollAfter(2s);
    EXPECT_EQ(flow->stage(), c.stage);
    EXPECT_EQ(flow->interval(), c.interval);
    if (c.stage == Stage::failed) {
      EXPECT_EQ(flow->error(), "The service said no.");
    }
    if (c.stage == Stage::waiting) pollAfter(c.interval);  // polled again at the interval
  }
  // Two slow-downs in a row: ten seconds more.
  open();
  cloud.script("POST", "/v1/auth/device/poll", Answer::error(429, "slow_down", "Slow down."), 2);
  pollAfter(2s);
  pollAfter(7s);
  EXPECT_EQ(flow->interval(), 12s);
}

TEST_F(PhoneSignInFlowTest, StartRefusalsShowTheirStage) {
  cloud.script("POST", "/v1/auth/device/start", Answer::error(404, "unknown", "No route."), 1);
  open();
  EXPECT_EQ(flow->stage(), Stage::unavailable);
  cloud.script("POST", "/v1/auth/device/start", Answer::error(500, "server_error", "Down for a moment."), 1);
  flow->start();
  ASSERT_TRUE(test::runLoopUntil([&] { return flow->stage() != Stage::starting; }));
  EXPECT_EQ(flow->stage(), Stage::failed);
  EXPECT_EQ(flow->error(), "Down for a moment.");
}

TEST_F(PhoneSignInFlowTest, AnOldAttemptsAnswersAreDroppedButAnApprovalStillSignsIn) {
  open();
  // The poll timer fires as time moves and its request is on its way; a new code is asked for at once.
  cloud.script("POST", "/v1/auth/device/poll", Answer::json({{"status", "denied"}}), 1);
  time.clock.advance(2s);
  flow->start();
  ASSERT_TRUE(test::runLoopUntil([&] { return polls() == 1 && flow->stage() == Stage::waiting; }));
  settleWork();
  EXPECT_EQ(flow->stage(), Stage::waiting);  // the old attempt's denial changed nothing

  // The flow closes while its poll is on its way, and the phone has approved: signed in all the same. The answer
  // is held back, or it could arrive while moving time on drains the loop, before the flow is closed.
  approve();
  cloud.script(
      "POST", "/v1/auth/device/poll",
      [this](const fakecloud::Request& request) { return cloud.routedAnswer(request).withDelay(300ms); }, 1);
  time.clock.advance(2s);
  flow.reset();
  ASSERT_TRUE(untilHeld());
  time.clock.advance(300ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return signedIn == 1; }));
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(state->signedIn());
}

}  // namespace
}  // namespace zelvo
