/*
 * Checks the HTTP side of FakeCloud through a real client: scripted answers, routes, delays and
 * the record of requests. A script takes its method and path over from the route; given a count it
 * steps aside after that many answers, without one it stays until clearScripts(). `client.send`
 * returns with the finished result, while `client.start` returns at once, which the tests that
 * hold answers back need. Delays run on real time unless the test hands in a clock.
 */
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/fake_cloud.h"
#include "core/util/virtual_clock.h"
#include "integration/fakecloud/test_client.h"
#include "support/main_loop.h"

namespace zelvo::fakecloud {
namespace {

using nlohmann::json;
using test::HttpResult;
using test::TestHttpClient;

class ScriptedAnswers : public ::testing::Test {
 protected:
  // Made without the demo data, so the tests here bring the answers they compare.
  FakeCloud cloud{FakeCloud::Options{.seedDemo = false}};
  TestHttpClient client;

  HttpResult get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return client.send("GET", cloud.origin() + path, headers);
  }
};

TEST_F(ScriptedAnswers, AnswerWithStatusBodyAndHeadersAsScripted) {
  struct Case {
    const char* name;
    Answer answer;
    guint status;
    std::string body;
  };
  // The expected bodies list their keys alphabetically, as nlohmann::json writes objects, so
  // "details" stands before "message" whatever order the answer was built in.
  const Case cases[] = {
      {"json", Answer::json({{"items", {1, 2}}}).withHeader("x-trace", "t1"), 200, R"({"items":[1,2]})"},
      {"error", Answer::error(409, "device_busy", "Busy.", true, {{"retry_after", 3}}), 409,
       R"({"error":{"code":"device_busy","details":{"retry_after":3},"message":"Busy.","retryable":true}})"},
      {"no body", Answer::empty(503), 503, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.script("GET", "/v1/things/{id}", c.answer);
    // The encoded slash keeps "a%2Fb" a single segment, so it still matches {id}.
    const HttpResult result = get("/v1/things/a%2Fb");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
    for (const auto& [name, value] : c.answer.headers) EXPECT_EQ(result.header(name), value);
    // These scripts have no count and share one path, so the old one is removed before the next
    // case.
    cloud.clearScripts();
  }
}

TEST_F(ScriptedAnswers, ScriptsAreUsedTheirNumberOfTimesThenTheRouteAnswersAgain) {
  cloud.route("GET", "/v1/ping", [](const Request&) { return Answer::json({{"from", "route"}}); });
  // Good for two requests: the first two get 429, and the third reaches the route registered
  // above.
  cloud.script("GET", "/v1/ping", Answer::error(429, "rate_limited", "Slow down.", true), 2);

  EXPECT_EQ(get("/v1/ping").status, 429u);
  EXPECT_EQ(get("/v1/ping").status, 429u);
  const HttpResult third = get("/v1/ping");
  EXPECT_EQ(third.status, 200u);
  EXPECT_EQ(json::parse(third.body)["from"], "route");
}

TEST_F(ScriptedAnswers, AnUnknownRouteIsA404WithoutBody) {
  const HttpResult result = get("/v1/no/such/route");
  EXPECT_EQ(result.status, 404u);
  EXPECT_TRUE(result.body.empty());
}

TEST_F(ScriptedAnswers, AMatchingEtagTurnsTheAnswerIntoA304WithoutBody) {
  // No count is given, so this one script serves all three requests below, and only their
  // if-none-match header differs.
  cloud.script("GET", "/v1/plans", Answer::json({{"plans", json::array()}}).withEtag("\"v7\""));

  const HttpResult first = get("/v1/plans");
  EXPECT_EQ(first.status, 200u);
  EXPECT_EQ(first.header("etag"), "\"v7\"");

  const HttpResult same = get("/v1/plans", {{"if-none-match", "\"v7\""}});
  EXPECT_EQ(same.status, 304u);
  EXPECT_TRUE(same.body.empty());
  EXPECT_EQ(same.header("etag"), "\"v7\"");

  // Another tag does not match, so the full answer comes again.
  EXPECT_EQ(get("/v1/plans", {{"if-none-match", "\"v6\""}}).status, 200u);
}

TEST_F(ScriptedAnswers, GzipBodiesAreInflatedByTheClientTransport) {
  const json body = {{"text", std::string(2000, 'z')}};
  cloud.script("GET", "/v1/big", Answer::json(body).withEncoding(BodyEncoding::gzip));
  const HttpResult result = get("/v1/big", {{"accept-encoding", "gzip"}});
  EXPECT_EQ(result.status, 200u);
  EXPECT_EQ(json::parse(result.body), body);

  // A client that does not decode shows what really went over the wire.
  const HttpResult raw = TestHttpClient(/*decodeContent=*/false).send("GET", cloud.origin() + "/v1/big");
  EXPECT_EQ(raw.header("content-encoding"), "gzip");
  // Stops the test before raw.body[0] is read from a body that is too short.
  ASSERT_GE(raw.body.size(), 2u);
  // The first byte of every gzip stream. The size check below then shows real compression: 2000
  // equal letters shrink to less than 200 bytes.
  EXPECT_EQ(static_cast<unsigned char>(raw.body[0]), 0x1f);
  EXPECT_LT(raw.body.size(), 200u);
}

TEST_F(ScriptedAnswers, BrotliBodiesArriveCompressedWithTheirContentEncoding) {
  TestHttpClient raw(/*decodeContent=*/false);
  const json body = {{"devices", json::array({{{"id", "p1"}}, {{"id", "p2"}}})}};
  cloud.script("GET", "/v1/devices", Answer::json(body).withEncoding(BodyEncoding::brotli));

  const HttpResult result = raw.send("GET", cloud.origin() + "/v1/devices");
  ASSERT_EQ(result.status, 200u);
  EXPECT_EQ(result.header("content-encoding"), "br");
  std::string decoded(4096, '\0');
  // Goes in as the room available and comes back as the decoded length; the resize below cuts off
  // the unused zeros, which would not parse as JSON.
  size_t size = decoded.size();
  ASSERT_EQ(BrotliDecoderDecompress(result.body.size(), reinterpret_cast<const uint8_t*>(result.body.data()), &size,
                                    reinterpret_cast<uint8_t*>(decoded.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  decoded.resize(size);
  EXPECT_EQ(json::parse(decoded), body);
}

TEST_F(ScriptedAnswers, ADroppedConnectionGivesTheClientNoAnswer) {
  // Covers a drop made at once and one made after a wait.
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(50)}) {
    SCOPED_TRACE(delay.count());
    // Each script is used up by its one request, so the last request of the test meets the
    // ordinary route.
    cloud.script("GET", "/v1/account", Answer::dropped().withDelay(delay), 1);
    const HttpResult result = get("/v1/account");
    // Status 0 stands for no answer at all; the reason is in `error`.
    EXPECT_EQ(result.status, 0u);
    EXPECT_FALSE(result.error.empty());
  }
  // Any real status proves the server is still there; 401 is what this route gives a request
  // without a token.
  EXPECT_EQ(get("/v1/account").status, 401u) << "the server still serves after a drop";
}

TEST_F(ScriptedAnswers, ADelayedAnswerComesAfterItsDelay) {
  cloud.script("GET", "/v1/slow", Answer::json({{"ok", true}}).withDelay(std::chrono::milliseconds(200)));
  const gint64 start = g_get_monotonic_time();
  const HttpResult result = get("/v1/slow");
  // The monotonic time is in microseconds, so 200 ms is 200 * 1000. There is no upper bound, so a
  // slow machine does not fail the test.
  EXPECT_GE(g_get_monotonic_time() - start, 200 * 1000);
  EXPECT_EQ(result.status, 200u);
  EXPECT_EQ(json::parse(result.body)["ok"], true);
}

TEST_F(ScriptedAnswers, DelaysRunOnTheClockTheTestHandsIn) {
  VirtualClock clock;
  cloud.setClock(clock);
  cloud.script("GET", "/v1/slow", Answer::json({{"ok", true}}).withDelay(std::chrono::milliseconds(200)));
  const auto first = client.start("GET", cloud.origin() + "/v1/slow");
  // The answer must be held before the clock moves, or its delay would start from a later time.
  // 199 ms then leave it held, and one more makes the 200.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.heldAnswers() == 1; }));
  clock.advance(std::chrono::milliseconds(199));
  EXPECT_EQ(cloud.heldAnswers(), 1u) << "held until the clock passes the delay";
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(test::runLoopUntil([&] { return first->done; }));
  EXPECT_EQ(first->result.status, 200u);
  EXPECT_EQ(cloud.heldAnswers(), 0u);

  // What the test no longer waits for goes at once when released, a dropped connection as a drop.
  cloud.script("GET", "/v1/gone", Answer::dropped().withDelay(std::chrono::hours(1)));
  // The /v1/slow script has no count and is still in force, so this request is held by it again.
  const auto second = client.start("GET", cloud.origin() + "/v1/slow");
  const auto third = client.start("GET", cloud.origin() + "/v1/gone");
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.heldAnswers() == 2; }));
  // Neither delay has passed on the virtual clock, so both requests end only because of the
  // release.
  cloud.releaseHeld();
  ASSERT_TRUE(test::runLoopUntil([&] { return second->done && third->done; }));
  EXPECT_EQ(second->result.status, 200u);
  EXPECT_EQ(third->result.status, 0u);
  EXPECT_EQ(cloud.heldAnswers(), 0u);
}

