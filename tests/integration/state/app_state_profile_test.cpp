// The account's profile and security actions against the service double: what goes out, what the state keeps,
// and that a refusal keeps everything as it was.
#include <gtest/gtest.h>

#include <functional>

#include "core/api/api_exception.h"
#include "integration/state/app_state_fixture.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;

// Every test starts signed in to the demo account. The listener is a member initializer, so it is
// already counting while the constructor body signs in; tests that check `notices` therefore set
// it to 0 first.
class AccountActions : public test::AppStateFixture {
 protected:
  AccountActions() { signInDemo(); }

  // Refers to the service double's own record. Writing to it acts like a change made elsewhere,
  // which the state learns of only through a request; reading it shows what the service really
  // kept.
  fakecloud::Account& demo() { return *cloud.accounts().find(fakecloud::kDemoAccountId); }
  // The body of the only request to `path` since the last clearRequests.
  json onlyBody(const char* method, const char* path) {
    auto sent = cloud.requestsTo(method, path);
    EXPECT_EQ(sent.size(), 1u) << method << " " << path;
    // EXPECT_EQ does not stop the test, so the empty case needs its own answer: calling back() on
    // an empty list is undefined. If there are several requests, the last body is returned.
    return sent.empty() ? json() : sent.back().json();
  }
  // Runs the call and hands back the exception for checking. Other exception types pass through to
  // the test. A call that succeeds is recorded as a failure and yields the code "none", so the
  // caller's comparison fails as well.
  api::ApiException refusalOf(std::function<void()> call) {
    try {
      call();
    } catch (const api::ApiException& error) {
      return error;
    }
    ADD_FAILURE() << "the call did not fail";
    return api::ApiException("none", "", false, 0);
  }

  // Declared before `counting`, whose callback writes to it, so it is created first and destroyed
  // last.
  int notices = 0;
  ScopedConnection counting = state->account().changes().listen([this](const AccountChanged&) { ++notices; });
};

