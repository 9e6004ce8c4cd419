/*
 * Runs a fake cloud inside the test process and checks, over real HTTP, how it answers by default:
 * sign-in, token refresh, error bodies, the paged phone list, ETags and stream sessions. The usual
 * path is to sign in, pass the access token to the request helper, then compare the status and the
 * parsed JSON. Some tests also reach into the cloud object directly, to expire tokens, settle
 * phones or look up a ticket, and then watch the effect through the API. Each test gets a fixture
 * of its own, so it signs in for itself.
 */
#include "cloud/fake_cloud.h"
#include "cloud/probe_site.h"
#include "cloud/seed.h"
#include "integration/fakecloud/test_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace zelvo::fakecloud {
namespace {

using nlohmann::json;
using test::HttpResult;
using test::TestHttpClient;

class ServiceDefaults : public ::testing::Test {
 protected:
  // Declared before the client, so the client is destroyed first and can abort its requests while
  // the server still exists.
  FakeCloud cloud;
  TestHttpClient client;

  // An empty token sends no authorization header at all, which is how the tests make an anonymous
  // request. The headers are taken by value because the bearer line is appended to them.
  HttpResult call(const std::string& method, const std::string& path, const std::string& token = "",
                  const std::optional<std::string>& body = std::nullopt,
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
    if (!token.empty()) headers.emplace_back("authorization", "Bearer " + token);
    return client.send(method, cloud.origin() + path, headers, body);
  }

  json signIn() {
    const HttpResult result = call("POST", "/v1/auth/login", "",
                                   json({{"email", kDemoEmail}, {"password", kDemoPassword}}).dump());
    // An ASSERT cannot be used in a function that returns a value, so a failed sign-in is only
    // recorded here and parsing goes on.
    EXPECT_EQ(result.status, 200u);
    return json::parse(result.body);
  }

