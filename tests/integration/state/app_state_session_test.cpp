/*
 * Runs the app state's sign-in, restore, sign-out and support-only flows against a scripted
 * service double, an in-memory store and a clock that the tests move by hand. A test scripts an
 * answer before the call that will ask for it, then either runs the call to its end or keeps it as
 * a running task while the clock is stepped. Where a delay or a time limit matters, the request or
 * read must be under way before the clock moves, or its time would start too late. Restarts
 * replace only the app state, so what it stored and the client carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app_state_fixture.h"
#include "core/state/catalogue.h"
#include "core/util/debug_log.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;
using namespace std::chrono_literals;

class AppStateSession : public test::AppStateFixture {
 protected:
  // A first session that leaves the demo account's phone list stored and its tokens in the token store, then a new
  // app state over the same client, as at the next start.
  void storeSessionAndRestart() {
    signInDemo();
    // The list is kept once every phone's detail has answered.
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return stored(api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId))).has_value(); }));
    // The old state goes before the new one is made, so two states never work over the same client
    // and store at once.
    state.reset();
    state = newState(*client);
  }
  // Also false for an empty list, so the tests that expect no snapshot check the list's contents
  // or size as well.
  bool anyFromSnapshot() const {
    return std::any_of(state->phones().devices().begin(), state->phones().devices().end(),
                       [](const models::CloudPhone& phone) { return phone.fromSnapshot; });
  }
};

TEST_F(AppStateSession, SignInStartsTheSessionAndKeepsItsCard) {
  signInDemo();
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountId(), std::string(fakecloud::kDemoAccountId));
  EXPECT_EQ(state->account().accountName(), "Demo User");
  EXPECT_EQ(state->account().initials(), "DU");
  EXPECT_FALSE(state->phones().devices().empty());
  EXPECT_EQ(store->values["onboarding_seen"], "1");
  const auto cards = stored("account_cards");
  ASSERT_TRUE(cards);
  // One record holds the cards of all accounts, keyed by account id, with "current" naming the one
  // signed in.
  EXPECT_EQ((*cards)["current"], std::string(fakecloud::kDemoAccountId));
  EXPECT_EQ((*cards)["cards"][std::string(fakecloud::kDemoAccountId)]["name"], "Demo User");
}

TEST_F(AppStateSession, InitialsFallBackToTheEmailAddress) {
  signIn("cara@x.test", "cara-password");
  // With no name to show, the address stands in for it and gives a single initial, where "Demo
  // User" gives two.
  EXPECT_EQ(state->account().displayName(), "cara@x.test");
  EXPECT_EQ(state->account().initials(), "C");
}

TEST_F(AppStateSession, AFailedAccountReadAloneMarksTheFirstLoadFailed) {
  // Without a count the script keeps answering until it is cleared, so only the account read fails
  // while the phone read succeeds.
  cloud.script("GET", "/v1/account", Answer::error(500, "internal", "Something broke."));
  // The session stands: the failure is shown by the phone list, not thrown at the sign-in screen.
  EXPECT_FALSE(runTask(state->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword))));
  // A false result from the sign-in does not mean that it failed: the session is there right after
  // it.
  EXPECT_TRUE(state->signedIn());
  EXPECT_TRUE(state->phones().devicesLoaded());
  // Loaded and failed are both true here. The failed flag covers the first loads as a group, not
  // just the phone read.
  EXPECT_TRUE(state->phones().devicesFailed());

  cloud.clearScripts();
  runTask(state->retryFirstLoad());
  EXPECT_FALSE(state->phones().devicesFailed());
  EXPECT_TRUE(state->account().accountLoaded());
}

TEST_F(AppStateSession, ACatalogueOutageLeavesTheSessionToStartAndTheNextRefreshAsksAgain) {
  // Declared before the connection, so that it is destroyed after it: the sink writes to this
  // vector by reference.
  std::vector<std::string> lines;
  ScopedConnection logged = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  // The closing 1 limits the script to a single answer, so the refresh further down reaches the
  // double's normal plans without clearing anything.
  cloud.script("GET", "/v1/plans", Answer::error(503, "unavailable", "Later.", true), 1);
  cloud.script("GET", "/v1/regions", Answer::error(503, "unavailable", "Later.", true), 1);
  signInDemo();
  EXPECT_TRUE(state->phones().devicesLoaded());
  EXPECT_FALSE(state->phones().devicesFailed());
  ASSERT_FALSE(state->phones().devices().empty());
  EXPECT_TRUE(state->catalogue().catalogFailed());
  // During the outage the built-in plans stand in, so readers of the catalogue still get a list.
  EXPECT_EQ(state->catalogue().plans(), fallbackCatalogue().plans);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("session: catalogue not loaded ("); }));
  // What follows the first group ran: the list is kept and realtime runs.
  EXPECT_TRUE(test::runLoopUntil([&] { return state->realtimeRunning(); }));
  EXPECT_TRUE(test::runLoopUntil(
      [&] { return stored(api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId))).has_value(); }));
  // The phone list has loaded, but a phone does not count as settled until the catalogue has too;
  // the same check turns true after the refresh below.
  EXPECT_FALSE(state->phones().phoneSettled(state->phones().devices().front()));

  cloud.clearRequests();
  runTask(state->phones().refreshDevices());
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/plans").size(), 1u);
  EXPECT_TRUE(state->catalogue().catalogLoaded());
  EXPECT_TRUE(state->phones().phoneSettled(state->phones().devices().front()));
  // Loaded once, the catalogue is not asked for by every refresh.
  cloud.clearRequests();
  runTask(state->phones().refreshDevices());
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/plans").empty());
}

TEST_F(AppStateSession, RestoreShowsTheStoredListUntilTheServiceAnswers) {
  storeSessionAndRestart();
  // The service's list is empty on purpose: stored phones can then be told from served ones, and
  // must vanish once it answers.
  cloud.script("GET", "/v1/devices", Answer::json({{"devices", json::array()}, {"next_cursor", nullptr}}).withDelay(200ms));
  EXPECT_TRUE(runTask(state->tryRestore()));
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountName(), "Demo User");  // from the card, before the account answered
  ASSERT_FALSE(state->phones().devices().empty());
  EXPECT_TRUE(anyFromSnapshot());

  // The request has to be waiting before the clock moves, or its 200 ms would begin only
  // afterwards and the answer would stay held.
  ASSERT_TRUE(untilHeld());
  time.clock.advance(200ms);
  test::runLoopUntil([&] { return state->phones().devicesLoaded(); });
  EXPECT_TRUE(state->phones().devices().empty());
}

TEST_F(AppStateSession, AStoredListSlowerThan400MsIsNotShown) {
  storeSessionAndRestart();
  // Only keys with this prefix are slowed, so the reads that restore the session itself are not
  // held up.
  store->slowPrefix = "device_list_";
  // One millisecond past the limit: at 400 ms the restore gives up, while the read would end at
  // 401 ms.
  store->readDelay = 401ms;
  store->clock = &time.clock;
  // The service answers after the stored list's time limit.
  cloud.script("GET", "/v1/devices",
               Answer::json({{"devices", json::array()}, {"next_cursor", nullptr}}).withDelay(1s));
  test::RunningTask restoring(state->tryRestore());
  // The stored list's time limit counts from the read, which begins after the session is restored.
  ASSERT_TRUE(test::runLoopUntil([&] { return store->slowReads == 1; }));
  time.clock.advance(400ms);
  test::runLoopUntil([&] { return restoring.done(); });
  EXPECT_TRUE(restoring.result());
  EXPECT_FALSE(anyFromSnapshot());
  time.clock.advance(1ms);  // the read ends now: too late
  // Only 401 ms of the service's 1 s have passed, so the list is empty because the late read was
  // dropped, not because the service's empty list replaced it.
  EXPECT_TRUE(state->phones().devices().empty());
}

TEST_F(AppStateSession, NoStoredListAfterTheServiceAnswered) {
  storeSessionAndRestart();
  store->slowPrefix = "device_list_";
  // Within the 400 ms limit, so the stored list is turned away here because the service has
  // already answered, not because it is late.
  store->readDelay = 300ms;
  store->clock = &time.clock;
  test::RunningTask restoring(state->tryRestore());
  test::runLoopUntil([&] { return state->phones().devicesLoaded(); });
  // Taken before the stored read ends, so that phones added or replaced by it would show as a
  // difference.
  const std::size_t served = state->phones().devices().size();
  time.clock.advance(300ms);
  test::runLoopUntil([&] { return restoring.done(); });
  EXPECT_FALSE(anyFromSnapshot());
  EXPECT_EQ(state->phones().devices().size(), served);
}

TEST_F(AppStateSession, SignOutWithTheServiceUnreachableEndsWithinThreeSeconds) {
  signInDemo();
  cloud.script("POST", "/v1/auth/logout", Answer::json({{"ok", true}}).withDelay(10s));
  test::RunningTask signingOut(state->signOutApp());
  // The sign-out's time limit is measured on the test clock, so the logout request must be out
  // before the clock is moved.
  test::runLoopUntil([&] { return !cloud.requestsTo("POST", "/v1/auth/logout").empty(); });
  // The two steps pin the limit from both sides: still waiting at 2.9 s, finished at 3 s, long
  // before the 10 s answer.
  time.clock.advance(2900ms);
  EXPECT_FALSE(signingOut.done());
  time.clock.advance(100ms);
  test::runLoopUntil([&] { return signingOut.done(); });
  signingOut.result();
  EXPECT_FALSE(state->signedIn());
  // The tokens and stored data below go although the service never confirmed the logout.
  EXPECT_FALSE(client->currentTokens());
  EXPECT_EQ(state->account().accountEmail(),
            fakecloud::kDemoEmail);  // the last account's address stays for the sign-in form
  // A missing record passes too: indexing the empty object gives null, and null contains nothing.
  EXPECT_FALSE(stored("account_cards").value_or(json::object())["cards"].contains(std::string(fakecloud::kDemoAccountId)));
  EXPECT_FALSE(stored(api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId))));
}

TEST_F(AppStateSession, AnswersOfAnEndedSessionAreDropped) {
  signInDemo();
  // The name "Late" marks this answer, so it would show in the account name if it were still
  // applied.
  cloud.script("GET", "/v1/account", Answer::json({{"account", {{"id", fakecloud::kDemoAccountId}, {"name", "Late"}}}}).withDelay(50ms));
  test::RunningTask loading(state->account().loadAccount());
  // The read must be in flight when the session ends; otherwise there would be no late answer to
  // drop.
  ASSERT_TRUE(untilHeld());
  runTask(state->endSession(false));
  time.clock.advance(50ms);
  test::runLoopUntil([&] { return loading.done(); });
  loading.result();
  EXPECT_EQ(state->account().accountName(), "Demo User");
  EXPECT_FALSE(state->signedIn());
}

TEST_F(AppStateSession, SuspendedAccountIsHeldInSupportOnlyModeAndReleasedWhenLifted) {
  cloud.accounts().add({"acc_held", "held@x.test", "held-password", "Held", 100000000009,
                        {{"support_only", true}, {"support_email", "help@x.test"}}});
  EXPECT_FALSE(runTask(state->signIn("held@x.test", "held-password")));
  ASSERT_TRUE(state->supportOnly());
  // A held account gets no phone read at all, so the sign-in stops before the usual first loads.
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/devices").empty());
  const auto record = stored("support_only");
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->contains("acc_held"));

  // The next start shows the mode from the record before the service has answered.
  cloud.script("GET", "/v1/account", Answer::json({{"account", {{"id", "acc_held"}}}}).withDelay(10s));
  state.reset();
  state = newState(*client);
  EXPECT_TRUE(runTask(state->tryRestore()));
  // The clock is not moved, so the 10 s answer cannot have arrived and the stored record is the
  // only source of the mode.
  EXPECT_TRUE(state->supportOnly());

  // The service lifts it: the record is released and the normal first loads run.
  cloud.clearScripts();
  cloud.script("GET", "/v1/account",
               Answer::json({{"account", {{"id", "acc_held"}, {"email", "held@x.test"}, {"name", "Held"}}}}));
  EXPECT_FALSE(runTask(state->recheckSupportOnly()));
  EXPECT_FALSE(stored("support_only"));
  test::runLoopUntil([&] { return state->phones().devicesLoaded(); });
  EXPECT_FALSE(cloud.requestsTo("GET", "/v1/devices").empty());
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// After the first loads: the special offers, then, once the list pictures settled, the region latencies.
TEST_F(AppStateSession, TheFirstLoadIsFollowedByOffersThenRegionLatencies) {
  // The region's probe address points back at the double, so the latency probe lands in the same
  // request log as the other calls and their order can be compared.
  cloud.script("GET", "/v1/regions",
               Answer::json({{"regions", {{{"code", "eu-west"}, {"name", "Frankfurt"},
                                           {"probe_url", cloud.origin() + "/probe/eu"}}}}}));
  cloud.script("GET", "/probe/eu", Answer::json(json::object()));
  signInDemo();
  ASSERT_TRUE(test::runLoopUntil([&] { return !cloud.requestsTo("GET", "/probe/eu").empty(); }, 10s));
  std::vector<std::string> order;
  for (const auto& request : cloud.requests()) {
    for (const char* path : {"/v1/devices", "/v1/billing/offers", "/probe/eu"}) {
      // Keeps only the first request for each path, so repeats do not matter: devices, offers,
      // devices, probe would still give devices, offers, probe.
      if (request.path == path && std::find(order.begin(), order.end(), path) == order.end()) order.push_back(path);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"/v1/devices", "/v1/billing/offers", "/probe/eu"}));
}

}  // namespace
}  // namespace zelvo