// The cases run in order on one account and one state, and some build on earlier ones: the
// authenticator is switched off after it was switched on, and the e-mail change is confirmed after
// it was asked for. Keep that order when adding cases.
TEST_F(AccountActions, EachActionSendsItsRequestChangesItsFieldsAndNotifiesOnce) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* method;
    const char* path;
    json body;  // null: not compared
    std::function<void()> check;
    // Zero is for actions that leave the shown account as it was, such as sending a code or asking
    // for an e-mail change.
    int notices = 1;
  };
  const std::vector<Case> cases{
      {"date of birth opens the gate",
       [&] {
         // The gate has to be closed before it can open. The load this takes sends a request and
         // may notify, so both records are cleared again before the action itself; the loop's own
         // reset came too early for that.
         demo().extra["date_of_birth_required"] = true;
         runTask(state->account().loadAccount());
         ASSERT_TRUE(state->account().dateOfBirthRequired());
         cloud.clearRequests();
         notices = 0;
         // The single-digit month and day go out padded, as 1990-03-01.
         runTask(state->account().setDateOfBirth(CivilTime{1990, 3, 1}));
       },
       "PUT",
       "/v1/account/date-of-birth",
       {{"date_of_birth", "1990-03-01"}},
       [&] {
         EXPECT_FALSE(state->account().dateOfBirthRequired());
         EXPECT_EQ(demo().extra["date_of_birth"], "1990-03-01");
       }},
      {"the name goes out trimmed",
       [&] { EXPECT_TRUE(runTask(state->account().updateProfileName("  Ada Lovelace "))); },
       "PATCH",
       "/v1/account",
       {{"name", "Ada Lovelace"}},
       [&] {
         // The trimmed name must be both in the state and at the service. updateProfileName
         // returned true, which separates this from a name kept only here.
         EXPECT_EQ(state->account().accountName(), "Ada Lovelace");
         EXPECT_EQ(demo().name, "Ada Lovelace");
       }},
      {"authenticator on",
       [&] { runTask(state->account().enableTwoFactor("123456")); },
       "POST",
       "/v1/account/2fa/enable",
       {{"code", "123456"}},
       [&] {
         EXPECT_TRUE(state->account().twoFactorEnabled());
         EXPECT_EQ(demo().extra["twofactor_enabled"], true);
       }},
      {"authenticator off",
       [&] { runTask(state->account().disableTwoFactor("123456")); },
       "POST",
       "/v1/account/2fa/disable",
       {{"code", "123456"}},
       [&] {
         EXPECT_FALSE(state->account().twoFactorEnabled());
         EXPECT_EQ(demo().extra["twofactor_enabled"], false);
       }},
      {"e-mailed codes on",
       [&] { runTask(state->account().enableEmailTwoFactor("123456")); },
       "POST",
       "/v1/account/2fa/email/enable",
       {{"code", "123456"}},
       [&] { EXPECT_TRUE(state->account().emailTwoFactorEnabled()); }},
      {"e-mailed codes off",
       [&] { runTask(state->account().disableEmailTwoFactor("123456")); },
       "POST",
       "/v1/account/2fa/email/disable",
       {{"code", "123456"}},
       [&] { EXPECT_FALSE(state->account().emailTwoFactorEnabled()); }},
      {"an e-mail code is only sent", [&] { runTask(state->account().sendEmailTwoFactorCode()); }, "POST",
       "/v1/account/2fa/email/send", nullptr, [] {}, 0},
      {"authenticator set-up shows its secret",
       [&] { EXPECT_EQ(runTask(state->account().beginTwoFactorSetup()).secret(), "JBFHX9CSUMMI2IFV"); }, "POST",
       "/v1/account/2fa/setup", nullptr, [] {}, 0},
      {"an e-mail change is asked for with the trimmed address",
       [&] { runTask(state->account().beginEmailChange("  ada@new.test ", "demo-password", "111111", std::nullopt)); },
       "POST",
       "/v1/account/email/change",
       {{"new_email", "ada@new.test"}, {"password", "demo-password"}, {"code", "111111"}},
       [&] { EXPECT_EQ(state->account().accountEmail(), std::string(fakecloud::kDemoEmail)); },
       0},
      {"and confirmed by its code",
       [&] {
         // Marks the address as unverified so that the confirmation visibly changes the flag. As
         // in the first case, the extra load is kept out of the counts.
         demo().extra["email_verified"] = false;
         runTask(state->account().loadAccount());
         cloud.clearRequests();
         notices = 0;
         runTask(state->account().confirmEmailChange("654321"));
       },
       "POST",
       "/v1/account/email/change/confirm",
       {{"code", "654321"}},
       [&] {
         // This address was given in the previous case; the confirmation itself carries just the
         // code.
         EXPECT_EQ(state->account().accountEmail(), "ada@new.test");
         EXPECT_TRUE(state->account().emailVerified());
       }},
      {"the password",
       [&] { runTask(state->account().changePassword("demo-password", "a-new-password")); },
       "POST",
       "/v1/account/password",
       {{"current_password", "demo-password"}, {"new_password", "a-new-password"}},
       [&] { EXPECT_EQ(demo().password, "a-new-password"); },
       0},
      {"the sessions", [&] { EXPECT_EQ(runTask(state->account().loadSessions()).size(), 3u); }, "GET",
       "/v1/account/sessions", nullptr, [] {}},
      {"one session ends", [&] { runTask(state->account().revokeSession("sess_phone")); }, "DELETE",
       "/v1/account/sessions/sess_phone", nullptr, [] {}},
      {"the other sessions end", [&] { EXPECT_EQ(runTask(state->account().revokeOtherSessions()), 1); }, "DELETE",
       "/v1/account/sessions", nullptr, [&] { EXPECT_TRUE(state->signedIn()); }},
      {"the avatar goes", [&] { runTask(state->account().removeAvatar()); }, "DELETE", "/v1/account/avatar", nullptr,
       [&] {
         EXPECT_FALSE(state->account().avatar());
         EXPECT_FALSE(state->account().avatarEtag());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.clearRequests();
    notices = 0;
    c.call();
    // Runs even when the body is not compared, so method, path and the single request are checked
    // for each case.
    const json body = onlyBody(c.method, c.path);
    if (!c.body.is_null()) {
      EXPECT_EQ(body, c.body);
    }
    c.check();
    EXPECT_EQ(notices, c.notices);
    // None of these actions may end the session, not even changing the password or ending the
    // other sessions.
    EXPECT_TRUE(state->signedIn());
  }
}

// Each refusal must come out of the call as an ApiException with the service's code, without a
// notification. The cases share one state, so anything a refused action left behind would also
// show up in the later ones.
TEST_F(AccountActions, ARefusalReachesTheCallerAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* code;
  };
  const std::vector<Case> cases{
      {"a wrong authenticator code", [&] { runTask(state->account().enableTwoFactor("12")); }, "invalid_code"},
      {"a wrong e-mail factor code", [&] { runTask(state->account().enableEmailTwoFactor("x")); }, "invalid_code"},
      {"a wrong confirmation code", [&] { runTask(state->account().confirmEmailChange("1")); }, "invalid_code"},
      {"a wrong current password", [&] { runTask(state->account().changePassword("nope", "a-new-password")); },
       "invalid_credentials"},
      {"a date the service refuses",
       [&] {
         // The trailing 1 limits the scripted answer to one request; after that the double's own
         // route answers again.
         cloud.script("PUT", "/v1/account/date-of-birth", Answer::error(422, "too_young", "Too young."), 1);
         runTask(state->account().setDateOfBirth(CivilTime{2020, 1, 1}));
       },
       "too_young"},
      {"a passkey that is gone", [&] { runTask(state->account().removePasskey("pk_none")); }, "not_found"},
      {"a name the service refuses",
       [&] {
         // A 422 is a real refusal and is thrown. Compare the 404 in
         // WithoutANameRouteTheNameIsKeptHereAndOnTheCard, which makes the same call succeed with
         // the name kept locally.
         cloud.script("PATCH", "/v1/account", Answer::error(422, "invalid_name", "No."), 1);
         (void)runTask(state->account().updateProfileName("Zed"));
       },
       "invalid_name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Name and email are compared with their values just before the call, while the factors and
    // passkeys are compared with the demo account's starting values, off and 0.
    const std::string name = state->account().accountName();
    const std::string email = state->account().accountEmail();
    notices = 0;
    EXPECT_EQ(refusalOf(c.call).code(), c.code);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(state->account().accountName(), name);
    EXPECT_EQ(state->account().accountEmail(), email);
    EXPECT_FALSE(state->account().twoFactorEnabled());
    EXPECT_FALSE(state->account().emailTwoFactorEnabled());
    EXPECT_EQ(state->account().passkeyCount(), 0);
    EXPECT_TRUE(state->signedIn());
  }
  // The password is not visible in the state, so the service's record shows whether the refused
  // change got through.
  EXPECT_EQ(demo().password, "demo-password");
}

TEST_F(AccountActions, AlreadyVerifiedCountsAsDone) {
  demo().extra["email_verified"] = false;
  // Editing the double's record does not reach the state by itself; it has to be loaded.
  runTask(state->account().loadAccount());
  ASSERT_FALSE(state->account().emailVerified());

  // Nothing to do while the address waits for its code.
  notices = 0;
  runTask(state->account().resendEmailVerification());
  EXPECT_FALSE(state->account().emailVerified());
  EXPECT_EQ(notices, 0);

  // Confirmed meanwhile on another device: the double answers "already_verified".
  demo().extra["email_verified"] = true;
  // The answer that nothing is left to verify is taken as the result: the flag turns true with one
  // notification, and no separate load is needed.
  runTask(state->account().resendEmailVerification());
  EXPECT_TRUE(state->account().emailVerified());
  EXPECT_EQ(notices, 1);

  // The same rule for verifyEmail, where the answer is a 409 that would otherwise be thrown. The
  // double's record stays unverified here, so the true flag below can come only from that answer.
  demo().extra["email_verified"] = false;
  runTask(state->account().loadAccount());
  cloud.script("POST", "/v1/auth/verify-email", Answer::error(409, "already_verified", "Done."), 1);
  runTask(state->account().verifyEmail("000000"));
  EXPECT_TRUE(state->account().emailVerified());
  auto sent = cloud.requestsTo("POST", "/v1/auth/verify-email");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json(), (json{{"email", fakecloud::kDemoEmail}, {"code", "000000"}}));
  // The body names the address itself, and the request carries no token although a session is
  // open.
  EXPECT_FALSE(sent[0].bearer());
}

