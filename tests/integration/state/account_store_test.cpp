// The account store alone over the service double and a recording stand-in for the session around it: each change
// of the account tells one notice of its topic, the session's end drops what was read in it, and answers that come
// after it ended change nothing.
#include "core/state/account_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/session_scope.h"
#include "core/util/virtual_clock.h"
#include "integration/state/app_state_fixture.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using test::runTask;
using namespace std::chrono_literals;
using Topic = AccountChanged::Topic;

// The session's side, recorded.
class RecordingHost final : public AccountHost {
 public:
  // The scope is held by reference, so it has to outlive the host; the fixture declares it first
  // for that reason.
  explicit RecordingHost(SessionScope& scope) : scope_(scope) {}

  bool supportOnly() const override { return false; }
  void accountKnown(const std::string& id) override { known.push_back(id); }
  void accountTagged() override {}
  void accountRead(std::optional<api::ApiSuspension> suspension) override {
    suspended.push_back(suspension.has_value());
  }
  Task<void> sessionResumed(std::string accountId) override {
    resumed.push_back(accountId);
    // The store leaves starting the session to its host, so the recording has to begin the scope
    // itself, or a switch would end with no session running.
    scope_.begin();
    co_return;
  }
  Task<void> endSession(bool forget) override {
    ended.push_back(forget);
    // Advance comes before end, the same order the tests below use when they end the session by
    // hand.
    scope_.advance();
    scope_.end(forget);
    co_return;
  }
  Task<void> enterSignedIn() override { co_return; }
  Task<void> signOutApp(bool) override { co_return; }
  Task<bool> signOutAndContinue() override { co_return false; }
  void leaveSupportOnlyScreen() override {}
  void goHome(std::string message) override { homes.push_back(std::move(message)); }
  // The future is completed before it is returned, so a caller that waits for it goes straight on.
  Future<void> forgetKept(const std::string&) override {
    Completer<void> done;
    done.complete();
    return done.future();
  }
  void forgetRemoved(const std::string&) override {}
  void identityForgotten() override {}
  std::optional<std::string> heldPushToken() const override { return std::nullopt; }
  void onUpdateRequired(const api::ApiException&) override {}
  Task<void> pictureWait() override { co_return; }

  std::vector<std::string> known;
  std::vector<bool> suspended;
  std::vector<std::string> resumed;
  std::vector<bool> ended;
  std::vector<std::string> homes;

 private:
  SessionScope& scope_;
};

class AccountStoreAlone : public test::AppStateFixture {
 protected:
  // The store gets a client of its own, apart from the app state's, and the listener keeps the
  // topics in the order they are told, so a test can compare the whole list.
  AccountStoreAlone() {
    own = newClient();
    store = std::make_unique<AccountStore>(scope, *own, host);
    store->setVault(vault);
    listening = store->changes().listen([this](const AccountChanged& change) { topics.push_back(change.topic); });
  }
  // The listener goes first, so closing adds nothing to the topics. The scope is closed while the
  // store still exists, and the store is released before the client, host and scope it was built
  // on.
  ~AccountStoreAlone() override {
    listening = ScopedConnection();
    scope.close();
    store.reset();
  }
  // The demo account signed in on the store's own client, its session begun and the account read.
  void signedIn() {
    std::string email(fakecloud::kDemoEmail);
    std::string password(fakecloud::kDemoPassword);
    runTask(own->login(std::move(email), std::move(password)));
    // The login goes straight to the client and not through the store, so the scope has to be
    // begun by hand before the account is read.
    scope.begin();
    runTask(store->loadAccount());
    // Reading the account tells notices too; they are dropped so that a test sees just the ones
    // its own steps cause.
    topics.clear();
  }

  // The order of these members matters: the scope needs the clock and the host needs the scope, so
  // each is built after what it refers to.
  VirtualClock clock;
  SessionScope scope{clock};
  RecordingHost host{scope};
  std::unique_ptr<api::CloudPhoneApi> own;
  std::unique_ptr<AccountStore> store;
  std::vector<Topic> topics;
  ScopedConnection listening;
};

TEST_F(AccountStoreAlone, ReadingTheAccountFillsItsFieldsAndTellsTheSession) {
  signedIn();
  EXPECT_TRUE(store->accountLoaded());
  EXPECT_EQ(store->accountEmail(), fakecloud::kDemoEmail);
  ASSERT_TRUE(store->accountId());
  // Comparing whole vectors also proves that the session was told once, not merely that it was
  // told.
  EXPECT_EQ(host.known, (std::vector<std::string>{*store->accountId()}));
  EXPECT_EQ(host.suspended, (std::vector<bool>{false}));
}

