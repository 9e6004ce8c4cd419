/*
 * Checks how a signed-in app state loads, keeps and refreshes its plans, regions, round-trip times
 * and special offers. A test scripts answers on the fake cloud, starts a task on the state, turns
 * the main loop until the task ends and then reads the catalogue back. Delayed answers wait on a
 * virtual clock, so nothing delayed arrives until a test advances the time. The fixture holds the
 * scripts, the request log and the clock, which is why some tests clear the log before they count
 * requests.
 */
#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/probe_site.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "integration/state/signed_in_fixture.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;
using test::runTask;

const std::string kAccount(fakecloud::kDemoAccountId);

// The versions come in two spellings on purpose, "14" and "Android 15", so a test can see them
// brought to one form and sorted.
json plansAnswer() {
  return {{"plans",
           {{{"id", "starter"}, {"name", "Starter"}, {"vcpu", 2}, {"ram_gb", 4}, {"storage_gb", 32},
             {"price_cents", 799}, {"android_versions", {"14", "Android 15"}}},
            {{"id", "pro"}, {"name", "Pro Max"}, {"vcpu", 8}, {"ram_gb", 16}, {"storage_gb", 256},
             {"price_cents", 2499}, {"android_versions", {"15"}}}}}};
}

class AppStateCatalogue : public test::SignedInAppState {
 protected:
  // Taken in a member initialiser, which runs after the base class is built and before the
  // constructor body, so the virtual clock is in place before the first answer is scripted.
  VirtualClock& clockNow = virtualTime();
  AppStateCatalogue() {
    cloud.script("GET", "/v1/plans", Answer::json(plansAnswer()));
    serveRegions("/probe/eu");
  }

  // EU and US take orders and are probed on this server; AP is closed.
  void serveRegions(const std::string& euProbe) {
    cloud.script("GET", "/v1/regions",
                 Answer::json({{"regions",
                                {{{"code", "eu-west"}, {"name", "Frankfurt"}, {"probe_url", cloud.origin() + euProbe}},
                                 {{"code", "us-east"}, {"name", "Virginia"}, {"probe_url", cloud.origin() + "/probe/us"}},
                                 {{"code", "ap-south"}, {"name", "Mumbai"}, {"available", false}}}},
                               {"ice_servers", json::array()}}));
  }
  // Counts what the cloud has logged since the last clearRequests(), so a test that clears the log
  // starts again from zero.
  std::size_t requests(const char* path) { return cloud.requestsTo("GET", path).size(); }

};

TEST_F(AppStateCatalogue, TheBuiltInCatalogueServesUntilTheServiceAnswers) {
  EXPECT_EQ(state->catalogue().plans(), fallbackCatalogue().plans);
  EXPECT_EQ(state->catalogue().regions(), fallbackCatalogue().regions);
  EXPECT_FALSE(state->catalogue().catalogLoaded());
  // Nothing is awaited before the first load starts. The flag turns true while a load runs and
  // stays true after a failed one.
  EXPECT_FALSE(state->catalogue().catalogueAwaited());
}

TEST_F(AppStateCatalogue, ConcurrentCallersShareOneLoadThatReplacesTheCatalogueAndThePhonesEntries) {
  // The phones must be there first, because the load also has to rewrite the plan and region held
  // in each phone's entry.
  runTask(state->phones().loadDevices());
  test::RunningTask first(state->catalogue().ensureCatalogue());
  // Started before the loop turns again, so it finds the first load still out and has to join it.
  // The single request counted for each route below shows that it did.
  test::RunningTask second(state->catalogue().ensureCatalogue());
  EXPECT_TRUE(state->catalogue().catalogueAwaited());
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() && second.done(); }));
  first.result();
  second.result();

  EXPECT_EQ(requests("/v1/plans"), 1u);
  EXPECT_EQ(requests("/v1/regions"), 1u);
  ASSERT_TRUE(state->catalogue().catalogLoaded());
  ASSERT_EQ(state->catalogue().plans().size(), 2u);
  // Sent as "14" and "Android 15": the bare number gains the prefix and the newest version comes
  // first.
  EXPECT_EQ(state->catalogue().plans()[0].androidVersions, (std::vector<std::string>{"Android 15", "Android 14"}));
  EXPECT_EQ(state->catalogue().regions()[0].name, "Frankfurt");
  // The demo's game farm is on "pro" in us-east: both now named as the service says.
  const models::CloudPhone& games = state->phones().device("ph_games_1");
  EXPECT_EQ(games.plan.name, "Pro Max");
  EXPECT_EQ(games.region.name, "Virginia");

  // Fresh for 600 s.
  clockNow.advance(599s);
  runTask(state->catalogue().ensureCatalogue());
  EXPECT_EQ(requests("/v1/plans"), 1u);
  // This brings the age to 599 + 1 = 600 s, and at exactly that age the catalogue counts as stale
  // and is requested again.
  clockNow.advance(1s);
  runTask(state->catalogue().ensureCatalogue());
  EXPECT_EQ(requests("/v1/plans"), 2u);
}

