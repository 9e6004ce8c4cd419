#include "core/api/webrtc/ice_servers.h"

#include <gtest/gtest.h>

#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_session.h"

namespace zelvo::api {
namespace {

using nlohmann::json;

TEST(IceServerUris, StunAndTurnInWebrtcbinForm) {
  const auto uris = IceServerUris::from(json::parse(R"([
    {"urls": ["stun:stun.example.net:3478", "stun:second.example.net"]},
    {"urls": "turn:relay.example.net:3478?transport=udp", "username": "u:1@x", "credential": "p/w d"},
    {"url": "turns:relay.example.net:5349", "username": "u", "credential": "c"},
    {"urls": "turn:no-credentials.example.net"},
    {"urls": ["http://not-ice.example.net", 7]},
    "not an object"
  ])"));
  EXPECT_EQ(uris.stun, "stun://stun.example.net:3478");
  ASSERT_EQ(uris.turn.size(), 2U);
  // Credentials are escaped so that they cannot change the address they sit in.
  EXPECT_EQ(uris.turn[0], "turn://u%3A1%40x:p%2Fw%20d@relay.example.net:3478?transport=udp");
  EXPECT_EQ(uris.turn[1], "turns://u:c@relay.example.net:5349");
}

TEST(IceServerUris, NothingUsable) {
  for (const char* text : {"null", "{}", "[]", R"([{"urls": []}])", R"([{"urls": "stun:"}])"}) {
    SCOPED_TRACE(text);
    const auto uris = IceServerUris::from(json::parse(text));
    EXPECT_FALSE(uris.stun);
    EXPECT_TRUE(uris.turn.empty());
  }
}

TEST(IceServerMemory, SeedingStopsOnceASessionWasGivenServers) {
  IceServerMemory servers;
  EXPECT_TRUE(servers.seeded().is_null());
  const json first = json::parse(R"([{"urls": "stun:127.0.0.1:3478"}])");
  servers.seed(first);
  servers.seed(json::array());
  servers.seed(nullptr);
  EXPECT_EQ(servers.seeded(), first) << "none or an empty list leaves the seed";
  const json given = json::parse(R"([{"urls": "stun:127.0.0.1:9"}])");
  servers.update(given);
  servers.seed(first);
  EXPECT_EQ(servers.seeded(), given);
  EXPECT_EQ(WebRtcSession::configuration(first),
            json::parse(R"({"iceServers": [{"urls": "stun:127.0.0.1:3478"}], "sdpSemantics": "unified-plan",
                            "iceCandidatePoolSize": 1, "bundlePolicy": "max-bundle"})"));
}

}  // namespace
}  // namespace zelvo::api