TEST_F(AccountActions, WithoutANameRouteTheNameIsKeptHereAndOnTheCard) {
  cloud.script("PATCH", "/v1/account", Answer::error(404, "unknown", "Not found."));
  notices = 0;
  // False means the service did not take the name. The state still shows it and notifies, so the
  // caller needs this result to tell the two outcomes apart.
  EXPECT_FALSE(runTask(state->account().updateProfileName("  Ada  ")));
  EXPECT_EQ(state->account().accountName(), "Ada");
  EXPECT_EQ(notices, 1);
  // The card is written to the local store from the loop, after the call has returned.
  test::drainLoop();
  // A separate reader over the same store, so the name found is the stored one and not something
  // the state holds in memory.
  AccountCards cards{*local};
  runTask(cards.read());
  ASSERT_TRUE(cards.card(std::string(fakecloud::kDemoAccountId)));
  EXPECT_EQ(cards.card(std::string(fakecloud::kDemoAccountId))->name, "Ada");
}

TEST_F(AccountActions, AnAvatarOfNoKnownTypeIsRefusedBeforeAnythingIsSent) {
  cloud.clearRequests();
  // Plain text under the name "me.png": the type is judged by the content, not by the file's
  // ending.
  const api::Bytes text{'h', 'e', 'l', 'l', 'o'};
  const api::ApiException refusal = refusalOf([&] { runTask(state->account().uploadAvatar(text, "me.png")); });
  EXPECT_EQ(refusal.code(), "unsupported_image");
  EXPECT_EQ(refusal.message(), "Choose a PNG or JPEG photo.");
  // No request was sent, so this status and message are made on this side, in the same shape as a
  // refusal by the service. Callers can handle both alike.
  EXPECT_EQ(refusal.status(), 400);
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/account/avatar").empty());

  // A PNG goes out as one and is shown at once; the new picture is read again for the card.
  const api::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
  notices = 0;
  runTask(state->account().uploadAvatar(png, "me.png"));
  ASSERT_EQ(cloud.requestsTo("POST", "/v1/account/avatar").size(), 1u);
  // The type is looked for in the raw body, since it is sent as part of the upload.
  EXPECT_NE(cloud.requestsTo("POST", "/v1/account/avatar")[0].body.find("image/png"), std::string::npos);
  EXPECT_EQ(state->account().avatar(), png);
  EXPECT_TRUE(state->account().avatarEtag());
  // A lower bound, because the picture being read again may notify once more, before or after this
  // point.
  EXPECT_GE(notices, 1);
  // The account's new tag has the picture read again, as the card keeps it.
  test::runLoopUntil([&] { return !cloud.requestsTo("GET", "/v1/account/avatar").empty(); });
  test::drainLoop();
  // Reading the picture back must not replace the shown one with something else or clear it.
  EXPECT_EQ(state->account().avatar(), png);
}

