// Sign-in and session endpoints against the fake cloud.
#include <gtest/gtest.h>

#include "core/util/debug_log.h"
#include "pipeline_fixture.h"

namespace zelvo::api::test_pipeline {
namespace {

using fakecloud::kDemoEmail;
using fakecloud::kDemoPassword;

// These tests start with a client that holds no session. signIn() only issues tokens at the fake
// cloud, and api has them once a test adopts them, so a check that currentTokens() is empty means
// the call under test took nothing.
class SignIn : public Pipeline {
 protected:
  // The one request the call sent to `path`.
  fakecloud::Request lastTo(const std::string& method, const std::string& path) {
    // Matches are taken in arrival order and the newest one is returned, so a route called twice,
    // as /v1/auth/google is, can be checked after each call. How many were sent is not checked
    // here.
    auto sent = cloud.requestsTo(method, path);
    EXPECT_FALSE(sent.empty()) << method << " " << path;
    // The expectation above does not stop the test, and ASSERT cannot be used in a function that
    // returns a value, so an empty list must not reach back().
    return sent.empty() ? fakecloud::Request{} : sent.back();
  }
  // The flag in extra makes a correct password answer with a prompt instead of a session. The
  // account must be added before the test signs in with it.
  void addTwoFactorAccount() {
    fakecloud::Account account;
    account.id = "acc_2fa";
    account.email = "two@zelvo.test";
    account.password = "two-password";
    account.extra = {{"twofactor_enabled", true}};
    cloud.accounts().add(account);
  }
  // A second client signed in as the demo account: the phone app that approves a new computer.
  std::unique_ptr<CloudPhoneApi> approver() {
    auto client = makeClient();
    // Takes its own freshly issued tokens, so the approving client is signed in while api stays
    // without a session.
    runTask(client->adopt(signIn()));
    return client;
  }
};

TEST_F(SignIn, PublicRoutesSendTheirBodiesInOrderWithoutABearer) {
  runTask(api->adopt(signIn()));  // a held session must not leak into public routes
  // Bodies are compared as text, so the order of the members counts as well as their values. Call
  // it right after the request it checks, because lastTo() picks the newest one for the path.
  auto sentAs = [&](const char* path, const std::string& body) {
    SCOPED_TRACE(path);
    auto request = lastTo("POST", path);
    EXPECT_EQ(request.body, body);
    EXPECT_FALSE(request.header("authorization"));
    EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
  };
  runTask(api->login(std::string(kDemoEmail), std::string(kDemoPassword)));
  sentAs("/v1/auth/login", R"({"email":"demo@zelvo.test","password":"demo-password"})");
  // An empty list of agreements leaves the field out of the body instead of sending an empty
  // array. The next call shows the field once there is something to send.
  runTask(api->loginWithGoogle("google:demo@zelvo.test", {}));
  sentAs("/v1/auth/google", R"({"id_token":"google:demo@zelvo.test"})");
  runTask(api->loginWithGoogle("google:demo@zelvo.test", {"terms_3", "privacy_2"}));
  sentAs("/v1/auth/google", R"({"id_token":"google:demo@zelvo.test","agreements":["terms_3","privacy_2"]})");
  // Without a date of birth the field is left out rather than sent as null; the second
  // registration shows it at the end of the body.
  runTask(api->registerAccount("new@zelvo.test", "long-password", {"terms", "privacy"}, std::nullopt));
  sentAs("/v1/auth/register",
         R"({"email":"new@zelvo.test","password":"long-password","agreements":["terms","privacy"]})");
  runTask(api->registerAccount("new2@zelvo.test", "long-password", {"terms", "privacy"}, "1990-03-01"));
  sentAs("/v1/auth/register", R"({"email":"new2@zelvo.test","password":"long-password",)"
                              R"("agreements":["terms","privacy"],"date_of_birth":"1990-03-01"})");
  runTask(api->requestPasswordReset("demo@zelvo.test"));
  sentAs("/v1/auth/password-reset", R"({"email":"demo@zelvo.test"})");
  runTask(api->verifyEmail("demo@zelvo.test", "123456"));
  sentAs("/v1/auth/verify-email", R"({"email":"demo@zelvo.test","code":"123456"})");
  runTask(api->startDeviceLogin("Workstation"));
  // The caller gives only the name. The client adds the platform and version itself, so this text
  // has to change when they do.
  sentAs("/v1/auth/device/start", R"({"client":{"name":"Workstation","platform":"linux","version":"1.13.39"}})");
}

TEST_F(SignIn, APasswordSignInTakesTheSessionWithoutAnAccountIdUntilTagged) {
  auto result = runTask(api->login(std::string(kDemoEmail), std::string(kDemoPassword)));
  EXPECT_TRUE(std::holds_alternative<LoginSignedIn>(result));
  ASSERT_TRUE(api->currentTokens());
  // The tokens taken from a password sign-in carry no account id; tagAccount() below fills it in,
  // in the stored copy too.
  EXPECT_FALSE(api->currentTokens()->accountId);
  EXPECT_EQ(runTask(api->tokenStore().read()), api->currentTokens());
  EXPECT_NO_THROW(get("/v1/account"));

  runTask(api->tagAccount("acc_demo"));
  EXPECT_EQ(runTask(api->tokenStore().read())->accountId, "acc_demo");
  // Emptying the store behind the client's back makes a second write visible: if tagAccount()
  // wrote again, the read below would find tokens.
  runTask(api->tokenStore().clear());
  runTask(api->tagAccount("acc_demo"));  // already tagged: nothing written
  EXPECT_FALSE(runTask(api->tokenStore().read()));

  EXPECT_EQ(failure(api->login(std::string(kDemoEmail), "wrong")).code(), "invalid_credentials");
}

TEST_F(SignIn, ASecondFactorIsAPromptAndItsCodeIsChecked) {
  addTwoFactorAccount();
  auto result = runTask(api->login("two@zelvo.test", "two-password"));
  // The pointer looks into result, so result has to stay alive and unchanged for as long as prompt
  // is used.
  auto* prompt = std::get_if<LoginRequiresTwoFactor>(&result);
  ASSERT_TRUE(prompt);
  EXPECT_FALSE(prompt->challenge.empty());
  EXPECT_EQ(prompt->methods, (std::vector<std::string>{"totp", "email"}));
  EXPECT_FALSE(api->currentTokens());

  EXPECT_NO_THROW(runTask(api->sendTwoFactorCode(prompt->challenge)));
  // A wrong code neither signs in nor uses up the challenge: the same challenge is accepted with
  // the right code two lines further on.
  EXPECT_TRUE(failure(api->verifyTwoFactor(prompt->challenge, "000000")).isInvalidCode());
  EXPECT_FALSE(api->currentTokens());
  AuthSession session = runTask(api->verifyTwoFactor(prompt->challenge, "123456"));
  EXPECT_EQ(session.account.id(), "acc_2fa");
  EXPECT_EQ(api->currentTokens()->accessToken, session.accessToken);
  // A challenge is good for one sign-in.
  EXPECT_TRUE(failure(api->verifyTwoFactor(prompt->challenge, "123456")).isInvalidChallenge());
}

TEST_F(SignIn, SignInAnswersAreReadByTheirRules) {
  struct Case {
    const char* name;
    json answer;
    bool prompt;
    std::vector<std::string> methods;
  };
  // A missing challenge reads as an empty string and an empty list of methods becomes totp. Only a
  // real boolean in requires_2fa asks for the second factor, so the text "true" goes on to be read
  // as a session.
  const Case cases[] = {
      {"prompt without challenge or methods", json{{"requires_2fa", true}, {"methods", json::array()}}, true, {"totp"}},
      {"requires_2fa as text is a sign-in",
       json{{"requires_2fa", "true"}, {"access_token", "a"}, {"refresh_token", "r"}},
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count of 1 makes the scripted answer serve a single request, so each round gets its own
    // answer.
    cloud.script("POST", "/v1/auth/login", Answer::json(c.answer), 1);
    auto result = runTask(api->login("x@zelvo.test", "p"));
    if (c.prompt) {
      auto* prompt = std::get_if<LoginRequiresTwoFactor>(&result);
      ASSERT_TRUE(prompt);
      EXPECT_EQ(prompt->challenge, "");
      EXPECT_EQ(prompt->methods, c.methods);
      // This holds because the prompt case runs first. After the sign-in case the client holds the
      // tokens a and r, so a prompt case placed behind it would fail here.
      EXPECT_FALSE(api->currentTokens());
    } else {
      EXPECT_TRUE(std::holds_alternative<LoginSignedIn>(result));
      EXPECT_EQ(api->currentTokens(), (AuthTokens{"a", "r", std::nullopt}));
    }
  }
  // The answer has an access token but no refresh token. Reading it throws before anything is
  // taken, so the tokens from the last round of the loop are still held.
  cloud.script("POST", "/v1/auth/login", Answer::json(json{{"access_token", "a2"}}), 1);
  EXPECT_THROW(runTask(api->login("x@zelvo.test", "p")), JsonTypeError);
  EXPECT_EQ(api->currentTokens()->accessToken, "a");  // nothing half taken
}

TEST_F(SignIn, ASuspendedSignInTakesTheSessionAndTellsTheOwner) {
  // Keeps the account id passed with each suspension, in call order, so that both rounds can be
  // compared at the end.
  struct Recorder : RecordedCallbacks {
    void onSuspended(const ApiSuspension&, const std::optional<std::string>& id) override { ids.push_back(id); }
    std::vector<std::optional<std::string>> ids;
  } recorder;
  api->setCallbacks(&recorder);
  // The second round sends an empty account id, which must reach the owner as no id at all. The
  // two rounds therefore record acc_s and then nullopt.
  for (const char* id : {"acc_s", ""}) {
    cloud.script("POST", "/v1/auth/google",
                 Answer::json(json{
                     {"access_token", "a"}, {"refresh_token", "r"}, {"support_only", true}, {"account", {{"id", id}}}}),
                 1);
    runTask(api->loginWithGoogle("google:x", {}));
    // A support_only answer still signs in: the session is taken as well as reported.
    EXPECT_TRUE(api->currentTokens());
  }
  EXPECT_EQ(recorder.ids, (std::vector<std::optional<std::string>>{"acc_s", std::nullopt}));
}

TEST_F(SignIn, ApprovalFromAnotherDevice) {
  // The request id is used by both clients. The device secret is passed only by the one that
  // polls, and the user code is what the approver has to send back.
  ApiDeviceLoginStart start = runTask(api->startDeviceLogin("Workstation"));
  EXPECT_EQ(runTask(api->pollDeviceLogin(start.requestId(), start.deviceSecret())).status(),
            DeviceLoginStatus::pending);
  auto phone = approver();
  ApiDeviceLoginRequest seen = runTask(phone->deviceLoginRequest(start.requestId()));
  EXPECT_EQ(seen.userCode(), start.userCode());
  EXPECT_EQ(seen.clientName(), "Workstation");
  // A refused user code leaves the request open, so the approval with the right code on the next
  // line still succeeds.
  EXPECT_TRUE(failure(phone->approveDeviceLogin(start.requestId(), "000000")).isInvalidUserCode());
  runTask(phone->approveDeviceLogin(start.requestId(), start.userCode()));
  // The recorded requests are looked up by route template, so {r} stands for whatever request id
  // was sent.
  EXPECT_EQ(lastTo("POST", "/v1/auth/device/{r}/approve").body, (json{{"user_code", start.userCode()}}.dump()));

  ApiDeviceLoginPoll poll = runTask(api->pollDeviceLogin(start.requestId(), start.deviceSecret()));
  EXPECT_EQ(poll.status(), DeviceLoginStatus::approved);
  // The poll that reports the approval also signs the client in, with the same session that it
  // returns.
  ASSERT_TRUE(api->currentTokens());
  EXPECT_EQ(api->currentTokens()->accessToken, poll.session()->accessToken);

  // The first request is already approved, so the denial needs a new one.
  ApiDeviceLoginStart denied = runTask(api->startDeviceLogin("Other"));
  runTask(phone->denyDeviceLogin(denied.requestId()));
  EXPECT_EQ(lastTo("POST", "/v1/auth/device/{r}/deny").body, "{}");
  EXPECT_EQ(runTask(api->pollDeviceLogin(denied.requestId(), denied.deviceSecret())).status(),
            DeviceLoginStatus::denied);
}

TEST_F(SignIn, AnApprovedPollWithoutASessionTakesNothing) {
  cloud.script("POST", "/v1/auth/device/poll", Answer::json(json{{"status", "approved"}}), 1);
  ApiException error = failure(api->pollDeviceLogin("r", "s"));
  EXPECT_EQ(error.code(), "unknown");
  // The HTTP exchange itself succeeded, so the error keeps status 200, and the missing session
  // shows only as the code unknown.
  EXPECT_EQ(error.status(), 200);
  EXPECT_FALSE(api->currentTokens());
}

TEST_F(SignIn, RequestIdsAreOnePathSegment) {
  auto phone = approver();
  // The slash must become %2F and the question mark %3F; sent as they are, they would add a path
  // segment and start a query. The service knows no such request, so the call fails, and only the
  // recorded path matters.
  failure(phone->deviceLoginRequest("a/b?c"));
  EXPECT_EQ(cloud.requests().back().path, "/v1/auth/device/a%2Fb%3Fc");
}

TEST_F(SignIn, LogoutTellsTheServiceEvenWhenTheSessionEndsMeanwhile) {
  runTask(api->adopt(signIn()));
  // Copied up front, because signOut() below takes the tokens away from the client while the
  // logout still has to send them.
  const AuthTokens held = *api->currentTokens();
  // Starts the logout without waiting for it, so that the sign-out on the next line overlaps with
  // it.
  RunningTask logout(api->logout("push-1"));
  runTask(api->signOut());  // the app state ends the session at the same time
  ASSERT_TRUE(test::runLoopUntil([&] { return logout.done(); }));
  EXPECT_NO_THROW(logout.result());
  auto sent = lastTo("POST", "/v1/auth/logout");
  EXPECT_EQ(sent.bearer(), held.accessToken);
  EXPECT_EQ(sent.body, R"({"push_token":"push-1"})");
  // The service no longer knows the token, so the logout took effect there and was not merely
  // sent.
  EXPECT_EQ(cloud.accounts().check(held.accessToken), fakecloud::TokenState::unknown);
}

TEST_F(SignIn, LogoutAfterARefusedTokenRefreshesOnceAndLogsOutAgain) {
  runTask(api->adopt(signIn()));
  const AuthTokens held = *api->currentTokens();
  // Only the first logout is refused. The repeat gets the fake cloud's normal answer.
  cloud.script("POST", "/v1/auth/logout", Answer::error(401, "unauthorized", "Expired."), 1);
  runTask(api->logout());
  EXPECT_EQ(refreshes(), 1u);
  auto sent = cloud.requestsTo("POST", "/v1/auth/logout");
  ASSERT_EQ(sent.size(), 2u);
  // Without a push token the logout has no body at all, not an empty object.
  EXPECT_TRUE(sent[1].body.empty());
  EXPECT_NE(sent[1].bearer(), held.accessToken);
  EXPECT_EQ(api->currentTokens(), held);  // the one-off tokens are neither taken nor stored
  EXPECT_EQ(runTask(api->tokenStore().read()), held);
}

TEST_F(SignIn, ABorrowedSessionIsNeverLoggedOutOrTagged) {
  api->adoptBorrowedSession("lent-token");
  runTask(api->logout());
  runTask(api->tagAccount("acc_demo"));
  EXPECT_TRUE(cloud.requests().empty());
  // A lent token is held with an empty refresh token and no account id, and tagAccount() leaves it
  // that way. Neither call sends a request or writes to the store.
  EXPECT_EQ(api->currentTokens(), (AuthTokens{"lent-token", "", std::nullopt}));
  EXPECT_FALSE(runTask(api->tokenStore().read()));
}

// The steps build on each other: the refresh count, the generation and callbacks.lost carry over
// from one block to the next, so a step added in between shifts the later numbers.
TEST_F(SignIn, LocalSessionOperations) {
  EXPECT_FALSE(runTask(api->restoreSession()));
  // Even a forced token request has nothing to refresh without a session, so it returns nothing
  // and stays off the network.
  EXPECT_FALSE(runTask(api->realtimeToken(true)));
  EXPECT_TRUE(cloud.requests().empty());

  AuthTokens stored = signIn();
  // Written straight to the store, so the client can only get these tokens through
  // restoreSession().
  runTask(api->tokenStore().write(stored));
  EXPECT_TRUE(runTask(api->restoreSession()));
  EXPECT_EQ(api->currentTokens(), stored);
  EXPECT_EQ(runTask(api->realtimeToken()), stored.accessToken);
  // The unforced call above returned the held token as it was; forcing spends a refresh and
  // returns the new access token.
  auto forced = runTask(api->realtimeToken(true));
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(forced, api->currentTokens()->accessToken);
  EXPECT_NE(forced, stored.accessToken);

  // Read after the refresh, so the checks below count only the resume and the detach, one step
  // each.
  std::uint64_t generation = api->generation();
  AuthTokens other = signIn();
  runTask(api->resumeSession(other));
  EXPECT_EQ(api->generation(), generation + 1);
  EXPECT_EQ(runTask(api->tokenStore().read()), other);

  runTask(api->detachSession());
  EXPECT_EQ(api->generation(), generation + 2);
  EXPECT_FALSE(api->currentTokens());
  EXPECT_FALSE(runTask(api->tokenStore().read()));
  EXPECT_EQ(cloud.accounts().check(other.accessToken), fakecloud::TokenState::valid);  // the service was not told

  runTask(api->adopt(signIn()));
  // A refused refresh token ends the session: the call returns no token instead of throwing, and
  // the owner is told once.
  cloud.script("POST", "/v1/auth/refresh", Answer::error(401, "invalid_refresh", "No."), 1);
  EXPECT_FALSE(runTask(api->realtimeToken(true)));
  EXPECT_EQ(callbacks.lost, 1);

  // The session was lost just above, so a new one is needed before the forced sign-out can report
  // a second loss.
  runTask(api->adopt(signIn()));
  runTask(api->forceSignOut());
  EXPECT_FALSE(api->currentTokens());
  EXPECT_EQ(callbacks.lost, 2);
}

TEST_F(SignIn, SecretsNeverReachTheLog) {
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  // A dropped connection makes the call fail after its secret was put into the request, which is
  // when a log line could carry it.
  cloud.script("POST", "/v1/auth/login", Answer::dropped(), 1);
  failure(api->login(std::string(kDemoEmail), "hunter2-secret"));
  cloud.script("POST", "/v1/auth/2fa/verify", Answer::dropped(), 1);
  failure(api->verifyTwoFactor("challenge-secret", "654321"));
  // This sign-in succeeds, so the client holds tokens that can be searched for below. It runs with
  // the sink in place, so its own lines are checked too.
  runTask(api->login(std::string(kDemoEmail), std::string(kDemoPassword)));
  ASSERT_FALSE(lines.empty());  // the failures were logged, without their bodies
  // Each line is searched for each secret as plain text, wherever in the line it might stand.
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    for (const std::string& secret :
         {std::string("hunter2-secret"), std::string("challenge-secret"), std::string("654321"),
          api->currentTokens()->accessToken, api->currentTokens()->refreshToken})
      EXPECT_EQ(line.find(secret), std::string::npos);
  }
}

}  // namespace
}  // namespace zelvo::api::test_pipeline
