/*
 * Runs the complete app state against the service double through the life of several accounts:
 * adding, switching, removing, tending and losing one. The account in use has its tokens in the
 * client, while the others wait in the vault with theirs. Each test moves accounts between the two
 * and then compares the vault's ids, the client's tokens, the messages shown on the way home and
 * the requests the service received. Entries parked directly in the vault need reloadOthers before
 * the state lists them.
 */
#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "core/api/caches/list_picture_cache.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;
using namespace std::chrono_literals;

class AppStateAccounts : public test::AppStateFixture {
 protected:
  // Counts the logouts the service received. Parking an account must add none, while removing one
  // adds a single logout.
  std::size_t logouts() const { return cloud.requestsTo("POST", "/v1/auth/logout").size(); }
};

TEST_F(AppStateAccounts, AddingParksTheAccountAndGoingBackResumesIt) {
  signInDemo();
  runTask(state->account().beginAddAccount());
  EXPECT_FALSE(state->signedIn());
  EXPECT_EQ(state->account().addingFrom(), std::string(fakecloud::kDemoAccountId));
  EXPECT_EQ(parkedIds(), std::vector<std::string>{std::string(fakecloud::kDemoAccountId)});
  EXPECT_EQ(state->account().accountEmail(), "");
  EXPECT_EQ(logouts(), 0u);  // the parked tokens must stay valid

  runTask(state->account().cancelAddAccount());
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountId(), std::string(fakecloud::kDemoAccountId));
  EXPECT_FALSE(state->account().addingFrom());
  EXPECT_TRUE(parkedIds().empty());
  EXPECT_EQ(homes, std::vector<std::string>{"Back to Demo User"});
  // Lets the work started by the resume run out, so that the account has been read with the tokens
  // taken back from the vault.
  settle();
  EXPECT_TRUE(state->account().accountLoaded());  // the resumed tokens still work
}

TEST_F(AppStateAccounts, SwitchingParksOneAndResumesTheOther) {
  signInDemo();
  runTask(state->account().beginAddAccount());
  // Signing in while adding makes Bo the account in use, and the demo account stays parked as the
  // one other.
  signIn("bo@x.test", "bo-password");
  EXPECT_EQ(state->account().accountName(), "Bo Second");
  ASSERT_EQ(state->account().others().size(), 1u);

  runTask(state->account().switchAccount(std::string(fakecloud::kDemoAccountId)));
  EXPECT_EQ(state->account().accountId(), std::string(fakecloud::kDemoAccountId));
  EXPECT_EQ(parkedIds(), std::vector<std::string>{kBo});
  EXPECT_EQ(homes, std::vector<std::string>{"Switched to Demo User"});
  settle();
  EXPECT_EQ(state->account().accountName(), "Demo User");

  // Signing out continues with the parked account.
  EXPECT_TRUE(runTask(state->signOutAndContinue()));
  EXPECT_EQ(state->account().accountId(), std::string(kBo));
  EXPECT_EQ(homes.back(), "Signed out of Demo User. Now Bo Second");
  // Bo moved from the vault into the session, and the demo account was signed out and not parked,
  // so nothing remains there.
  EXPECT_TRUE(parkedIds().empty());
}

TEST_F(AppStateAccounts, SwitchingToTheAccountInUseDoesNothing) {
  signInDemo();
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(state->account().reloadOthers());
  // Taken before the call: equal tokens afterwards show that the session was neither swapped nor
  // refreshed.
  const auto tokens = client->currentTokens();
  runTask(state->account().switchAccount(std::string(fakecloud::kDemoAccountId)));
  EXPECT_TRUE(homes.empty());
  EXPECT_EQ(client->currentTokens(), tokens);
  EXPECT_EQ(parkedIds(), std::vector<std::string>{kBo});
}

TEST_F(AppStateAccounts, CanAddUpToFiveAccounts) {
  signInDemo();
  // The limit of five counts the account in use. With three parked there are four in all and one
  // more fits; with the fourth parked the total is five and adding is refused.
  for (int parked = 1; parked <= 4; ++parked) {
    const std::string id = "acc_parked_" + std::to_string(parked);
    runTask(vault.park({id, id + "@x.test", "", {"a" + id, "r" + id, id}, std::nullopt}));
    runTask(state->account().reloadOthers());
    SCOPED_TRACE(parked);
    EXPECT_EQ(state->account().canAddAccount(), parked < 4);
  }
  runTask(state->account().beginAddAccount());  // no room: nothing happens
  EXPECT_TRUE(state->signedIn());
  EXPECT_FALSE(state->account().addingFrom());
}

TEST_F(AppStateAccounts, ABorrowedSessionIsNeverParked) {
  client->adoptBorrowedSession("borrowed-access");
  // No login ran for the adopted access token, so the session is begun by hand under the demo
  // account's id.
  state->beginSession(std::string(fakecloud::kDemoAccountId));
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(state->account().reloadOthers());

  runTask(state->account().beginAddAccount());
  EXPECT_TRUE(state->signedIn());
  EXPECT_FALSE(state->account().addingFrom());

  // Switching would drop the borrowed session's tokens without parking them: it stops instead.
  runTask(state->account().switchAccount(kBo));
  EXPECT_TRUE(state->signedIn());
  EXPECT_EQ(state->account().accountId(), std::string(fakecloud::kDemoAccountId));
  EXPECT_EQ(client->currentTokens()->accessToken, "borrowed-access");
  EXPECT_EQ(parkedIds(), std::vector<std::string>{kBo});
  EXPECT_TRUE(homes.empty());
}