TEST_F(AccountActions, PasskeysAreCountedAndTheCountNeverGoesBelowZero) {
  // The demo account has none; a stale list on another screen may still delete one.
  cloud.script("DELETE", "/v1/account/passkeys/{passkey}", Answer::json({{"ok", true}}), 1);
  runTask(state->account().removePasskey("pk_stale"));
  // One removal from a count of 0 stays at 0 instead of giving -1.
  EXPECT_EQ(state->account().passkeyCount(), 0);

  cloud.script("GET", "/v1/account/passkeys", Answer::error(404, "unknown", "Not found."), 1);
  notices = 0;
  // A service without the list route gives an empty result rather than an exception, and listeners
  // are not told.
  EXPECT_FALSE(runTask(state->account().loadPasskeys()));
  EXPECT_EQ(notices, 0);

  // The second-factor account comes with two.
  runTask(state->signOutApp());
  // This account has a second factor, so signIn returns a challenge and the session opens only
  // once verifyTwoFactor has answered it.
  auto challenge = runTask(state->signIn(std::string(fakecloud::kTwoFactorEmail),
                                         std::string(fakecloud::kTwoFactorPassword)));
  ASSERT_TRUE(challenge);
  runTask(state->verifyTwoFactor(challenge->challenge, "123456"));
  // Lets the work that follows signing in finish, so the count is the account's own and not an
  // early 0.
  settle();
  EXPECT_EQ(state->account().passkeyCount(), 2);
  auto passkeys = runTask(state->account().loadPasskeys());
  ASSERT_TRUE(passkeys);
  ASSERT_EQ(passkeys->size(), 2u);
  // Two less one: the count drops at once, without reading the account again.
  runTask(state->account().removePasskey((*passkeys)[0].id()));
  EXPECT_EQ(state->account().passkeyCount(), 1);
  runTask(state->account().loadAccount());
  EXPECT_EQ(state->account().passkeyCount(), 1);  // the double kept the removal
}

