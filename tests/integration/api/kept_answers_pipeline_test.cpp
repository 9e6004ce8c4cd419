// Revalidated GET requests: kept answers per account, served while fresh, confirmed by a 304.
#include <gtest/gtest.h>

#include "pipeline_fixture.h"

namespace zelvo::api::test_pipeline {
namespace {

using std::chrono::seconds;

class Revalidation : public Pipeline {
 protected:
  // With auth set to false the answer is kept under the empty account id, which AnswersOfNoAccount
  // below relies on.
  RequestOptions revalidated(bool auth = true) {
    RequestOptions options;
    options.auth = auth;
    options.revalidate = true;
    return options;
  }
  std::vector<fakecloud::Request> sent() const { return cloud.requestsTo("GET", "/v1/x"); }

  // Set up as a member, this moves the client to virtual time before a test body runs, so kept
  // answers age only when a test advances the clock.
  VirtualClock& time = virtualTime();
};

TEST_F(Revalidation, FreshAnswersCostNothingAndStaleOnesAreConfirmed) {
  runTask(api->adopt(signIn()));
  cloud.script("GET", "/v1/x",
               Answer::json(json{{"v", 1}}).withEtag("\"e1\"").withHeader("cache-control", "max-age=60"));
  EXPECT_EQ(get("/v1/x", revalidated()), (json{{"v", 1}}));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_FALSE(sent()[0].header("if-none-match"));

  // With max-age=60 the answer is still fresh after 59 seconds and costs no request. One second
  // more, at exactly 60, it has to be confirmed.
  time.advance(seconds(59));
  EXPECT_EQ(get("/v1/x", revalidated()), (json{{"v", 1}}));
  EXPECT_EQ(sent().size(), 1u);

  time.advance(seconds(1));
  EXPECT_EQ(get("/v1/x", revalidated()), (json{{"v", 1}}));  // a 304: the kept body
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1].header("if-none-match"), "\"e1\"");
  // The 304 renews the time of the kept answer, so its 60 seconds start again from now.
  EXPECT_EQ(api->keptAnswers().read("acc_demo", "/v1/x")->at, time.now());

  EXPECT_EQ(get("/v1/x", revalidated()), (json{{"v", 1}}));  // confirmed: fresh again
  EXPECT_EQ(sent().size(), 2u);
}

TEST_F(Revalidation, WhatIsNotKept) {
  runTask(api->adopt(signIn()));
  struct Case {
    const char* name;
    Answer answer;
  };
  // An answer without an etag could not be confirmed later. no-store is found among other
  // directives and in any case.
  const Case cases[] = {
      {"no etag", Answer::json(json{{"v", 2}})},
      {"no-store", Answer::json(json{{"v", 2}}).withEtag("e2").withHeader("cache-control", "private, No-Store")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put there without a freshness time, so the call has to ask the service, and so there is an
    // older entry that must go.
    api->keptAnswers().keep("acc_demo", "/v1/x", KeptAnswer{"e0", "{}", time.now(), std::nullopt});
    cloud.script("GET", "/v1/x", c.answer, 1);
    EXPECT_EQ(get("/v1/x", revalidated()), (json{{"v", 2}}));
    EXPECT_FALSE(api->keptAnswers().read("acc_demo", "/v1/x"));  // the earlier entry is dropped too
  }
}

TEST_F(Revalidation, NothingIsKeptWithoutAnAccountIdOrForOtherMethods) {
  AuthTokens untagged = signIn();
  // Without an account id there is no owner to keep the answer under, so even max-age=60 does not
  // spare the second request.
  untagged.accountId.reset();
  runTask(api->adopt(untagged));
  cloud.script("GET", "/v1/x", Answer::json(json::object()).withEtag("e").withHeader("cache-control", "max-age=60"));
  cloud.script("POST", "/v1/x", Answer::json(json::object()).withEtag("e"));
  get("/v1/x", revalidated());
  get("/v1/x", revalidated());
  runTask(api->request("POST", "/v1/x", revalidated()));
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_FALSE(sent()[1].header("if-none-match"));
  EXPECT_EQ(api->keptAnswers().size(), 0u);
}

TEST_F(Revalidation, AnswersOfNoAccountWaitForTheDiskCopyAndAreWrittenBack) {
  // The entry is keyed by path and query together. It is placed in the local store before the
  // first request, which has to wait until it is loaded.
  runTask(local.write(KeptAnswers::kStoreKey,
                      R"({"/v1/x?q=1":{"etag":"disk","body":"{\"v\":0}","at":"2026-01-01T08:00:00Z"}})"));
  cloud.script("GET", "/v1/x", Answer::json(json{{"v", 1}}).withEtag("disk"));
  RequestOptions options = revalidated(false);
  options.query = {{"q", "1"}};
  // The etag matches, so the service confirms with a 304 and the body comes from disk: v is 0, not
  // the scripted 1.
  EXPECT_EQ(get("/v1/x", options), (json{{"v", 0}}));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].header("if-none-match"), "disk");
  EXPECT_EQ(api->keptAnswers().read("", "/v1/x?q=1")->at, time.now());
  // The write to disk finishes some time after the request, so the test waits for it. The text
  // searched for is the clock's present time, an hour after the stored one.
  ASSERT_TRUE(test::runLoopUntil([&] {
    auto text = runTask(local.read(KeptAnswers::kStoreKey));
    return text && text->find("2026-01-01T09:00:00.000Z") != std::string::npos;
  }));
}

TEST_F(Revalidation, AnAnswerArrivingAfterSignOutIsReturnedButNotKept) {
  runTask(api->adopt(signIn()));
  // The delay leaves time to sign out after the request has reached the service and before its
  // answer is back.
  cloud.script("GET", "/v1/x", Answer::json(json{{"v", 1}}).withEtag("e").withDelay(std::chrono::milliseconds(200)));
  RunningTask running(api->request("GET", "/v1/x", revalidated()));
  ASSERT_TRUE(test::runLoopUntil([&] { return !sent().empty(); }));
  runTask(api->signOut());
  ASSERT_TRUE(test::runLoopUntil([&] { return running.done(); }));
  EXPECT_EQ(running.result(), (json{{"v", 1}}));
  EXPECT_EQ(api->keptAnswers().size(), 0u);
}

TEST_F(Revalidation, SignOutForgetsOnlyItsAccount) {
  runTask(api->adopt(signIn()));
  const Instant now = time.now();
  api->keptAnswers().keep("acc_demo", "/v1/x", KeptAnswer{"a", "{}", now, std::nullopt});
  // This id begins with the id of the account that signs out, so entries must be matched by the
  // whole id and not by a prefix.
  api->keptAnswers().keep("acc_demo2", "/v1/x", KeptAnswer{"b", "{}", now, std::nullopt});
  api->keptAnswers().keep("", "/v1/plans", KeptAnswer{"c", "{}", now, std::nullopt});
  runTask(api->signOut());
  EXPECT_FALSE(api->keptAnswers().read("acc_demo", "/v1/x"));
  EXPECT_TRUE(api->keptAnswers().read("acc_demo2", "/v1/x"));
  EXPECT_TRUE(api->keptAnswers().read("", "/v1/plans"));
}

}  // namespace
}  // namespace zelvo::api::test_pipeline
