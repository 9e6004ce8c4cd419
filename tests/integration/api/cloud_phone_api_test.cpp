/*
 * Drives a client against the fake cloud and checks both what the cloud recorded and what the
 * caller got back. The first tests cover a single exchange: headers, redirects, query encoding,
 * body decoding, typed errors and the time limit. The next group follows a 401 through one refresh
 * and one repeat of the request, and shows which refresh answers keep the session and which end
 * it. The last tests put several users on one token store, where a client must compare its own
 * tokens with the stored ones before it refreshes or clears them.
 */
#include "core/api/cloud_phone_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "core/util/debug_log.h"
#include "pipeline_fixture.h"

namespace zelvo::api::test_pipeline {
namespace {

using fakecloud::BodyEncoding;

// Our headers, in the order they were received, lower-cased.
std::vector<std::string> ourHeaders(const fakecloud::Request& request) {
  // Only these names are compared, so headers that the HTTP library adds on its own cannot break
  // the test. The user-agent is checked separately by its value.
  static const std::set<std::string> ours{"x-device-id",     "accept",        "accept-encoding", "authorization",
                                          "idempotency-key", "if-none-match", "content-type"};
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers)
    if (ours.contains(name)) names.push_back(name);
  return names;
}

TEST_F(Pipeline, HeadersPerRequestKind) {
  // Scripted without a count, the answer keeps serving, so both GET cases can use it.
  cloud.script("GET", "/v1/x", Answer::json(json::object()));
  cloud.script("POST", "/v1/x", Answer::json(json::object()));
  runTask(api->adopt(signIn()));
  struct Case {
    const char* name;
    std::string method;
    RequestOptions options;
    std::vector<std::string> headers;
  };
  RequestOptions anonymous;
  // A session is held by the time this is used, so leaving out the authorization header is the
  // work of this option and not of a missing token.
  anonymous.auth = false;
  RequestOptions withBody;
  withBody.body = json{{"a", 1}};
  withBody.idempotencyKey = "idem_k";
  // The authorization header depends on the auth option, while the idempotency key and content
  // type appear only when the options carry a key and a body.
  const Case cases[] = {
      {"signed-in GET", "GET", {}, {"x-device-id", "accept", "accept-encoding", "authorization"}},
      {"anonymous GET", "GET", anonymous, {"x-device-id", "accept", "accept-encoding"}},
      {"POST with body and key", "POST", withBody,
       {"x-device-id", "accept", "accept-encoding", "authorization", "idempotency-key", "content-type"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the earlier round, so the one looked at below belongs to this case.
    cloud.clearRequests();
    runTask(api->request(c.method, "/v1/x", c.options));
    ASSERT_EQ(cloud.requests().size(), 1u);
    const auto& request = cloud.requests().front();
    // libsoup writes its well-known headers first, so the wire order is not ours to check here.
    auto names = ourHeaders(request);
    // Copied because the case is const and the list gets sorted.
    auto expected = c.headers;
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(request.header("x-device-id"), api->identity().deviceId());
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("accept-encoding"), "gzip");
    EXPECT_EQ(request.header("user-agent"), api->identity().userAgent());
    if (c.options.auth) {
      EXPECT_EQ(request.header("authorization"), "Bearer " + api->currentTokens()->accessToken);
    }
    if (c.options.body) {
      EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
      EXPECT_EQ(request.body, c.options.body->dump());
      EXPECT_EQ(request.header("idempotency-key"), "idem_k");
    }
  }
}

TEST_F(Pipeline, RedirectsAreFollowedOnlyWithinTheOrigin) {
  runTask(api->adopt(signIn()));
  // The relative location is resolved against /v1/moved: the last segment is replaced, which gives
  // /v1/here with the query x=1.
  cloud.script("GET", "/v1/moved", Answer::empty(302).withHeader("location", "here?x=1"));
  cloud.script("GET", "/v1/here", Answer::json(json{{"at", "here"}}));
  EXPECT_EQ(get("/v1/moved"), (json{{"at", "here"}}));
  const auto followed = cloud.requestsTo("GET", "/v1/here");
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].query, "x=1");
  // Within the origin, the followed request carries our headers again.
  EXPECT_EQ(followed[0].header("x-device-id"), api->identity().deviceId());

