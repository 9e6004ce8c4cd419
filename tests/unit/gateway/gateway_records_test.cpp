/*
 * Checks the parts of the gateway code that turn one value into another, without opening a socket:
 * building and masking addresses, wording the end of a connection, grading its delay, choosing the
 * media and reading payloads. An address can pass through two of these in turn, first
 * gatewaySocketBase and then connectUrl, and one test follows that path to compare it with the
 * direct one. Refusals show as an empty optional or, for one payload, as an exception.
 */
#include <gtest/gtest.h>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/gateway/gateway_payload.h"
#include "core/api/gateway_address.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(GatewayAddress, ConnectUrlAddsTheConnectPathOnceAndEncodesTheTicket) {
  // Only a resume argument of true adds "resume=1"; false and a missing one add nothing.
  EXPECT_EQ(GatewayConnection::connectUrl("wss://g.example", "T", true), "wss://g.example/v1/connect?ticket=T&resume=1");
  EXPECT_EQ(GatewayConnection::connectUrl("wss://g.example/", std::nullopt), "wss://g.example/v1/connect");
  EXPECT_EQ(GatewayConnection::connectUrl("wss://g.example/v1/connect", std::nullopt), "wss://g.example/v1/connect");
  // The ticket has to be escaped: a bare "&" would start a new parameter and a "+" may be read as
  // a space. The path already ends in the connect path, so just its trailing slash goes.
  EXPECT_EQ(GatewayConnection::connectUrl("wss://g.example/eu/v1/connect/", "a+b&c%", false),
            "wss://g.example/eu/v1/connect?ticket=a%2Bb%26c%25");
}

TEST(GatewayAddress, ScrubbingMasksEveryFormOfTheTicket) {
  // The ticket is given in its plain form but stands in the address in its encoded one, so both
  // forms have to be looked for. The parameter after it stays readable.
  EXPECT_EQ(scrubTicket("could not open wss://g/v1/connect?ticket=a%2Bb&resume=1: refused", "a+b"),
            "could not open wss://g/v1/connect?ticket=***&resume=1: refused");
  EXPECT_EQ(scrubTicket("bad a+b and a%2Bb", "a+b"), "bad *** and ***");
  // Whatever follows "ticket=" is masked even when it is not the ticket passed in, and the closing
  // quote is kept.
  EXPECT_EQ(scrubTicket("'ticket=xyz' failed", "other"), "'ticket=***' failed");
  EXPECT_EQ(scrubTicket("Connection refused", "a+b"), std::nullopt) << "passed on unchanged";
}

TEST(GatewayAddress, KeysNameHostAndPort) {
  // The host is put in lower case and the path dropped, so different addresses of one gateway
  // share a key. A missing port is filled in from the scheme: 443 for https, 80 for ws.
  EXPECT_EQ(gatewayKey("https://GW.example/x"), "gw.example:443");
  EXPECT_EQ(gatewayKey("http://gw:8080"), "gw:8080");
  EXPECT_EQ(gatewayKey("ws://127.0.0.1/v1/connect"), "127.0.0.1:80");
  EXPECT_EQ(gatewayKey("ftp://gw"), std::nullopt);
  EXPECT_EQ(gatewayKey("not an address"), std::nullopt);
}

TEST(GatewayAddress, SocketBasesKeepHostExplicitPortAndPath) {
  // Unlike the key, the base keeps the path and the host's capitals and adds no port. The query is
  // dropped, and https turns into wss, http into ws.
  EXPECT_EQ(gatewaySocketBase("https://GW.example/x?y=1"), "wss://GW.example/x");
  EXPECT_EQ(gatewaySocketBase("http://gw:8080/v1/connect"), "ws://gw:8080/v1/connect");
  EXPECT_EQ(gatewaySocketBase("wss://[::1]:9443"), "wss://[::1]:9443");
  EXPECT_EQ(gatewaySocketBase("ftp://gw"), std::nullopt);
  EXPECT_EQ(gatewaySocketBase("https:///nohost"), std::nullopt);
}

