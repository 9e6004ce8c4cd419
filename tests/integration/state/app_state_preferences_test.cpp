/*
 * Drives the preferences of a signed-in state against scripted GET and PATCH routes that share one
 * in-memory copy, so a test can compare what the state shows, what was sent and what the service
 * holds. Changing that copy between requests plays the part of another device. Loads and saves are
 * tasks that need the loop to run, and several tests clear the recorded requests after their
 * set-up so the counts cover just the step under test. The last tests turn to settings that live
 * in the local store.
 */
#include <gtest/gtest.h>

#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using models::Preferences;
using nlohmann::json;
using test::runTask;

constexpr const char* kRoute = "/v1/account/preferences";

// The service's copy of the preferences, read and replaced by the scripted routes.
class AppStatePreferences : public test::SignedInState {
 protected:
  // Both handlers look at `served` when a request arrives, not when they are scripted. PATCH
  // replaces the whole copy, so a save built on a stale read would undo changes made in between.
  AppStatePreferences() {
    cloud.script("GET", kRoute, [this](const Request&) { return Answer::json(served.toJson()); });
    cloud.script("PATCH", kRoute, [this](const Request& request) {
      served = Preferences::fromJson(request.json());
      return Answer::json(served.toJson());
    });
  }

  // Lists methods without paths, so clear the recorded requests first or earlier traffic is
  // counted too.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const Request& request : cloud.requests()) out.push_back(request.method);
    return out;
  }

  Preferences served;
};

TEST_F(AppStatePreferences, TwoSavesRunInTheOrderAskedAndKeepChangesMadeElsewhere) {
  runTask(state->preferences().loadPreferences());
  served.showStats = true;  // changed on another device since the read
  cloud.clearRequests();

  // Both saves are started before the loop gets to run, so the second has to queue behind the
  // first.
  test::RunningTask first(state->preferences().updatePreferences([](Preferences& p) { p.haptics = false; }));
  test::RunningTask second(state->preferences().updatePreferences([](Preferences& p) { p.fit = models::StreamFit::cover; }));
  EXPECT_FALSE(state->preferences().preferences().haptics);  // shown at once; the second change shows when its turn comes
  EXPECT_EQ(state->preferences().pendingPreferenceSaves(), 2);
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() && second.done(); }));
  first.result();
  second.result();

  // The second GET waits for the first PATCH. With GET, GET, PATCH, PATCH the second save would
  // start from haptics still on and switch it back.
  EXPECT_EQ(calls(), (std::vector<std::string>{"GET", "PATCH", "GET", "PATCH"}));
  EXPECT_FALSE(served.haptics);
  EXPECT_EQ(served.fit, models::StreamFit::cover);
  EXPECT_TRUE(served.showStats);
  EXPECT_EQ(state->preferences().preferences(), served);
  EXPECT_EQ(state->preferences().pendingPreferenceSaves(), 0);
  EXPECT_TRUE(state->preferences().preferenceSaves().isReady());
}

TEST_F(AppStatePreferences, ARefusedSavePutsThePreviousPreferencesBackAndFails) {
  served.keepAwake = false;
  runTask(state->preferences().loadPreferences());
  const Preferences before = state->preferences().preferences();
  // Replaces just the PATCH answer; the read before the save still works, so the failure comes
  // from the write.
  cloud.script("PATCH", kRoute, Answer::error(400, "invalid_preferences", "Not accepted"));
  int* notified = countNotifications(state->preferences().changes());

  EXPECT_THROW(runTask(state->preferences().updatePreferences([](Preferences& p) { p.showStats = true; })), api::ApiException);
  EXPECT_EQ(state->preferences().preferences(), before);
  EXPECT_EQ(*notified, 2);  // the change, then the put-back
  EXPECT_EQ(state->preferences().pendingPreferenceSaves(), 0);
}