TEST_F(AccountStoreAlone, AProfileChangeTellsOneNoticeOfItsTopic) {
  signedIn();
  // The spaces around the name are trimmed, so "  Dana Demo " is kept as "Dana Demo".
  EXPECT_TRUE(runTask(store->updateProfileName("  Dana Demo ")));
  EXPECT_EQ(store->accountName(), "Dana Demo");
  EXPECT_EQ(topics, (std::vector<Topic>{Topic::identity}));

  topics.clear();
  runTask(store->loadPasskeys());
  EXPECT_EQ(topics, (std::vector<Topic>{Topic::security}));
  EXPECT_TRUE(store->passkeys());
}

TEST_F(AccountStoreAlone, TheSessionsEndDropsWhatWasReadInItButKeepsWhoWasSignedIn) {
  signedIn();
  runTask(store->loadPasskeys());
  topics.clear();
  scope.advance();
  scope.end(false);
  EXPECT_FALSE(store->accountLoaded());
  EXPECT_FALSE(store->accountLoading());
  EXPECT_FALSE(store->passkeys());
  EXPECT_FALSE(store->avatar());
  EXPECT_EQ(store->accountEmail(), fakecloud::kDemoEmail) << "shown until another account takes over";
  // One notice covers the whole end of the session, although the passkeys were dropped along with
  // the account's loaded state.
  EXPECT_EQ(topics, (std::vector<Topic>{Topic::identity}));

  store->forgetIdentity();
  EXPECT_FALSE(store->accountId());
  EXPECT_TRUE(store->accountEmail().empty());
  EXPECT_EQ(store->initials(), "?");
}

TEST_F(AccountStoreAlone, AnAnswerAfterTheSessionEndedChangesNothing) {
  signedIn();
  const std::string name = store->accountName();
  // The delay keeps the answer back on the virtual clock, which leaves time to end the session
  // while the request is out.
  cloud.script("PATCH", "/v1/account",
               Answer::json({{"account", {{"id", fakecloud::kDemoAccountId}, {"name", "Too Late"}}}}).withDelay(50ms));
  test::RunningTask renaming(store->updateProfileName("Too Late"));
  ASSERT_TRUE(untilHeld());
  scope.advance();
  scope.end(false);
  // Ending the session tells a notice of its own, so the list is emptied here; whatever appears
  // later could come only from the late answer.
  topics.clear();
  time.clock.advance(50ms);
  ASSERT_TRUE(test::runLoopUntil([&] { return renaming.done(); }));
  // The task still reports success because the service took the new name; it is the store's own
  // fields that must stay as they were.
  EXPECT_TRUE(renaming.result());
  EXPECT_EQ(store->accountName(), name);
  EXPECT_TRUE(topics.empty());
}

TEST_F(AccountStoreAlone, SwitchingEndsTheSessionThenResumesTheParkedAccount) {
  signedIn();
  // Parking goes through the vault directly, so the store does not list Bo until it reloads the
  // others.
  runTask(vault.park(parkedFor(kBo, "bo@x.test", "Bo")));
  runTask(store->reloadOthers());
  ASSERT_EQ(store->others().size(), 1u);
  topics.clear();
  runTask(store->switchAccount(kBo));
  // The false means that the session is ended without forgetting the account, which is being
  // parked and not signed out.
  EXPECT_EQ(host.ended, (std::vector<bool>{false}));
  EXPECT_EQ(host.resumed, (std::vector<std::string>{kBo}));
  EXPECT_EQ(store->accountId(), std::string(kBo));
  EXPECT_EQ(store->accountEmail(), "bo@x.test");
  EXPECT_EQ(host.homes, (std::vector<std::string>{"Switched to Bo"}));
  // The account that was in use is parked in its place.
  ASSERT_EQ(store->others().size(), 1u);
  EXPECT_EQ(store->others()[0].email, fakecloud::kDemoEmail);
  // A switch touches more than the list of others, so this looks for the topic among the notices
  // and does not compare the whole list.
  EXPECT_NE(std::find(topics.begin(), topics.end(), Topic::others), topics.end());
}

}  // namespace
}  // namespace zelvo