TEST_F(AppStateAccounts, TendingWithNothingDueAsksNothing) {
  // The requests made by signing in are cleared below, so that the check on what was asked covers
  // the tending alone.
  signInDemo();
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(vault.update(kBo, parkedFor(kBo, "bo@x.test", "Bo").tokens));  // refreshed just now
  cloud.clearRequests();
  int notified = 0;
  ScopedConnection listening = state->account().changes().listen([&](const AccountChanged&) { ++notified; });
  runTask(state->account().tendOthers());
  // The phone list's detail reads may still be under way; nothing else may be asked.
  for (const auto& request : cloud.requests()) EXPECT_EQ(request.path.rfind("/v1/devices/", 0), 0u) << request.path;
  EXPECT_EQ(state->account().others().size(), 1u);
  // The listeners are told once even though no account was due.
  EXPECT_EQ(notified, 1);

  // 72 hours later it is due: read through a client of its own, with the service's name taken.
  time.clock.advance(std::chrono::hours(72) + 1s);
  runTask(state->account().tendOthers());
  ASSERT_EQ(cloud.requestsTo("GET", "/v1/account").size(), 1u);
  EXPECT_EQ(state->account().others().front().name, "Bo Second");
  EXPECT_EQ(state->account().others().front().refreshedAt, time.clock.now());
  EXPECT_EQ(state->account().accountId(), std::string(fakecloud::kDemoAccountId));  // the session in use is untouched
}

TEST_F(AppStateAccounts, RemovingAParkedAccountTellsTheServiceWithItsOwnTokens) {
  signInDemo();
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(state->account().reloadOthers());
  // Kept to show that the logout went out under Bo's tokens without disturbing those of the
  // account in use.
  const auto demoTokens = client->currentTokens();
  runTask(state->account().removeOtherAccount(kBo));
  EXPECT_TRUE(state->account().others().empty());
  EXPECT_EQ(logouts(), 1u);
  EXPECT_EQ(client->currentTokens(), demoTokens);
}

TEST_F(AppStateAccounts, AParkedAccountsTooOldAnswerReachesTheStateOnlyWhileItLives) {
  signInDemo();
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(vault.park(parkedFor(kCara, "cara@x.test", "")));
  runTask(state->account().reloadOthers());
  // Both removals get this answer. The first arrives while the state lives and sets its update
  // flag; the second must find nothing left to tell.
  const Answer tooOld = Answer::error(426, "app_update_required", "Update the app.");
  cloud.script("POST", "/v1/auth/logout", tooOld, 1);
  runTask(state->account().removeOtherAccount(kBo));
  EXPECT_TRUE(state->releases().updateRequired());

  // The state goes while the parked account's own request is still out; its answer arrives afterwards.
  cloud.script("POST", "/v1/auth/logout", Answer(tooOld).withDelay(200ms), 1);
  // Started without waiting, so that the state can be destroyed while the task still hangs on the
  // held answer.
  test::RunningTask<void> removing(state->account().removeOtherAccount(kCara));
  ASSERT_TRUE(untilHeld());
  state.reset();
  // Whatever the destruction left queued runs now, before the answer is released, so the task
  // resumes with the state fully gone.
  test::drainLoop();
  cloud.releaseHeld();
  EXPECT_TRUE(test::runLoopUntil([&] { return removing.done(); }));
  removing.result();
}

TEST_F(AppStateAccounts, ALostSessionContinuesWithTheNextAccount) {
  signInDemo();
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(state->account().reloadOthers());
  runTask(client->forceSignOut());
  // The client loses its session on its own and no call on the state is waited for, so the loop
  // has to run until Bo is signed in.
  test::runLoopUntil(
      [&] { return state->account().accountId() == std::optional<std::string>(kBo) && state->signedIn(); });
  EXPECT_EQ(logins, 0);
  EXPECT_EQ(homes.back(), "Signed out of Demo User. Now Bo");
  // With nothing stored, the empty object yields a null "cards", and contains on null is false, so
  // the check also holds when no cards were kept.
  EXPECT_FALSE(stored("account_cards").value_or(json::object())["cards"].contains(std::string(fakecloud::kDemoAccountId)));
}


TEST_F(AppStateAccounts, ForgettingAnAccountTakesItsListPicturesAndLeavesTheOthers) {
  signInDemo();
  const std::string demo(fakecloud::kDemoAccountId);
  const std::string dead = "acc_refused";
  api::ListPictureCache& pictures = state->phones().listPictures();
  const api::ListPicture picture{"\x89PNG", "etag-1"};
  // The same phone id is written under three accounts, so each removal must pick by account and
  // not by phone.
  for (const std::string& account : {demo, std::string(kBo), dead}) pictures.write(account, "ph_1", picture);

  // Removed by the user.
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(state->account().reloadOthers());
  runTask(state->account().removeOtherAccount(kBo));
  EXPECT_FALSE(pictures.read(kBo, "ph_1"));

  // Refused by the service while tended: the entry stays, what was kept for it goes.
  runTask(vault.park({dead, "gone@x.test", "Gone", {"no-such-access", "no-such-refresh", dead}, std::nullopt}));
  runTask(state->account().reloadOthers());
  runTask(state->account().tendOthers(true));
  EXPECT_EQ(parkedIds(), std::vector<std::string>{dead});
  EXPECT_FALSE(pictures.read(dead, "ph_1"));

  EXPECT_EQ(pictures.read(demo, "ph_1"), picture) << "the account in use keeps its pictures";
}

}  // namespace
}  // namespace zelvo