  // The same server under another name is another origin: it gets nothing of ours, and its answer is not taken.
  const std::string other = "http://localhost:" + std::to_string(cloud.port());
  for (const char* status : {"301", "302", "307", "308"}) {
    SCOPED_TRACE(status);
    // The script for /v1/away is set anew in each round, and the newest one has to answer for the
    // status check to hold.
    cloud.script("GET", "/v1/away", Answer::empty(std::stoi(status)).withHeader("location", other + "/v1/stolen"));
    cloud.script("GET", "/v1/stolen", Answer::json(json{{"at", "stolen"}}));
    // The caller gets the redirect itself as the failure, with its own status, and the target is
    // never asked.
    EXPECT_EQ(failureOf("/v1/away").status(), std::stoi(status));
    EXPECT_TRUE(cloud.requestsTo("GET", "/v1/stolen").empty());
  }
}

TEST_F(Pipeline, TheClientOwnsItsRealtimeEndpoint) {
  EXPECT_EQ(api->realtimeUrl(), cloud.realtimeUrl());
  // A base written in capitals is still the local service's: its realtime address follows it, never the built-in one.
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://staging.example/", "wss://staging.example/v1"},
      {"HTTP://127.0.0.1:9", "ws://127.0.0.1:9/v1"},
      {"https://staging.example/prefix", "wss://staging.example/prefix/v1"},
  };
  for (const auto& [base, realtime] : cases) {
    SCOPED_TRACE(base);
    CloudPhoneApi::Options options;
    options.baseUrl = base;
    EXPECT_EQ(CloudPhoneApi(std::move(options)).realtimeUrl(), realtime);
  }
}

TEST_F(Pipeline, QueryIsFormEncoded) {
  cloud.script("GET", "/v1/x", Answer::json(json::object()));
  RequestOptions options;
  options.auth = false;
  // Form encoding turns the space into a plus, & into %26 and / into %2F. The é is two bytes in
  // UTF-8 and becomes %C3%A9.
  options.query = {{"q", "a b&c/é"}};
  get("/v1/x", options);
  ASSERT_EQ(cloud.requests().size(), 1u);
  EXPECT_EQ(cloud.requests().front().query, "q=a+b%26c%2F%C3%A9");
  get("/v1/x", {.auth = false});
  // Without query options the query stays empty.
  EXPECT_EQ(cloud.requests().back().query, "");
}