TEST_F(AppStatePreferences, WithoutTheServicesRouteChangesStayLocal) {
  cloud.script("GET", kRoute, Answer::empty(404));
  int* notified = countNotifications(state->preferences().changes());
  // A 404 on the read is not an error here: the save completes and the change stays, but
  // preferencesKept turns false.
  runTask(state->preferences().updatePreferences([](Preferences& p) { p.haptics = false; }));
  EXPECT_FALSE(state->preferences().preferences().haptics);
  EXPECT_FALSE(state->preferences().preferencesKept());
  EXPECT_EQ(*notified, 2);

  // The missing route is remembered, so neither the next save nor an explicit load sends anything,
  // and the load does not wipe the local changes.
  cloud.clearRequests();
  runTask(state->preferences().updatePreferences([](Preferences& p) { p.showStats = true; }));
  runTask(state->preferences().loadPreferences());
  EXPECT_TRUE(state->preferences().preferences().showStats);
  EXPECT_FALSE(state->preferences().preferences().haptics);
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(AppStatePreferences, ASaveBeforeAnyReadOfTheSessionIsNotSentOverTheServicesCopy) {
  cloud.script("GET", kRoute, Answer::error(500, "internal", "Down"), 1);
  EXPECT_THROW(runTask(state->preferences().updatePreferences([](Preferences& p) { p.haptics = false; })), api::ApiException);
  // The change is undone when the read fails.
  EXPECT_TRUE(state->preferences().preferences().haptics);
  EXPECT_TRUE(cloud.requestsTo("PATCH", kRoute).empty());
}

TEST_F(AppStatePreferences, RefreshReadsAgainOnlyOnceAMinuteHasPassed) {
  // The limit is inclusive: 59 seconds cause no read, 60 already cause one. Loading at the start
  // of each round resets the age, so the rounds do not add up.
  const std::pair<int, std::size_t> cases[] = {{59, 0}, {60, 1}, {61, 1}};
  for (const auto& [seconds, reads] : cases) {
    SCOPED_TRACE(seconds);
    runTask(state->preferences().loadPreferences());
    cloud.clearRequests();
    clock->advance(std::chrono::seconds(seconds));
    runTask(state->preferences().refreshPreferences());
    EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), reads);
  }
}

TEST_F(AppStatePreferences, EnsureReadsOncePerSession) {
  Future<void> load = state->preferences().ensurePreferences();
  runTask(awaitFuture(load));
  runTask(awaitFuture(state->preferences().ensurePreferences()));
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), 1u);
  EXPECT_TRUE(state->preferences().preferencesLoaded());

  // Ending the session drops the loaded mark, so the same account signing in again causes a second
  // read.
  runTask(state->endSession(false));
  EXPECT_FALSE(state->preferences().preferencesLoaded());
  state->beginSession(std::string(fakecloud::kDemoAccountId));
  runTask(awaitFuture(state->preferences().ensurePreferences()));
  EXPECT_EQ(cloud.requestsTo("GET", kRoute).size(), 2u);
}

TEST_F(AppStatePreferences, LocalSettingsAreReadAtStart) {
  runTask(local->write("developer_unlocked", "no"));
  // The number 2 among the devices and the group without an id are dropped, leaving g1 with p1.
  // The wrongly typed "bad" entry must not stop "acc" from being read.
  runTask(local->write("device_groups_cache",
                       R"({"acc":[{"id":"g1","name":"Work","devices":["p1",2]},{"name":"no id"}],"bad":"x"})"));
  // Unlike the device list above, a number is kept here, as the text "7".
  runTask(local->write("renewal_hidden", R"(["p1", 7])"));
  runTask(local->write("appearance_fullscreen", "0"));
  // "auto" and the unknown "sharp" leave no manual choice, so just p1 and p4 remain.
  runTask(local->write("stream_quality_manual", R"({"p1":"High","p2":"auto","p3":"sharp","p4":"Data saver"})"));

  runTask(state->preferences().loadLocalFlags());

  EXPECT_TRUE(state->preferences().developerUnlocked());  // present, whatever it says
  ASSERT_EQ(state->preferences().groupCache().at("acc").size(), 1u);
  EXPECT_EQ(state->preferences().groupCache().at("acc")[0].devices, std::vector<std::string>{"p1"});
  EXPECT_EQ(state->phones().hiddenRenewals(), (std::set<std::string>{"p1", "7"}));
  EXPECT_EQ(state->viewerSupport().fullscreenPhone(), false);
  EXPECT_EQ(state->viewerSupport().manualQuality(),
            (std::map<std::string, StreamQualityChoice>{{"p1", StreamQualityChoice::high},
                                                        {"p4", StreamQualityChoice::dataSaver}}));
}

TEST_F(AppStatePreferences, ThemeAndDeveloperSwitchesAreKeptOnThisComputer) {
  int* notified = countNotifications(state->preferences().changes());
  state->preferences().setTheme(models::ThemeChoice::dark);  // already the theme
  EXPECT_EQ(*notified, 0);
  state->preferences().setTheme(models::ThemeChoice::light);
  state->preferences().setDeveloperUnlocked(true);
  // The setters return before the store is written, so the loop must run before reading back.
  test::drainLoop();
  EXPECT_EQ(runTask(local->read("appearance_theme")), "light");
  EXPECT_EQ(runTask(local->read("developer_unlocked")), "1");
  state->preferences().setDeveloperUnlocked(false);
  test::drainLoop();
  // Switching off removes the key. Writing "0" would not do, since the key's mere presence unlocks
  // at the next start.
  EXPECT_EQ(runTask(local->read("developer_unlocked")), std::nullopt);
  EXPECT_EQ(*notified, 3);
}

}  // namespace
}  // namespace zelvo