TEST_F(ScriptedAnswers, RequestsAreRecordedWithHeadersBodiesAndDecodedParameters) {
  // Scripted with a function, so the answer can show the parameter as the double saw it: "a%2Fb"
  // arrives decoded as "a/b".
  cloud.script("PATCH", "/v1/devices/{phone}",
               [](const Request& request) { return Answer::json({{"seen", request.params.at("phone")}}); });
  const HttpResult result =
      client.send("PATCH", cloud.origin() + "/v1/devices/a%2Fb?x=1%202", {{"Idempotency-Key", "idem_1"}},
                  R"({"name":"Kitchen"})");
  EXPECT_EQ(json::parse(result.body)["seen"], "a/b");

  // Looked up by the pattern, not by the path that was sent.
  const auto recorded = cloud.requestsTo("PATCH", "/v1/devices/{phone}");
  ASSERT_EQ(recorded.size(), 1u);
  const Request& request = recorded.front();
  // The recorded path stays encoded, while the query value below is decoded: "1%202" reads as "1
  // 2".
  EXPECT_EQ(request.path, "/v1/devices/a%2Fb");
  EXPECT_EQ(request.queryValue("x"), "1 2");
  // Found in lower case although it was sent as "Idempotency-Key".
  EXPECT_EQ(request.header("idempotency-key"), "idem_1");
  EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(request.json(), json({{"name", "Kitchen"}}));
}

}  // namespace
}  // namespace zelvo::fakecloud