TEST_F(Pipeline, AnswerBodiesDecode) {
  struct Case {
    const char* name;
    Answer answer;
    json expected;
  };
  // Requests ask for gzip only, yet a brotli body must be decoded too. The encoding name is
  // written in capitals with spaces around it, so it has to be trimmed and compared without case.
  auto brotli = Answer::json(json::object());
  brotli.body = fakecloud::brotliCompress(R"({"z":"ü"})");
  brotli.withHeader("content-encoding", " BR ");
  auto gzip = Answer::json(json{{"g", 1}});
  gzip.withEncoding(BodyEncoding::gzip);
  auto notJson = Answer::json(json::object());
  notJson.body = "<html>";
  // The caller gets an object whatever arrives: an array is wrapped under items, while an empty
  // body, a bare scalar or text that is not JSON becomes an empty object.
  const Case cases[] = {
      {"object", Answer::json(json{{"a", 1}}), json{{"a", 1}}},
      {"array", Answer::json(json::array({1, 2})), json{{"items", {1, 2}}}},
      {"empty", Answer::empty(204), json::object()},
      {"scalar", Answer::json(json(5)), json::object()},
      {"not json", notJson, json::object()},
      {"brotli", brotli, json{{"z", "ü"}}},
      {"gzip", gzip, json{{"g", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Serves one request, so an answer cannot carry over into the next case.
    cloud.script("GET", "/v1/x", c.answer, 1);
    EXPECT_EQ(get("/v1/x", {.auth = false}), c.expected);
  }
}

TEST_F(Pipeline, FailuresAreTyped) {
  auto invalidUtf8 = Answer::json(json::object());
  // These two bytes cannot occur in UTF-8. Such a body counts as a failed transfer, with status 0
  // and worth a retry, whereas readable text that is not JSON gives an empty object in
  // AnswerBodiesDecode.
  invalidUtf8.body = "{\"a\":\"\xff\xfe\"}";
  struct Case {
    const char* name;
    Answer answer;
    std::string code;
    int status;
    bool retryable;
  };
  // An error body decides the code when there is one. Without it the status does: 429 becomes
  // rate_limited, while 500 stays unknown but may be retried. A 304 is a failure here because no
  // kept answer exists that it could confirm.
  const Case cases[] = {
      {"invalid UTF-8", invalidUtf8, "network", 0, true},
      {"304 without a kept answer", Answer::empty(304), "unknown", 304, false},
      {"429 without error body", Answer::empty(429), "rate_limited", 429, true},
      {"500 without error body", Answer::empty(500), "unknown", 500, true},
      {"error body", Answer::error(409, "device_busy", "Busy."), "device_busy", 409, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.script("GET", "/v1/x", c.answer, 1);
    ApiException error = failureOf("/v1/x", {.auth = false});
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.retryable(), c.retryable);
  }
}

TEST_F(Pipeline, EmailAndUpdateCallbacksFireInOrder) {
  // One answer triggers both callbacks: the error code reports the unverified email and status 426
  // asks for an update. The email callback has to come first.
  cloud.script("GET", "/v1/x", Answer::error(426, "email_not_verified", "Verify."));
  failureOf("/v1/x", {.auth = false});
  EXPECT_EQ(callbacks.order, (std::vector<std::string>{"email", "update"}));
}

TEST_F(Pipeline, NoAnswerInTimeIsANetworkErrorWithOneLine) {
  // Switched before the request starts, so that its time limit runs on the virtual clock.
  VirtualClock& time = virtualTime();
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  cloud.script("GET", "/v1/x", Answer::json(json::object()).withDelay(std::chrono::seconds(60)));
  RunningTask running(api->request("GET", "/v1/x", {.auth = false}));
  // Time may move only once the request has reached the cloud; advancing earlier could pass before
  // the request was under way.
  ASSERT_TRUE(test::runLoopUntil([&] { return !cloud.requests().empty(); }, std::chrono::seconds(10)));
  time.advance(std::chrono::seconds(29));
  // Gives a timer that came due too early the chance to fire, so that the check below means
  // something. The limit is 30 seconds: still waiting after 29, ended by one more.
  test::drainLoop();
  EXPECT_FALSE(running.done());
  time.advance(std::chrono::seconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return running.done(); }, std::chrono::seconds(5)));
  try {
    running.result();
    ADD_FAILURE() << "no failure";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.code(), "network");
  }
  // Counts equal lines, so a timeout that is logged twice fails as well as one that is not logged.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "api: GET /v1/x no answer in time"), 1);
}

TEST_F(Pipeline, IdempotencyKeysAreBase36AndFresh) {
  // The prefix is followed by at least 20 digits or lower-case letters and nothing else.
  const std::regex form("^idem_[0-9a-z]{20,}$");
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    std::string key = CloudPhoneApi::newIdempotencyKey();
    EXPECT_TRUE(std::regex_match(key, form)) << key;
    keys.insert(key);
  }
  // The set drops repeats, so 50 entries mean that all 50 keys differ.
  EXPECT_EQ(keys.size(), 50u);
}

