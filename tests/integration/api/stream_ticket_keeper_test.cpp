// The viewer's ticket holder against the service double: reuse, renewal and the service's refusals.

#include <gtest/gtest.h>

#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/util/debug_log.h"
#include "endpoint_fixture.h"

namespace zelvo::api::test {
namespace {

using namespace std::chrono_literals;

// Puts a ticket keeper through its paces on a virtual clock, so a ticket's age is moved by hand
// instead of waited for. The fixture asks for one session while it is built but leaves it unheld:
// the tests pass it in with hold and then report the stream as opened, closed or gone. Those
// reports and the clock decide between a reusable ticket, a merely live one and none. Renewals
// travel to the service double, whose recorded requests show how many were really sent, and the
// debug lines are collected in a log the tests can search.
class TicketKeeper : public Endpoints {
 protected:
  TicketKeeper() { session = run(keeper.ask("ph_work")); }

  std::optional<ApiStreamSession> renew() { return run(awaitFuture(keeper.reissue())); }
  std::size_t renewals() const { return cloud.requestsTo("POST", "/v1/sessions/{session}/ticket").size(); }

  zelvo::test::VirtualTime time;
  StreamTicketKeeper keeper{*api, time.clock};
  std::optional<ApiStreamSession> session;
  std::vector<std::string> log;
  // Declared after the log so that it is destroyed first: its lambda writes into that vector.
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(TicketKeeper, AnOpenTicketIsReusableUpTo55SecondsAndLiveAfterThat) {
  keeper.hold(*session);
  keeper.opened();
  time.clock.advance(54s);
  ASSERT_TRUE(keeper.reusable());
  EXPECT_EQ(keeper.reusable()->ticket(), session->ticket());
  // 54 + 1 = 55 s since the hold: the limit itself is already too old for reuse, while the open
  // stream keeps the ticket live.
  time.clock.advance(1s);
  EXPECT_FALSE(keeper.reusable());
  EXPECT_TRUE(keeper.live());

  auto renewed = renew();
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->ticket(), session->ticket());
  EXPECT_EQ(renewed->sessionId(), session->sessionId());
  ASSERT_TRUE(keeper.reusable()) << "the renewed ticket is new and the stream stayed open";
  EXPECT_EQ(keeper.reusable()->ticket(), renewed->ticket());
}

TEST_F(TicketKeeper, AClosedStreamsTicketLivesThirtySecondsAndThenIsNotAskedFor) {
  keeper.hold(*session);
  keeper.opened();
  time.clock.advance(10s);
  keeper.closed();
  time.clock.advance(29s);
  EXPECT_TRUE(keeper.reusable());
  // 29 + 1 = 30 s after closing. The ticket is only 40 s old, so it is the closing, not the 55 s
  // limit, that ends it.
  time.clock.advance(1s);
  EXPECT_FALSE(keeper.live());
  EXPECT_FALSE(keeper.reusable());
  EXPECT_FALSE(renew());
  EXPECT_EQ(renewals(), 0u);
}

TEST_F(TicketKeeper, ATakenOverTicketKeepsItsIssueTimeAndLeavesTheOtherKeeperEmpty) {
  StreamTicketKeeper warm(*api, time.clock);
  warm.hold(*session);
  time.clock.advance(40s);
  keeper.takeFrom(warm);
  EXPECT_FALSE(warm.held());
  ASSERT_TRUE(keeper.held());
  EXPECT_EQ(keeper.held()->sessionId(), session->sessionId());
  keeper.opened();
  // 40 s with the first keeper plus 14 s here make 54; one more second reaches the limit.
  time.clock.advance(14s);
  EXPECT_TRUE(keeper.reusable());
  time.clock.advance(1s);
  EXPECT_FALSE(keeper.reusable()) << "55 s after the first keeper's hold, not after the take-over";
  EXPECT_TRUE(keeper.live());

  warm.hold(*session);
  warm.gone();
  keeper.takeFrom(warm);
  EXPECT_FALSE(keeper.live()) << "a spent ticket stays spent";
  EXPECT_FALSE(keeper.reusable());
}

TEST_F(TicketKeeper, ConcurrentRenewalsShareOneRequest) {
  keeper.hold(*session);
  keeper.opened();
  // Both renewals start before either is awaited, so the second finds the first still under way.
  auto first = keeper.reissue();
  auto second = keeper.reissue();
  auto a = run(awaitFuture(first));
  auto b = run(awaitFuture(second));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->ticket(), b->ticket());
  EXPECT_EQ(renewals(), 1u);
}

TEST_F(TicketKeeper, RefusalsSortIntoTryLaterNewSessionAndPassedOn) {
  struct Case {
    int status;
    std::string code;
    bool stillReusable;  // none yielded, the held ticket kept for later
    bool passedOn;
    std::string logged;
  };
  // Three rows share status 409 and end differently, so the code decides the outcome and the
  // status alone cannot.
  const Case cases[] = {
      {503, "unavailable", true, false, "viewer[ticket]: re-issue failed (503 unavailable)"},
      {409, "device_not_ready", true, false, "viewer[ticket]: re-issue failed (409 device_not_ready)"},
      {409, "conflict", false, false, "viewer[ticket]: re-issue refused (409 conflict), a new session instead"},
      {404, "not_found", true, true, ""},
      {409, "device_not_running", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    keeper.forget();
    keeper.hold(*session);
    keeper.opened();
    cloud.script("POST", "/v1/sessions/{session}/ticket", fakecloud::Answer::error(c.status, c.code, "no"), 1);
    log.clear();
    if (c.passedOn) {
      EXPECT_EQ(failureOf(awaitFuture(keeper.reissue())).code(), c.code);
    } else {
      EXPECT_FALSE(renew());
    }
    EXPECT_EQ(keeper.reusable().has_value(), c.stillReusable);
    if (!c.logged.empty()) {
      EXPECT_NE(std::find(log.begin(), log.end(), c.logged), log.end());
    }
    // A 404 with a known code such as not_found concerns this session only and must leave renewal
    // switched on.
    EXPECT_FALSE(api->noTicketReissue);
  }
}

TEST_F(TicketKeeper, AMissingRenewalRouteTurnsRenewalOffForTheProcess) {
  StreamTicketKeeper other(*api, time.clock);
  int asked = 0;
  keeper.hold(*session);
  keeper.opened();
  keeper.startRefresh([&] { return ++asked, true; });
  other.hold(*session);
  other.opened();
  other.startRefresh([] { return true; });
  cloud.script("POST", "/v1/sessions/{session}/ticket", fakecloud::Answer::error(404, "unknown", "no such route"));

  time.clock.advance(45s);
  ASSERT_TRUE(zelvo::test::runLoopUntil([&] { return api->noTicketReissue; }));
  EXPECT_EQ(asked, 1);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "viewer[ticket]: no ticket re-issue here, new sessions only from now on"),
            log.end());
  zelvo::test::drainLoop();
  auto asks = renewals();
  // Both keepers tick at 45 s, so the second may have sent its request before the first refusal
  // came back.
  EXPECT_LE(asks, 2u);
  time.clock.advance(45s);
  EXPECT_FALSE(keeper.isRefreshing());
  EXPECT_FALSE(other.isRefreshing()) << "every keeper's refresh stops at its next tick";
  EXPECT_FALSE(renew());
  keeper.startRefresh([] { return true; });
  EXPECT_FALSE(keeper.isRefreshing());
  EXPECT_EQ(renewals(), asks);
}

}  // namespace
}  // namespace zelvo::api::test
