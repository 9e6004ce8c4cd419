/*
 * Checks how account, session and two-factor answers from the server are turned into typed values.
 * Suspensions get the most attention, since they can come from an account object, an error or a
 * stored copy, and each source has slightly different rules for deletions and default texts. The
 * remaining cases fix which missing fields get a default and which raise a type error.
 */
#include "core/api/dto/api_account.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"
#include "core/api/dto/instant_text.h"
#include "core/api/dto/sign_in_views.h"

namespace zelvo::api {
namespace {

// The two standard texts end just before the address; the expected values add the address and a
// full stop.
const std::string kSuspended = "This account has been suspended. Open Support in the app, or email ";
const std::string kScheduled = "This account is scheduled for deletion. You can keep it, or email ";
const std::string kDefault = "support@zelvo.cloud";

TEST(ApiSuspension, ReadsSuspensionsAndDeletionsFromAccountObjects) {
  struct Case {
    const char* name;
    Json object;
    std::optional<ApiSuspension> expected;
  };
  const Case cases[] = {
      {"support only, no message", Json{{"support_only", true}},
       ApiSuspension{kSuspended + kDefault + ".", kDefault, std::nullopt, std::nullopt}},
      {"blank support address", Json{{"support_only", true}, {"support_email", "   "}},
       ApiSuspension{kSuspended + kDefault + ".", kDefault, std::nullopt, std::nullopt}},
      {"own address, message and code",
       Json{{"support_only", true}, {"support_email", " help@x.test "}, {"suspended_message", " Paused. "},
            {"suspended_code", "fraud"}},
       ApiSuspension{"Paused.", "help@x.test", "fraud", std::nullopt}},
      {"support only as a text is not true", Json{{"support_only", "true"}}, std::nullopt},
      {"a dateless deletion with support only is a suspension",
       Json{{"support_only", true}, {"deletion", Json::object()}},
       ApiSuspension{kSuspended + kDefault + ".", kDefault, std::nullopt, std::nullopt}},
      {"a deletion with a date",
       Json{{"deletion", {{"purge_at", "2026-05-01T00:00:00Z"}}}, {"suspended_message", "ignored"}},
       ApiSuspension{kScheduled + kDefault + ".", kDefault, std::nullopt,
                     ApiDeletionPending{std::nullopt, parseInstant("2026-05-01T00:00:00Z")}}},
      {"nothing", Json{{"id", "u1"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApiSuspension::fromJson(c.object), c.expected);
    // The account getter must agree with the direct reader for the same object, including the
    // cases that give no suspension.
    EXPECT_EQ(ApiAccount(c.object).suspension(), c.expected);
  }
}

TEST(ApiSuspension, ReadsErrors) {
  // The error code alone marks the deletion here, so both dates stay empty, and the error's own
  // message "Scheduled" gives way to the standard text.
  const ApiException scheduled("account_deletion_scheduled", "Scheduled", false, 403);
  EXPECT_EQ(ApiSuspension::fromError(scheduled),
            (ApiSuspension{kScheduled + kDefault + ".", kDefault, std::nullopt, ApiDeletionPending{}}));

  // For a suspension the error's message is kept, while the address and the code come from the
  // JSON details attached to the error.
  const ApiException suspended("account_suspended", "Your account is on hold.", false, 403,
                               Json{{"support_email", "desk@x.test"}, {"suspended_code", "chargeback"}});
  EXPECT_EQ(ApiSuspension::fromError(suspended),
            (ApiSuspension{"Your account is on hold.", "desk@x.test", "chargeback", std::nullopt}));
}

TEST(ApiSuspension, StoredFormRoundTrips) {
  const ApiSuspension plain{"Paused.", "help@x.test", std::nullopt, std::nullopt};
  // Comparing the dumped text fixes the order of the keys and shows that empty optional fields are
  // left out rather than written as null.
  EXPECT_EQ(plain.toJson().dump(), R"({"message":"Paused.","support_email":"help@x.test"})");
  EXPECT_EQ(ApiSuspension::fromStored(Json::parse(plain.toJson().dump())), plain);

  // Only the request date is set, so the nested object has no key for the purge date. The instant
  // is written with milliseconds, and reading it back must give an equal value.
  const ApiSuspension full{"Bye.", "help@x.test", "c1",
                           ApiDeletionPending{parseInstant("2026-04-01T08:00:00Z"), std::nullopt}};
  EXPECT_EQ(full.toJson().dump(), R"({"message":"Bye.","support_email":"help@x.test","code":"c1",)"
                                  R"("deletion":{"requested_at":"2026-04-01T08:00:00.000Z"}})");
  EXPECT_EQ(ApiSuspension::fromStored(Json::parse(full.toJson().dump())), full);

  // In the stored form an empty deletion object does mean a pending deletion, unlike in an account
  // object. Otherwise a deletion saved without dates would come back as a plain suspension. The
  // empty message and the missing address are filled with the defaults.
  auto dateless = ApiSuspension::fromStored(Json{{"message", ""}, {"deletion", Json::object()}});
  ASSERT_TRUE(dateless);
  EXPECT_EQ(dateless->deletion, ApiDeletionPending{});
  EXPECT_EQ(dateless->message, kScheduled + kDefault + ".");
  EXPECT_EQ(ApiSuspension::fromStored(Json("text")), std::nullopt);
}

TEST(ApiAccount, ReadsItsFactsWithTheirDefaults) {
  const ApiAccount empty(Json{{"id", "u1"}});
  EXPECT_EQ(empty.id(), "u1");
  EXPECT_EQ(empty.email(), "");
  // An account that does not mention a password is taken to have one, whereas a missing email
  // confirmation counts as not confirmed.
  EXPECT_TRUE(empty.hasPassword());
  EXPECT_FALSE(empty.emailVerified());
  EXPECT_EQ(empty.number(), std::nullopt);
  EXPECT_EQ(empty.passkeyCount(), 0);
  EXPECT_EQ(empty.avatarEtag(), std::nullopt);
  // The id has no default: reading it from an object without one is a type error, while the other
  // getters above tolerate absence.
  EXPECT_THROW(ApiAccount(Json::object()).id(), JsonTypeError);

  // An empty etag, or an avatar that is not an object, means no avatar. A number as the etag is a
  // type error, because the object is there but its field has the wrong kind.
  EXPECT_EQ(ApiAccount(Json{{"avatar", {{"etag", "v3"}}}}).avatarEtag(), "v3");
  EXPECT_EQ(ApiAccount(Json{{"avatar", {{"etag", ""}}}}).avatarEtag(), std::nullopt);
  EXPECT_EQ(ApiAccount(Json{{"avatar", "v3"}}).avatarEtag(), std::nullopt);
  EXPECT_THROW(ApiAccount(Json{{"avatar", {{"etag", 3}}}}).avatarEtag(), JsonTypeError);
}

TEST(AuthSession, NeedsBothTokensAndStandsInForAMissingAccount) {
  const AuthSession session = AuthSession::fromJson(Json{{"access_token", "a"}, {"refresh_token", "r"}});
  EXPECT_EQ(session.account.id(), "");
  EXPECT_EQ(session.suspension, std::nullopt);

  // The suspension is read from the level of the tokens, not from inside the account.
  const AuthSession suspended = AuthSession::fromJson(
      Json{{"access_token", "a"}, {"refresh_token", "r"}, {"account", {{"id", "u1"}}}, {"support_only", true}});
  EXPECT_EQ(suspended.account.id(), "u1");
  EXPECT_TRUE(suspended.suspension);

  // Either a missing refresh token or an account that is not an object rejects the whole session.
  EXPECT_THROW(AuthSession::fromJson(Json{{"access_token", "a"}}), JsonTypeError);
  EXPECT_THROW(AuthSession::fromJson(Json{{"access_token", "a"}, {"refresh_token", "r"}, {"account", "u1"}}),
               JsonTypeError);
}

TEST(LoginRequiresTwoFactor, PromptFollowsTheOfferedMethods) {
  EXPECT_EQ((LoginRequiresTwoFactor{"c", {"email"}}).prompt(), "We emailed you a 6-digit code.");
  EXPECT_EQ((LoginRequiresTwoFactor{"c", {"totp"}}).prompt(), "Enter the 6-digit code from your authenticator app.");
  EXPECT_EQ((LoginRequiresTwoFactor{"c", {"totp", "email"}}).prompt(),
            "Enter the code from your authenticator app, or the one we emailed you.");

  // An empty method list falls back to the authenticator app, so the prompt still has a method to
  // name. A missing challenge becomes an empty text instead of an error.
  const auto fromEmpty = LoginRequiresTwoFactor::fromAnswer(Json{{"requires_2fa", true}, {"methods", Json::array()}});
  EXPECT_EQ(fromEmpty.methods, std::vector<std::string>{"totp"});
  EXPECT_EQ(fromEmpty.challenge, "");
  const auto offered = LoginRequiresTwoFactor::fromAnswer(Json{{"challenge", "ch"}, {"methods", {"email"}}});
  EXPECT_TRUE(offered.hasEmail());
  EXPECT_FALSE(offered.hasTotp());
  EXPECT_EQ(offered.challenge, "ch");
}

}  // namespace
}  // namespace zelvo::api