TEST_F(Pipeline, CredentialsOnlyToTheApiOrigin) {
  const std::string port = std::to_string(cloud.port());
  // Scheme, host and port must all match the base address. The scheme is compared without case and
  // the path plays no part, so /x outside /v1 is accepted. localhost is refused although it
  // reaches the same server, and text that is no address gets false.
  const std::pair<std::string, bool> cases[] = {
      {"http://127.0.0.1:" + port + "/v1/files/a", true},
      {"HTTP://127.0.0.1:" + port + "/x", true},
      {"http://127.0.0.1:1/v1/x", false},
      {"https://127.0.0.1:" + port + "/v1/x", false},
      {"http://localhost:" + port + "/v1/x", false},
      {"https://cdn.example.com/pic.png", false},
      {"not an address", false},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(api->sendsCredentialsTo(address), expected);
  }
  CloudPhoneApi::Options plain;
  // Plain http is accepted above for the loopback base address, but for this host not even the
  // client's own origin gets credentials.
  plain.baseUrl = "http://api.example.com";
  CloudPhoneApi overPlainHttp(std::move(plain));
  EXPECT_FALSE(overPlainHttp.sendsCredentialsTo("http://api.example.com/v1/x"));
  CloudPhoneApi::Options secure;
  secure.baseUrl = "https://api.example.com/";
  CloudPhoneApi overHttps(std::move(secure));
  // A written port 443 equals the default port of https, so this is the same origin as the base
  // without a port.
  EXPECT_TRUE(overHttps.sendsCredentialsTo("https://api.example.com:443/v1/x"));
  // The whole host has to match. This one merely begins with the base's host name.
  EXPECT_FALSE(overHttps.sendsCredentialsTo("https://api.example.com.evil.test/v1/x"));
}

TEST_F(Pipeline, ConcurrentUnauthorizedAnswersShareOneRefresh) {
  runTask(api->adopt(signIn()));
  const std::string before = api->currentTokens()->accessToken;
  // Both requests below go out with a token the service no longer accepts, and both are started
  // before either has its answer.
  cloud.accounts().expireAccessTokens();
  RunningTask first(api->request("GET", "/v1/devices"));
  RunningTask second(api->request("GET", "/v1/devices"));
  ASSERT_TRUE(test::runLoopUntil([&] { return first.done() && second.done(); }, std::chrono::seconds(10)));
  EXPECT_NO_THROW(first.result());
  EXPECT_NO_THROW(second.result());
  EXPECT_EQ(refreshes(), 1u);
  auto sent = cloud.requestsTo("GET", "/v1/devices");
  // Two refused requests and two repeats. Entries 2 and 3 are the repeats, and both carry the
  // token from the shared refresh.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].bearer(), api->currentTokens()->accessToken);
  EXPECT_EQ(sent[3].bearer(), api->currentTokens()->accessToken);
  EXPECT_NE(api->currentTokens()->accessToken, before);
  // The account id survives the refresh, and the new tokens are in the store as well.
  EXPECT_EQ(api->currentTokens()->accountId, fakecloud::kDemoAccountId);
  EXPECT_EQ(runTask(api->tokenStore().read()), api->currentTokens());
  EXPECT_EQ(callbacks.arrived, 1);
}

TEST_F(Pipeline, SecondUnauthorizedIsThrownWithoutAnotherRefresh) {
  runTask(api->adopt(signIn()));
  // The route refuses every token, so the repeat fails too, although the refresh before it
  // succeeded. That gives two requests and one refresh; a further refresh could go on without end.
  cloud.script("GET", "/v1/x", Answer::error(401, "unauthorized", "No."));
  EXPECT_EQ(failureOf("/v1/x").status(), 401);
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/x").size(), 2u);
}

TEST_F(Pipeline, UnauthorizedWithoutSessionIsThrownAtOnce) {
  EXPECT_EQ(failureOf("/v1/devices").status(), 401);
  // With no session held, the request goes out without a bearer, and its 401 is final because
  // there is nothing to refresh with.
  EXPECT_FALSE(cloud.requestsTo("GET", "/v1/devices").front().header("authorization"));
  EXPECT_EQ(refreshes(), 0u);
}

