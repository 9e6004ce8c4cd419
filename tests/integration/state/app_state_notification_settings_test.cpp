/*
 * Runs the notification settings of a signed-in state against the fake cloud, checking both the
 * values shown and the requests sent. Loads go out as GETs and changes as PATCHes, so the tests
 * count those two to tell a cached, shared or withheld call from a real one. Ending a session puts
 * the shown values back to their defaults, which separates what is held locally from what the
 * service kept.
 */
#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;

class AppStateNotificationSettings : public test::SignedInState {
 protected:
  NotificationSettingsStore& settings() { return state->notificationSettings(); }
  std::size_t reads() { return cloud.requestsTo("GET", "/v1/account/notification-settings").size(); }
  std::vector<fakecloud::Request> saves() { return cloud.requestsTo("PATCH", "/v1/account/notification-settings"); }
};

TEST_F(AppStateNotificationSettings, TwoLoadsAskOnceAndAChangeIsSavedAsShown) {
  // Started but not awaited, so the second load meets it still running and the third comes after
  // it is done. One GET for the three covers both sharing and caching.
  test::RunningTask<void> first(settings().loadNotificationSettings());
  runTask(settings().loadNotificationSettings());
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done(); }));
  runTask(settings().loadNotificationSettings());
  EXPECT_EQ(reads(), 1u);
  EXPECT_TRUE(settings().notificationSettingsLoaded());

  runTask(settings().updateNotificationSettings([](models::NotificationSettings& s) { s.quietHours = true; }));
  ASSERT_EQ(saves().size(), 1u);
  EXPECT_EQ(saves()[0].json()["quiet_hours"]["enabled"], true);
  EXPECT_TRUE(settings().notificationSettings().quietHours);
  // Kept by the double: the next session reads it back.
  runTask(state->endSession(false));
  // Back at the default, so the true read after the next sign-in can come from the service alone.
  EXPECT_FALSE(settings().notificationSettings().quietHours);
  state->beginSession(std::string(fakecloud::kDemoAccountId));
  runTask(settings().loadNotificationSettings());
  EXPECT_TRUE(settings().notificationSettings().quietHours);
}

TEST_F(AppStateNotificationSettings, ARefusedSaveShowsTheOldValueAgain) {
  runTask(settings().loadNotificationSettings());
  cloud.script("PATCH", "/v1/account/notification-settings", Answer::error(422, "invalid_time", "No."), 1);
  std::vector<bool> shown;
  ScopedConnection watching = settings().changes().listen(
      [&](const NotificationSettingsChanged&) { shown.push_back(settings().notificationSettings().push); });
  EXPECT_THROW(
      runTask(settings().updateNotificationSettings([](models::NotificationSettings& s) { s.push = false; })),
      api::ApiException);
  // The change shows before the answer (false), and the 422 then takes it back (true).
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
  EXPECT_TRUE(settings().notificationSettingsKept());
}

TEST_F(AppStateNotificationSettings, WithoutTheRouteChangesStayOnThisComputer) {
  // Scripted without a count, so a second GET would get the 404 as well; the single read below
  // shows that the missing route is remembered.
  cloud.script("GET", "/v1/account/notification-settings", Answer::error(404, "unknown", "Not found."));
  runTask(settings().loadNotificationSettings());
  EXPECT_FALSE(settings().notificationSettingsKept());
  runTask(settings().updateNotificationSettings([](models::NotificationSettings& s) { s.email = false; }));
  EXPECT_FALSE(settings().notificationSettings().email);
  runTask(settings().loadNotificationSettings());
  EXPECT_EQ(reads(), 1u);
  EXPECT_TRUE(saves().empty());
}

TEST_F(AppStateNotificationSettings, QuietHoursInAnotherOffsetAreSavedOnceInThisOne) {
  struct Case {
    bool quiet;
    std::size_t saves;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.quiet);
    cloud.clearRequests();
    cloud.script("GET", "/v1/account/notification-settings",
                 Answer::json({{"quiet_hours", {{"enabled", c.quiet}, {"timezone_offset_minutes", 60}}}}), 1);
    runTask(settings().loadNotificationSettings());
    // The save follows the load on its own, so the loop is drained before counting; otherwise a
    // count of 0 would prove nothing.
    test::drainLoop();
    ASSERT_EQ(saves().size(), c.saves);
    if (c.saves) {
      EXPECT_EQ(saves()[0].json()["quiet_hours"]["timezone_offset_minutes"], 0);
    }
    // A loaded store does not ask again within its session, so each case needs a new one.
    runTask(state->endSession(false));
    state->beginSession(std::string(fakecloud::kDemoAccountId));
  }
}

TEST_F(AppStateNotificationSettings, AnAnswerAfterTheSessionEndedIsDropped) {
  cloud.script("GET", "/v1/account/notification-settings",
               Answer::json({{"push", false}}).withDelay(std::chrono::milliseconds(50)), 1);
  test::RunningTask<void> load(settings().loadNotificationSettings());
  // The request must be held by the double before the session ends, or there would be no late
  // answer to drop.
  ASSERT_TRUE(untilHeld());
  runTask(state->endSession(false));
  virtualTime().advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(test::runLoopUntil([&] { return load.done(); }));
  // The late answer said false; true is the default.
  EXPECT_TRUE(settings().notificationSettings().push);
  EXPECT_FALSE(settings().notificationSettingsLoaded());
}

}  // namespace
}  // namespace zelvo