TEST_F(AppStateCatalogue, AScreenThatClosesDuringALoadStopsOnlyItsOwnWait) {
  // The delay keeps the load out long enough for the screen to close in the middle of it.
  cloud.script("GET", "/v1/plans", Answer::json(plansAnswer()).withDelay(300ms));
  CancellationToken screen;
  Task<void> load = state->catalogue().loadCatalog();
  // The token is bound before the task is moved into its runner, because the runner starts it at
  // once: the next check already sees the load going.
  load.bindCancellation(screen);
  test::RunningTask waiting(std::move(load));
  EXPECT_TRUE(state->catalogue().catalogLoading());
  screen.cancel();
  test::drainLoop();
  EXPECT_THROW(waiting.result(), Cancelled);
  // The answer has to be held before the clock moves, otherwise the 300 ms could pass before its
  // delay has begun.
  ASSERT_TRUE(untilHeld());
  clockNow.advance(300ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return !state->catalogue().catalogLoading(); }))
      << "the store's load ran on to its end";
  EXPECT_TRUE(state->catalogue().catalogLoaded());
  EXPECT_FALSE(state->catalogue().catalogFailed());
}

TEST_F(AppStateCatalogue, AFailedFirstLoadKeepsTheBuiltInCatalogueUntilARetrySucceeds) {
  // The last argument limits the error to one request, so the retry meets the regions scripted by
  // the fixture again.
  cloud.script("GET", "/v1/regions", Answer::error(503, "unavailable", "Try again later.", true), 1);
  runTask(state->catalogue().ensureCatalogue());
  EXPECT_TRUE(state->catalogue().catalogFailed());
  EXPECT_TRUE(state->catalogue().catalogueAwaited());
  // Only the regions failed, yet the plans stay built in as well: plans and regions change over
  // together.
  EXPECT_EQ(state->catalogue().plans(), fallbackCatalogue().plans);

  int notified = 0;
  ScopedConnection listening = state->catalogue().changes().listen([&](auto&&) { ++notified; });
  test::RunningTask retry(state->catalogue().retryCatalogue());
  // The failure is cleared, and listeners are told, as soon as the retry starts and before any
  // answer is in.
  EXPECT_FALSE(state->catalogue().catalogFailed());
  EXPECT_GE(notified, 1);
  ASSERT_TRUE(test::runLoopUntil([&] { return retry.done(); }));
  EXPECT_TRUE(state->catalogue().catalogLoaded());
  EXPECT_FALSE(state->catalogue().catalogueAwaited());
}