TEST_F(Pipeline, RefreshServiceTroubleKeepsTheSession) {
  runTask(api->adopt(signIn()));
  AuthTokens held = *api->currentTokens();
  cloud.accounts().expireAccessTokens();
  // A 503 says nothing about the refresh token, so the session stays in memory and in the store.
  // The caller sees the 401 of its own request, not the 503 of the refresh.
  cloud.script("POST", "/v1/auth/refresh", Answer::error(503, "unavailable", "Later.", true));
  EXPECT_EQ(failureOf("/v1/devices").status(), 401);
  EXPECT_EQ(api->currentTokens(), held);
  EXPECT_EQ(runTask(api->tokenStore().read()), held);
  EXPECT_EQ(callbacks.lost, 0);
}

TEST_F(Pipeline, SuspendedRefreshSignsOut) {
  runTask(api->adopt(signIn()));
  cloud.accounts().expireAccessTokens();
  // Unlike the 503 above, this answer is final for the session: the tokens leave memory and store,
  // the generation moves on and the owner is told once.
  cloud.script("POST", "/v1/auth/refresh", Answer::error(403, "account_suspended", "Suspended."));
  const std::uint64_t generation = api->generation();
  EXPECT_EQ(failureOf("/v1/devices").status(), 401);
  EXPECT_FALSE(api->currentTokens());
  EXPECT_FALSE(runTask(api->tokenStore().read()));
  EXPECT_GT(api->generation(), generation);
  EXPECT_EQ(callbacks.lost, 1);
}

TEST_F(Pipeline, SuspendedAnswerTellsTheOwner) {
  runTask(api->adopt(signIn()));
  // The same error code on an ordinary request is reported through the suspension callback.
  cloud.script("GET", "/v1/x", Answer::error(403, "account_suspended", "Suspended."));
  failureOf("/v1/x");
  EXPECT_EQ(callbacks.suspended, 1);
}

TEST_F(Pipeline, RefreshTakesOverTokensAnotherProcessStored) {
  // Both clients get a view of the same store, so tokens written by one are found by the other, as
  // between two processes.
  api = makeClient(sharedStore());
  auto other = makeClient(sharedStore());
  AuthTokens tokens = signIn();
  // Both clients start from the same tokens. Once the other one has refreshed, api holds an
  // outdated pair without having noticed.
  runTask(api->adopt(tokens));
  runTask(other->adopt(tokens));
  EXPECT_TRUE(runTask(other->tryRefresh()));
  EXPECT_EQ(refreshes(), 1u);
  // The rotated refresh token is not spent again: the stored session is taken instead.
  EXPECT_TRUE(runTask(api->tryRefresh()));
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(api->currentTokens(), other->currentTokens());
  // The tokens taken from the store have to work for a real request, not just be equal.
  EXPECT_NO_THROW(get("/v1/devices"));
}

TEST_F(Pipeline, AnotherAccountInTheStoreEndsTheSession) {
  api = makeClient(sharedStore());
  runTask(api->adopt(signIn()));
  auto store = sharedStore();
  // Stands for another process that signed in to a different account. Its account id does not
  // match the one held here, so these tokens must not be taken over.
  runTask(store->write(AuthTokens{"a", "r-other", std::string("acc_other")}));
  const std::uint64_t generation = api->generation();
  EXPECT_FALSE(runTask(api->tryRefresh()));
  // The store is looked at before the service is asked, so the held refresh token is not spent.
  EXPECT_EQ(refreshes(), 0u);
  EXPECT_FALSE(api->currentTokens());
  EXPECT_GT(api->generation(), generation);
  // The owner hears of a changed account here.
  EXPECT_EQ(callbacks.changed, 1);
}

TEST_F(Pipeline, SignOutLeavesAnotherProcessSessionStored) {
  api = makeClient(sharedStore());
  runTask(api->adopt(signIn()));
  auto store = sharedStore();
  // The account is the same as the client's and only the tokens differ, so the account id alone
  // cannot tell that the stored session is someone else's.
  AuthTokens newer{"a2", "r2", std::string(fakecloud::kDemoAccountId)};
  runTask(store->write(newer));
  // Signing out clears the store only while it still holds the client's own tokens. A plain clear
  // would sign the other process out too.
  runTask(api->signOut());
  EXPECT_EQ(runTask(store->read()), newer);
}

}  // namespace
}  // namespace zelvo::api::test_pipeline