// The socket opened ahead and the dial with the ticket reach the same path of a gateway behind a path prefix.
TEST(GatewayAddress, BothDialsKeepThePathPrefix) {
  struct Case {
    const char* gatewayUrl;
    const char* ticketDial;
    const char* aheadDial;
  };
  // The two expected addresses are the same except in the last row: connectUrl leaves the scheme
  // as it finds it, while the dial made ahead goes through gatewaySocketBase, which turns https
  // into wss.
  const Case cases[] = {
      {"wss://gw.example", "wss://gw.example/v1/connect", "wss://gw.example/v1/connect"},
      {"wss://gw.example/", "wss://gw.example/v1/connect", "wss://gw.example/v1/connect"},
      {"wss://gw.example/v1/connect", "wss://gw.example/v1/connect", "wss://gw.example/v1/connect"},
      {"wss://gw.example/edge/7", "wss://gw.example/edge/7/v1/connect", "wss://gw.example/edge/7/v1/connect"},
      {"wss://gw.example:8443/edge/7/", "wss://gw.example:8443/edge/7/v1/connect",
       "wss://gw.example:8443/edge/7/v1/connect"},
      {"ws://10.0.0.5:9000/edge/v1/connect", "ws://10.0.0.5:9000/edge/v1/connect",
       "ws://10.0.0.5:9000/edge/v1/connect"},
      {"https://gw.example/edge", "https://gw.example/edge/v1/connect", "wss://gw.example/edge/v1/connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gatewayUrl);
    EXPECT_EQ(GatewayConnection::connectUrl(c.gatewayUrl, std::nullopt), c.ticketDial);
    auto base = gatewaySocketBase(c.gatewayUrl);
    // The base is read right after this, so an address that was refused must stop the test here.
    ASSERT_TRUE(base);
    EXPECT_EQ(GatewayConnection::connectUrl(*base, std::nullopt), c.aheadDial);
  }
}

TEST(GatewayEnd, SentencesAndFacts) {
  struct Case {
    GatewayEnd end;
    const char* message;
    bool isFinal;
  };
  // An end can be known by its number, by its named code or by a reason that holds such a code,
  // and each way leads to the same sentence. Text sent along replaces the sentence for a phone in
  // use or in maintenance, trimmed and with its first letter raised, but is ignored when the
  // session was replaced. 4401 is final only with the logout reason; "ticket expired" is not.
  const Case cases[] = {
      {{4409, "", false, {}, {}}, "This phone was opened on another device", true},
      {{std::nullopt, "", false, "session_replaced", "x"}, "This phone was opened on another device", true},
      {{4429, "", false, {}, {}}, "Someone else is watching this phone right now", true},
      {{std::nullopt, "", false, "device_in_use", " émile is here "}, "Émile is here", true},
      {{1001, "", false, "device_maintenance", " Back soon "}, "Back soon", true},
      {{1000, "device_maintenance", false, {}, {}}, "This phone is in maintenance", true},
      {{4401, "Control Plane logout", false, {}, {}}, "This stream ended because you were signed out", true},
      {{4401, "ticket expired", false, {}, {}}, "The stream closed", false},
      {{1008, "", false, {}, {}}, "The connection was sending too much. Try again", false},
      {{std::nullopt, "", true, {}, {}}, "The stream closed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end.toString());
    EXPECT_EQ(c.end.message(), c.message);
    EXPECT_EQ(c.end.isFinal(), c.isFinal);
  }
  EXPECT_EQ((GatewayEnd{4429, "busy", true, "device_in_use", {}}).toString(),
            R"(GatewayEnd(4429 "busy" device_in_use silent))");
  // what() returns a plain pointer, so the expected side is made a string to compare the contents
  // and not two addresses.
  EXPECT_EQ(GatewayEnded(GatewayEnd{}).what(), std::string(R"(GatewayEnded(GatewayEnd(none "" )))"));
}

TEST(GatewayRecords, RoundTripGrades) {
  // Each limit belongs to the worse grade: exactly 50 ms is already good. The values in
  // microseconds show that nothing is rounded first, since 49900us would otherwise count as 50 ms.
  EXPECT_EQ(streamQualityFromRtt(49900us), StreamQuality::excellent);
  EXPECT_EQ(streamQualityFromRtt(50ms), StreamQuality::good);
  EXPECT_EQ(streamQualityFromRtt(99999us), StreamQuality::good);
  EXPECT_EQ(streamQualityFromRtt(100ms), StreamQuality::fair);
  EXPECT_EQ(streamQualityFromRtt(199ms), StreamQuality::fair);
  EXPECT_EQ(streamQualityFromRtt(200ms), StreamQuality::poor);
}

TEST(GatewayRecords, MediaForAnswer) {
  // Video needs both an accepted video line and H264. Port 0 means that the other side refused the
  // line, so the second answer falls back to PNG frames although it lists H264.
  EXPECT_EQ(GatewayConnection::mediaForAnswer("v=0\r\nm=video 9 UDP\r\na=rtpmap:96 H264/90000\r\n"),
            StreamMedia::videoTrack);
  EXPECT_EQ(GatewayConnection::mediaForAnswer("m=video 0 UDP\r\na=rtpmap:96 H264/90000\r\n"), StreamMedia::pngFrames);
  EXPECT_EQ(GatewayConnection::mediaForAnswer("m=video 9 UDP\r\na=rtpmap:96 VP8/90000\r\n"), StreamMedia::pngFrames);
  EXPECT_EQ(GatewayConnection::mediaForAnswer("m=audio 9 UDP\r\na=rtpmap:111 opus/48000\r\n"), StreamMedia::pngFrames);
}

TEST(GatewayRecords, PayloadsReadByTheirRules) {
  // A password field counts as secure by its kind alone, but an explicit "secure" overrules that.
  EXPECT_TRUE(ImeState::fromJson(json{{"kind", "textPassword"}}).secure);
  EXPECT_FALSE(ImeState::fromJson(json{{"kind", "textPassword"}, {"secure", false}}).secure);
  // The kind is required: a body without it is refused with an exception and not filled with a
  // default.
  EXPECT_THROW(ImeState::fromJson(json{{"input_type", "x"}}), PayloadKindError);
  // A fraction is cut off, so 640.9 becomes 640, and the missing height stays empty instead of
  // becoming zero.
  auto camera = CameraRequest::open(json{{"facing", "front"}, {"width", 640.9}, {"fps", 30}});
  EXPECT_EQ(camera, (CameraRequest{true, CameraFacing::front, 640, std::nullopt, 30}));
  EXPECT_EQ(phoneCallStateFrom("offhook"), PhoneCallState::active);
  // A state that is not recognised counts as idle.
  EXPECT_EQ(phoneCallStateFrom("dialing"), PhoneCallState::idle);
  EXPECT_TRUE(SessionResume::fromJson(json{{"resumed", true}}).resumed);
  // Only a real boolean counts; the text "true" does not.
  EXPECT_FALSE(SessionResume::fromJson(json{{"resumed", "true"}}).resumed);
  // Capitals do not matter, but the spelling does: a leading blank or a hyphen in place of the
  // space gives no choice.
  EXPECT_EQ(parseStreamQualityChoice("DATA SAVER"), StreamQualityChoice::dataSaver);
  EXPECT_EQ(parseStreamQualityChoice(" high"), std::nullopt);
  EXPECT_EQ(parseStreamQualityChoice("data-saver"), std::nullopt);
}

}  // namespace
}  // namespace zelvo::api