  // Throws when the body is not JSON or has no error code, and GoogleTest reports that as a
  // failure of the running test.
  static std::string errorCode(const HttpResult& result) {
    return json::parse(result.body)["error"]["code"].get<std::string>();
  }
};

TEST_F(ServiceDefaults, SignInGivesTokensThatOpenTheAccount) {
  const json session = signIn();
  ASSERT_TRUE(session["access_token"].is_string());
  ASSERT_TRUE(session["refresh_token"].is_string());
  EXPECT_EQ(session["account"]["email"], kDemoEmail);

  // The access token is JWT-shaped with the lifetime claims the client times its refresh by.
  const std::string access = session["access_token"];
  // The claims are the middle of three dot-separated parts: "aa.bbb.cc" gives 2 and 6, so the cut
  // below starts at 3 and takes 3 characters. With no dot at all the second search starts at 0 and
  // finds nothing either, so checking only the second position covers both.
  const auto first = access.find('.');
  const auto second = access.find('.', first + 1);
  ASSERT_NE(second, std::string::npos);
  std::string middle = access.substr(first + 1, second - first - 1);
  // JWT parts use the URL alphabet without padding, while GLib decodes standard base64. So '-' and
  // '_' are mapped back and '=' is added up to a multiple of four; 18 characters get two.
  for (char& c : middle) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (middle.size() % 4) middle += '=';
  gsize size = 0;
  guchar* decoded = g_base64_decode(middle.c_str(), &size);
  // The decoded bytes need not end in a zero, so the string is built with the explicit size.
  const json claims = json::parse(std::string(reinterpret_cast<char*>(decoded), size));
  g_free(decoded);
  EXPECT_GT(claims["exp"].get<long long>(), claims["iat"].get<long long>());

  const HttpResult account = call("GET", "/v1/account", access);
  EXPECT_EQ(account.status, 200u);
  EXPECT_EQ(json::parse(account.body)["account"]["id"], kDemoAccountId);
}

TEST_F(ServiceDefaults, RefusalsUseTheServiceErrorForm) {
  struct Case {
    const char* name;
    std::string method, path, body;
    guint status;
    const char* code;
  };
  const Case cases[] = {
      {"wrong password", "POST", "/v1/auth/login", R"({"email":"demo@zelvo.test","password":"nope"})", 401,
       "invalid_credentials"},
      {"unknown refresh", "POST", "/v1/auth/refresh", R"({"refresh_token":"rt_unknown"})", 401, "invalid_refresh"},
      {"no bearer", "GET", "/v1/devices", "", 401, "unauthorized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty body in the table means that none is sent, so the GET goes out without a JSON
    // content type.
    const HttpResult result =
        call(c.method, c.path, "", c.body.empty() ? std::nullopt : std::optional<std::string>(c.body));
    EXPECT_EQ(result.status, c.status);
    const json error = json::parse(result.body)["error"];
    EXPECT_EQ(error["code"], c.code);
    EXPECT_TRUE(error["message"].is_string());
    EXPECT_EQ(error["retryable"], false);
  }
}

TEST_F(ServiceDefaults, RefreshRotatesTheTokensAndExpiredAccessIsRefused) {
  const json session = signIn();
  // Kept as a string because the same refresh token is sent twice: the first use must succeed and
  // the second must fail.
  const std::string body = json({{"refresh_token", session["refresh_token"]}}).dump();
  const HttpResult refreshed = call("POST", "/v1/auth/refresh", "", body);
  ASSERT_EQ(refreshed.status, 200u);
  const json tokens = json::parse(refreshed.body);
  EXPECT_NE(tokens["access_token"], session["access_token"]);
  EXPECT_NE(tokens["refresh_token"], session["refresh_token"]);

  EXPECT_EQ(errorCode(call("POST", "/v1/auth/refresh", "", body)), "invalid_refresh") << "a refresh token is one-use";

  // The token sent next is the one the refresh just issued, so its refusal comes from the expiry
  // and not from the rotation.
  cloud.accounts().expireAccessTokens();
  const HttpResult expired = call("GET", "/v1/account", tokens["access_token"]);
  EXPECT_EQ(expired.status, 401u);
  EXPECT_EQ(errorCode(expired), "unauthorized");
}

TEST_F(ServiceDefaults, PhonesComePageByPageInDifferentStates) {
  const std::string token = signIn()["access_token"];
  std::vector<json> phones;
  std::string cursor;
  // Bounds the loop, so a cursor that never runs out ends in a failed count instead of a hanging
  // test.
  int pages = 0;
  do {
    // Later rounds ask for "/v1/devices?cursor=X&limit=100". The cursor is inserted without
    // escaping, so it has to consist of characters that a query can carry as they are.
    const HttpResult page =
        call("GET", "/v1/devices?" + (cursor.empty() ? "" : "cursor=" + cursor + "&") + "limit=100", token);
    ASSERT_EQ(page.status, 200u);
    const json body = json::parse(page.body);
    for (const json& phone : body["devices"]) phones.push_back(phone);
    // A next_cursor that is not a string, such as null, becomes the empty string that ends the
    // loop.
    cursor = body["next_cursor"].is_string() ? body["next_cursor"].get<std::string>() : "";
    ++pages;
  } while (!cursor.empty() && pages < 10);

  // Twelve phones would fit in the requested 100, so more than one page means the service caps the
  // page size below what the client asks for.
  EXPECT_GT(pages, 1);
  ASSERT_EQ(phones.size(), 12u);
  std::set<std::string> ids;
  std::set<std::string> states;
  for (const json& phone : phones) {
    ids.insert(phone["id"].get<std::string>());
    states.insert(phone["state"].get<std::string>());
  }
  // Together with the count of 12 above, 12 distinct ids show that no phone came twice across the
  // pages.
  EXPECT_EQ(ids.size(), 12u);
  EXPECT_GE(states.size(), 8u);

  const HttpResult detail = call("GET", "/v1/devices/" + phones.front()["id"].get<std::string>(), token);
  ASSERT_EQ(detail.status, 200u);
  EXPECT_EQ(json::parse(detail.body)["device"]["id"], phones.front()["id"]);
  EXPECT_EQ(errorCode(call("GET", "/v1/devices/missing", token)), "device_not_found");
}

TEST_F(ServiceDefaults, PhonesAtRestRunTheStartingPhoneAndLeaveTheOthers) {
  // Changes the phones directly in the cloud, so it has to come before the reads below.
  bringDemoPhonesToRest(cloud.phones());
  const std::string token = signIn()["access_token"];
  const json booting = json::parse(call("GET", "/v1/devices/ph_boot", token).body)["device"];
  EXPECT_EQ(booting["state"], "online");
  EXPECT_FALSE(booting.contains("operation"));
  const json fresh = json::parse(call("GET", "/v1/devices/ph_new", token).body)["device"];
  EXPECT_EQ(fresh["state"], "provisioning") << "a phone being set up shows its progress, which does not turn";
}

TEST_F(ServiceDefaults, TheFirstPhonePageRevalidatesWithItsEtag) {
  const std::string token = signIn()["access_token"];
  const HttpResult first = call("GET", "/v1/devices?limit=100", token);
  const auto etag = first.header("etag");
  ASSERT_TRUE(etag.has_value());
  EXPECT_EQ(call("GET", "/v1/devices?limit=100", token, std::nullopt, {{"if-none-match", *etag}}).status, 304u);

  // The rename changes the content of the list, so the ETag taken before it must no longer match.
  ASSERT_EQ(call("PATCH", "/v1/devices/ph_work", token, R"({"name":"Renamed"})").status, 200u);
  const HttpResult changed = call("GET", "/v1/devices?limit=100", token, std::nullopt, {{"if-none-match", *etag}});
  EXPECT_EQ(changed.status, 200u) << "a changed list gets a new ETag";
  EXPECT_NE(changed.header("etag"), etag);
}

TEST_F(ServiceDefaults, StreamSessionsIssueTicketsForTheGateway) {
  const std::string token = signIn()["access_token"];
  const HttpResult created = call("POST", "/v1/devices/ph_work/sessions", token);
  ASSERT_EQ(created.status, 200u);
  const json session = json::parse(created.body);
  // On the regions' servers, where the probes are, not on the API's origin.
  const std::string regions = fakecloud::probeOrigin(cloud);
  EXPECT_EQ(session["gateway_url"], "ws://" + regions.substr(std::string("http://").size()));
  EXPECT_TRUE(session["ice_servers"].is_array());
  EXPECT_EQ(cloud.deviceForTicket(session["ticket"].get<std::string>()), "ph_work");

  const std::string id = session["session_id"];
  // Renewing keeps the session and its id but hands out a new ticket.
  const HttpResult renewed = call("POST", "/v1/sessions/" + id + "/ticket", token);
  ASSERT_EQ(renewed.status, 200u);
  const json again = json::parse(renewed.body);
  EXPECT_EQ(again["session_id"], id);
  EXPECT_NE(again["ticket"], session["ticket"]);

  EXPECT_EQ(call("DELETE", "/v1/sessions/" + id, token).status, 200u);
  // Ending the session also voids the ticket that was renewed for it.
  EXPECT_FALSE(cloud.deviceForTicket(again["ticket"].get<std::string>()).has_value());

  // The phones were not brought to rest in this test, so ph_boot is still starting and gets a
  // different code from the phone that is not running.
  EXPECT_EQ(errorCode(call("POST", "/v1/devices/ph_test/sessions", token)), "device_not_running");
  EXPECT_EQ(errorCode(call("POST", "/v1/devices/ph_boot/sessions", token)), "device_not_ready");

  // Nothing connects to this address; it only has to come back unchanged in a session created
  // after the call.
  cloud.setGatewayUrl("ws://127.0.0.1:1");
  const json elsewhere = json::parse(call("POST", "/v1/devices/ph_work/sessions", token).body);
  EXPECT_EQ(elsewhere["gateway_url"], "ws://127.0.0.1:1");
}

TEST_F(ServiceDefaults, HealthzAnswersWithoutSignIn) {
  const HttpResult result = call("GET", "/healthz");
  EXPECT_EQ(result.status, 200u);
}

}  // namespace
}  // namespace zelvo::fakecloud