// A refused deletion must leave both the session and the tokens in place, so the user can try
// again with the right password.
TEST_F(AccountActions, ARefusedDeletionKeepsTheSessionAnAcceptedOneSignsOutWithoutLoggingOut) {
  EXPECT_EQ(refusalOf([&] { (void)runTask(state->account().deleteAccount(std::nullopt, "wrong")); }).code(),
            "invalid_credentials");
  EXPECT_TRUE(state->signedIn());
  EXPECT_TRUE(client->currentTokens());

  cloud.clearRequests();
  api::ApiAccountDeletion deletion = runTask(state->account().deleteAccount(std::nullopt, "demo-password"));
  EXPECT_TRUE(deletion.purgeAt());
  // The missing code is left out of the body altogether, not sent as null; the comparison is
  // exact.
  EXPECT_EQ(onlyBody("DELETE", "/v1/account"), (json{{"password", "demo-password"}}));
  EXPECT_FALSE(state->signedIn());
  EXPECT_FALSE(client->currentTokens());
  // The accepted deletion ends the session here without a logout call: the state is signed out and
  // the tokens are gone.
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/auth/logout").empty());
}

TEST_F(AccountActions, CancellingADeletionGoesHomeEvenWhenNoneWasScheduled) {
  // Schedules a deletion directly in the double, so the first cancel has something to remove.
  demo().extra["deletion"] = {{"purge_at", "2030-01-31T00:00:00Z"}};
  runTask(state->account().cancelAccountDeletion("123456", "demo-password"));
  EXPECT_EQ(onlyBody("POST", "/v1/account/deletion/cancel"), (json{{"password", "demo-password"}, {"code", "123456"}}));
  EXPECT_FALSE(demo().extra.contains("deletion"));
  // `homes` collects the message of each move to the home screen, so its size tells how often that
  // happened.
  ASSERT_EQ(homes.size(), 1u);
  EXPECT_EQ(homes[0], "Deletion cancelled. Your account is kept");

  // Not scheduled (cancelled elsewhere): the account is read again and home follows all the same.
  cloud.clearRequests();
  // A name changed only at the service. Seeing it in the state below proves that the account was
  // read again.
  demo().name = "Read Again";
  runTask(state->account().cancelAccountDeletion(std::nullopt, "demo-password"));
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/account").size(), 1u);
  EXPECT_EQ(state->account().accountName(), "Read Again");
  ASSERT_EQ(homes.size(), 2u);
  EXPECT_EQ(homes[1], "Deletion cancelled. Your account is kept");

  // Any other refusal reaches the caller and stays away from home.
  cloud.script("POST", "/v1/account/deletion/cancel", Answer::error(403, "reauth_required", "Password."), 1);
  EXPECT_EQ(refusalOf([&] { runTask(state->account().cancelAccountDeletion(std::nullopt, "x")); }).code(),
            "reauth_required");
  // Still the two earlier entries: a 403 is not taken for a deletion that was already cancelled.
  EXPECT_EQ(homes.size(), 2u);
}