TEST_F(AppStateCatalogue, AMeasuredRegionShowsItsOldFigureWhileMeasuredAgain) {
  cloud.script("GET", "/probe/eu", Answer::json(json::object()));
  cloud.script("GET", "/probe/us", Answer::json(json::object()));
  runTask(state->catalogue().ensureCatalogue());
  runTask(state->catalogue().ensureRegionLatency());
  ASSERT_TRUE(state->catalogue().regionLatency().count("eu-west"));
  // A copy, not a reference, since the entry in the map may change while the region is measured
  // again and the old figure is compared below.
  const models::RegionLatency measured = state->catalogue().regionLatency().at("eu-west");
  ASSERT_TRUE(measured.ms);
  EXPECT_FALSE(state->catalogue().regionLatency().count("ap-south"));  // closed: never probed

  // A region new to the list shows "measuring"; the measured one keeps its figure meanwhile.
  cloud.script("GET", "/probe/eu", Answer::json(json::object()).withDelay(100ms));
  // us-east is left out and sa-east is new. Both remaining regions use the slowed probe, so both
  // are still out when the map is read.
  cloud.script("GET", "/v1/regions",
               Answer::json({{"regions",
                              {{{"code", "eu-west"}, {"probe_url", cloud.origin() + "/probe/eu"}},
                               {{"code", "sa-east"}, {"probe_url", cloud.origin() + "/probe/eu"}}}}}));
  runTask(state->catalogue().refreshRegions());
  EXPECT_FALSE(state->catalogue().regionLatency().count("us-east"));  // gone from the list
  // Cleared so that the wait below ends on a probe of this second round and not on one left from
  // the first.
  cloud.clearRequests();
  // Called directly, this probes eu-west again although its figure was only just taken.
  // ensureRegionLatency() keeps fresh figures, as the end of this test shows.
  test::RunningTask again(state->catalogue().measureRegionLatency(true));
  ASSERT_TRUE(test::runLoopUntil([&] { return requests("/probe/eu") > 0; }));
  EXPECT_EQ(state->catalogue().regionLatency().at("eu-west"), measured);
  // Measuring, with no earlier figure to show.
  EXPECT_EQ(state->catalogue().regionLatency().at("sa-east"), (models::RegionLatency{true, std::nullopt}));
  // One step of 100 ms is not enough, since a region is probed several times in turn. The clock
  // moves on step by step until the whole measurement ends.
  ASSERT_TRUE(untilDoneMovingOn(clockNow, 100ms, [&] { return again.done(); }));
  EXPECT_TRUE(state->catalogue().regionLatency().at("sa-east").ms);

  // Fresh for 300 s.
  cloud.clearRequests();
  runTask(state->catalogue().ensureRegionLatency());
  EXPECT_EQ(requests("/probe/eu"), 0u);
}

TEST_F(AppStateCatalogue, RoundTripsAreTimedOnTheStatesClock) {
  cloud.script("GET", "/v1/regions",
               Answer::json({{"regions", {{{"code", "eu-west"}, {"probe_url", cloud.origin() + "/probe/eu"}}}}}));
  // Time passes only in the 40 ms steps made below, so the figure must be exactly 40 however slow
  // the machine running the test is.
  cloud.script("GET", "/probe/eu", Answer::json(json::object()).withDelay(40ms));
  runTask(state->catalogue().ensureCatalogue());
  test::RunningTask measuring(state->catalogue().measureRegionLatency(true));
  ASSERT_TRUE(untilDoneMovingOn(clockNow, 40ms, [&] { return measuring.done(); }));
  measuring.result();
  EXPECT_EQ(state->catalogue().regionLatency().at("eu-west").ms, 40);
}

