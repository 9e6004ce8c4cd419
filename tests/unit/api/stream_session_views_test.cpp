/*
 * Checks the view that reads a stream session out of JSON, above all the gateway address it hands
 * out. A gateway on a loopback host is given the host of the API base, so that a remote client can
 * reach it; the advertised address stays readable unchanged. Fields are checked when they are
 * read, so a view over incomplete JSON can be built and throws only from the getter concerned.
 */
#include "core/api/dto/stream_session_views.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

TEST(ApiStreamSession, RewritesOnlyLoopbackGatewaysUnderARemoteBase) {
  struct Case {
    const char* url;
    const char* base;
    const char* expected;
  };
  const Case cases[] = {
      {"ws://localhost:8443/v1/connect", "https://api.example.com", "ws://api.example.com:8443/v1/connect"},
      {"ws://localhost:8443/v1/connect", "https://api.example.com/", "ws://api.example.com:8443/v1/connect"},
      {"wss://127.0.0.1/v1/connect?x=%2F#f", "https://api.example.com:9443", "wss://api.example.com/v1/connect?x=%2F#f"},
      {"ws://[::1]:9000/gw", "https://api.example.com", "ws://api.example.com:9000/gw"},
      {"ws://LOCALHOST:1/", "https://api.example.com", "ws://api.example.com:1/"},
      {"ws://localhost:8443/v1/connect", "http://localhost:8080", "ws://localhost:8443/v1/connect"},
      {"ws://[::1]:9000/gw", "http://127.0.0.1:8080", "ws://[::1]:9000/gw"},
      {"wss://gw.example.com/v1/connect", "https://api.example.com", "wss://gw.example.com/v1/connect"},
      {"ws://127.0.0.2:1/", "https://api.example.com", "ws://127.0.0.2:1/"},
      {"ws://0.0.0.0:1/", "https://api.example.com", "ws://0.0.0.0:1/"},
      {"ws://mylocalhost:1/", "https://api.example.com", "ws://mylocalhost:1/"},
      {"ws://127.evil.example:1/", "https://api.example.com", "ws://127.evil.example:1/"},
      {"ws://localhost:1/", "HTTPS://Api.Example.com", "ws://Api.Example.com:1/"},
      {"not an address", "https://api.example.com", "not an address"},
      {"ws://localhost:1/", "no base", "ws://localhost:1/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " under " + c.base);
    EXPECT_EQ(ApiStreamSession::rewriteLoopback(c.url, c.base), c.expected);
  }
}

TEST(ApiStreamSession, GatewayUrlFollowsTheClientsBaseAddress) {
  const ApiStreamSession session(Json::parse(
      R"({"session_id": "s1", "gateway_url": "ws://localhost:7000/v1/connect", "ticket": "t"})"));
  // The base of the client that asked for the session decides.
  EXPECT_EQ(session.gatewayUrl("https://api.example.com/"), "ws://api.example.com:7000/v1/connect");
  // A loopback base means client and gateway share a machine, so the address is left alone.
  EXPECT_EQ(session.gatewayUrl("http://127.0.0.1:8080"), "ws://localhost:7000/v1/connect");
  EXPECT_EQ(session.advertisedGatewayUrl(), "ws://localhost:7000/v1/connect");
}

TEST(ApiStreamSession, RequiredTextsAndIceServers) {
  const ApiStreamSession seeded(Json::parse(R"({"ice_servers": [{"urls": "stun:a"}, 3]})"));
  ASSERT_EQ(seeded.iceServers().size(), 2u);
  EXPECT_EQ((*seeded.iceServers()[0])["urls"], "stun:a");
  // The size check above passed with the number 3 in the list, so it is reading the entry that
  // throws, not listing it. A missing or null list counts as empty, but an object in its place is
  // an error.
  EXPECT_THROW(seeded.iceServers()[1], JsonTypeError);
  EXPECT_THROW(seeded.sessionId(), JsonTypeError);
  EXPECT_THROW(seeded.ticket(), JsonTypeError);
  EXPECT_THROW(seeded.gatewayUrl("https://api.example.com"), JsonTypeError);

  EXPECT_TRUE(ApiStreamSession(Json::parse(R"({"ice_servers": null})")).iceServers().empty());
  EXPECT_TRUE(ApiStreamSession(Json::object()).iceServers().empty());
  EXPECT_THROW(ApiStreamSession(Json::parse(R"({"ice_servers": {}})")).iceServers(), JsonTypeError);
}

}  // namespace
}  // namespace zelvo::api