// In contrast to revokeOtherSessions, which leaves this computer signed in, this ends the other
// sessions with one request and then this one too.
TEST_F(AccountActions, SigningOutEverywhereEndsTheOtherSessionsFirst) {
  cloud.clearRequests();
  EXPECT_FALSE(runTask(state->account().signOutEverywhere()));
  EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/account/sessions").size(), 1u);
  EXPECT_FALSE(state->signedIn());
}

TEST_F(AccountActions, ThisComputerNamesItselfAndSignsInOnceThePhoneApproves) {
  // Taken from the client so that the test holds on any machine, including one that reports no
  // host name.
  const std::string host = client->identity().hostName();
  runTask(state->signOutApp());
  cloud.clearRequests();

  api::ApiDeviceLoginStart start = runTask(state->account().startDeviceLogin());
  json sent = onlyBody("POST", "/v1/auth/device/start");
  EXPECT_EQ(sent["client"]["name"], host.empty() ? "Zelvo Cloud" : "Zelvo Cloud on " + host);
  EXPECT_EQ(sent["client"]["platform"], "linux");
  EXPECT_EQ(sent["client"]["version"], "1.13.39");
  // The computer is signed out at this point, so the request has to work without a token.
  EXPECT_FALSE(cloud.requestsTo("POST", "/v1/auth/device/start")[0].bearer());
  // Polling before the approval reports pending and leaves the state signed out; the same start is
  // polled again later.
  EXPECT_EQ(runTask(state->account().pollDeviceLogin(start)), api::DeviceLoginStatus::pending);
  EXPECT_FALSE(state->signedIn());

  // Approved from another signed-in client of the same account.
  std::unique_ptr<api::CloudPhoneApi> phone = newClient();
  // A second state on its own client, so the approval runs under a separate session and cannot
  // sign this computer in by itself. It uses `phone`, which must outlive it.
  auto other = newState(*phone);
  runTask(other->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)));
  EXPECT_TRUE(runTask(other->account().deviceLoginRequest(start.requestId())).isPending());
  runTask(other->account().approveDeviceLogin(start.requestId(), start.userCode()));
  // This poll, not the approval, opens the session on this computer.
  EXPECT_EQ(runTask(state->account().pollDeviceLogin(start)), api::DeviceLoginStatus::approved);
  EXPECT_TRUE(state->signedIn());
  settle();
  EXPECT_EQ(state->account().accountEmail(), std::string(fakecloud::kDemoEmail));
  other.reset();

  // A computer that cannot tell its host name goes by the app's name alone.
  client->identity() = api::ClientIdentity();
  // The first start was recorded too, and onlyBody expects exactly one.
  cloud.clearRequests();
  (void)runTask(state->account().startDeviceLogin());
  EXPECT_EQ(onlyBody("POST", "/v1/auth/device/start")["client"]["name"], "Zelvo Cloud");
}

// The name is built by a static function, so no service or session is needed. The suite has its
// own name because GoogleTest does not allow TEST and TEST_F to share one.
TEST(AccountActionsNames, TheDeviceLoginNameFollowsTheHostName) {
  EXPECT_EQ(AccountStore::deviceLoginName("workstation"), "Zelvo Cloud on workstation");
  // Surrounding blanks and line ends are cut before the name is joined, and a name made of blanks
  // alone counts as none, as the last line shows.
  EXPECT_EQ(AccountStore::deviceLoginName("  box \n"), "Zelvo Cloud on box");
  EXPECT_EQ(AccountStore::deviceLoginName(""), "Zelvo Cloud");
  EXPECT_EQ(AccountStore::deviceLoginName("   "), "Zelvo Cloud");
}

}  // namespace
}  // namespace zelvo