TEST_F(AppStateCatalogue, TheDoublesOwnRegionsAreProbedOnTheirOwnOriginAsSlowedWithheldOrAtOnce) {
  cloud.clearScripts();  // the double's own plans and regions
  // Between them the six regions cover a slow probe, one that gets no answer, two that answer at
  // once and two that are closed.
  fakecloud::slowProbe(cloud, "eu-west", 40ms);
  fakecloud::withholdProbe(cloud, "ap-northeast");
  runTask(state->catalogue().refreshRegions());
  ASSERT_EQ(state->catalogue().regions().size(), 6u);
  cloud.clearRequests();
  test::RunningTask measuring(state->catalogue().measureRegionLatency(true));
  // Returns a copy of the entry as it is now. at() throws for a region without one, so this may be
  // used only for regions being measured or already measured.
  auto latency = [&](const std::string& code) { return state->catalogue().regionLatency().at(code); };
  // Those answering at once end while the clock stands: their figure is the least one.
  ASSERT_TRUE(test::runLoopUntil([&] { return !latency("us-east").measuring && !latency("sa-east").measuring; }));
  EXPECT_EQ(latency("eu-west"), (models::RegionLatency{true, std::nullopt}));
  ASSERT_TRUE(untilDoneMovingOn(clockNow, 40ms, [&] { return !latency("eu-west").measuring; }));
  EXPECT_EQ(latency("ap-northeast"), (models::RegionLatency{true, std::nullopt}));  // still waiting
  // The withheld probe can end only by running out of time. It is left with no figure and no
  // longer marked as measuring.
  clockNow.advance(2s);  // the probe's limit
  ASSERT_TRUE(test::runLoopUntil([&] { return measuring.done(); }));
  measuring.result();

  EXPECT_EQ(latency("eu-west"), (models::RegionLatency{false, 40}));
  // No time passed on the clock, yet the figure is 1 and not 0.
  EXPECT_EQ(latency("us-east"), (models::RegionLatency{false, 1}));
  EXPECT_EQ(latency("sa-east"), (models::RegionLatency{false, 1}));  // sold out, still there to measure
  EXPECT_EQ(latency("ap-northeast"), (models::RegionLatency{false, std::nullopt}));
  EXPECT_FALSE(state->catalogue().regionLatency().count("af-south"));  // closed: never probed
  EXPECT_FALSE(state->catalogue().regionLatency().count("me-central"));
  // One untimed request and five samples, on the probes' own origin and without the account's token.
  EXPECT_EQ(cloud.requestsTo("GET", "/probe/eu-west").size(), 6u);
  // The first request got no answer, so the five samples were not sent.
  EXPECT_EQ(cloud.requestsTo("GET", "/probe/ap-northeast").size(), 1u);
  // The scheme is cut off because a Host header carries only the host and port.
  const std::string probeHost = fakecloud::probeOrigin(cloud).substr(std::string("http://").size());
  EXPECT_NE(probeHost, cloud.origin().substr(std::string("http://").size()));
  for (const Request& probe : cloud.requestsTo("GET", "/probe/{region}")) {
    EXPECT_EQ(probe.header("host"), probeHost);
    EXPECT_FALSE(probe.header("authorization"));
  }
}

// The catalogue is not loaded here, so the built-in regions are the ones measured. The entry stays
// without a figure, which tells a region that was tried from one that was not probed and has no
// entry at all.
TEST_F(AppStateCatalogue, TheBuiltInUsRegionEndsWithNoAnswer) {
  runTask(state->catalogue().ensureRegionLatency());
  EXPECT_EQ(state->catalogue().regionLatency().at("US"), (models::RegionLatency{false, std::nullopt}));
}

TEST_F(AppStateCatalogue, OffersOfAnEndedSessionAreDroppedAndRefusalsStick) {
  cloud.script("GET", "/v1/billing/offers",
               Answer::json({{"offers",
                              {{{"id", "trial_24h"}, {"plan", "pro"}, {"hours", 24}, {"price_cents", 0}},
                               {{"id", "week_7d"}, {"plan", "pro"}, {"hours", 168}, {"price_cents", 299}}}}}));
  runTask(state->catalogue().loadSpecialOffers());
  ASSERT_EQ(state->catalogue().specialOffers().size(), 2u);
  // Takes out the free offer, trial_24h; the next line takes out the other by its id.
  state->catalogue().freeTrialRefused();
  state->catalogue().offerRefused("week_7d");
  EXPECT_TRUE(state->catalogue().specialOffers().empty());
  // The service still lists both offers, so the refusals must be remembered by the state and
  // applied to each new answer.
  runTask(state->catalogue().loadSpecialOffers());
  EXPECT_TRUE(state->catalogue().specialOffers().empty());

  runTask(state->endSession(false));
  // The same account signs in again and sees both offers: refusals belong to the session, not to
  // the account.
  state->beginSession(kAccount);
  runTask(state->catalogue().loadSpecialOffers());
  EXPECT_EQ(state->catalogue().specialOffers().size(), 2u);
}

}  // namespace
}  // namespace zelvo
