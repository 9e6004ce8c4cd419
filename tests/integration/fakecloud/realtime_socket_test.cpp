/*
 * Drives the realtime side of FakeCloud with real client sockets on the test's own loop. Tests
 * open a TestSocket on cloud.realtimeUrl() and hand over the token in the address or as the first
 * message. They then compare what reaches the client: pushed events, a close code with its reason,
 * or an HTTP status instead of an upgrade. The double's switches, such as setRefuseStatus, belong
 * to the fixture's cloud and stay set until changed, so their order within a test matters.
 */
#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "integration/fakecloud/test_client.h"
#include "support/main_loop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelvo::fakecloud {
namespace {

using nlohmann::json;
using test::TestSocket;

class RealtimeSocket : public ::testing::Test {
 protected:
  FakeCloud cloud;
  // Initialised from `cloud`, which must therefore be declared before it.
  std::string token = cloud.accounts().signIn(std::string(kDemoAccountId)).accessToken;

  // Opens a socket and authenticates it the way `how` says.
  TestSocket authenticated(RealtimeAuth how) {
    // This form brings the client no reply, so success is read from the server's count. It has to
    // be exactly 1, so no other authenticated socket may still be open.
    if (how == RealtimeAuth::tokenInAddress) {
      TestSocket socket = TestSocket::open(cloud.realtimeUrl() + "?token=" + token);
      EXPECT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
      return socket;
    }
    TestSocket socket = TestSocket::open(cloud.realtimeUrl());
    socket.send(json({{"type", "auth"}, {"token", token}}).dump());
    // Here the service does answer, so the helper returns with one message, auth.ok, already in
    // the list.
    EXPECT_TRUE(socket.waitForMessages(1));
    return socket;
  }
};

TEST_F(RealtimeSocket, BothAuthenticationFormsDeliverPushedEventsInOrder) {
  for (const RealtimeAuth how : {RealtimeAuth::tokenInAddress, RealtimeAuth::firstMessage}) {
    SCOPED_TRACE(how == RealtimeAuth::tokenInAddress ? "token in address" : "first message");
    TestSocket socket = authenticated(how);
    ASSERT_TRUE(socket.isOpen());
    // 0 for the address form and 1 after auth.ok, so the pushed events start at this index in
    // either pass.
    const size_t before = socket.messages().size();
    if (how == RealtimeAuth::firstMessage) {
      EXPECT_EQ(json::parse(socket.messages().front())["type"], "auth.ok");
    }

    // push returns the seq the event went out with: assigned for the first and third, and the
    // given 99 for the second.
    const int64_t a = cloud.realtime().push({{"type", "device.state"}, {"device_id", "ph_work"}, {"state", "offline"}});
    const int64_t b = cloud.realtime().push({{"type", "notification"}, {"notification_id", "n1"}, {"seq", 99}});
    const int64_t c = cloud.realtime().push({{"type", "device.progress"}, {"device_id", "ph_new"}, {"pct", 50}});
    ASSERT_TRUE(socket.waitForMessages(before + 3));

    const json first = json::parse(socket.messages()[before]);
    const json second = json::parse(socket.messages()[before + 1]);
    const json third = json::parse(socket.messages()[before + 2]);
    EXPECT_EQ(first["type"], "device.state");
    EXPECT_EQ(first["seq"], a);
    EXPECT_TRUE(first["at"].is_string());
    EXPECT_EQ(second["seq"], 99) << "a seq given by the test is kept";
    EXPECT_EQ(b, 99);
    EXPECT_EQ(third["type"], "device.progress");
    EXPECT_GT(c, a);
    EXPECT_EQ(cloud.realtime().authentications().back(), how);
  }
}

TEST_F(RealtimeSocket, TheAddressTokenIsPercentDecoded) {
  // The client sends the token as it is; a proxy may have encoded it on the way.
  std::string encoded;
  // Only the dots are encoded, so "a.b" becomes "a%2Eb"; the token is accepted only if the service
  // decodes it before looking it up.
  for (const char ch : token) encoded += ch == '.' ? std::string("%2E") : std::string(1, ch);
  TestSocket socket = TestSocket::open(cloud.realtimeUrl() + "?token=" + encoded);
  EXPECT_TRUE(test::runLoopUntil([&] { return cloud.realtime().authenticatedCount() == 1; }));
}

TEST_F(RealtimeSocket, RefusedAuthenticationClosesWithTheServiceCodes) {
  const std::string expiredToken = cloud.accounts().signIn(std::string(kDemoAccountId)).accessToken;
  // Expires the fixture's token along with the one just made, so a fresh one is signed in
  // afterwards.
  cloud.accounts().expireAccessTokens();
  token = cloud.accounts().signIn(std::string(kDemoAccountId)).accessToken;

  // `address` is appended to the realtime address, so an empty one connects without a token;
  // `firstMessage` is sent only where it is set.
  struct Case {
    const char* name;
    std::string address;
    std::optional<std::string> firstMessage;
    gushort code;
    const char* reasonPart;
  };
  // An expired token closes with 1001 in either form, while an unknown token or a first message of
  // another type gives 4401.
  const Case cases[] = {
      {"unknown token", "?token=nope", std::nullopt, 4401, "authentication"},
      {"expired token", "?token=" + expiredToken, std::nullopt, 1001, "token expired"},
      {"expired first message", "", json({{"type", "auth"}, {"token", expiredToken}}).dump(), 1001, "token expired"},
      {"first message not auth", "", R"({"type":"hello"})", 4401, "authentication"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSocket socket = TestSocket::open(cloud.realtimeUrl() + c.address);
    if (c.firstMessage) socket.send(*c.firstMessage);
    ASSERT_TRUE(socket.waitForClose());
    EXPECT_EQ(socket.closeCode(), c.code);
    EXPECT_NE(socket.closeReason().find(c.reasonPart), std::string::npos) << socket.closeReason();
  }
}

TEST_F(RealtimeSocket, EitherFormCanBeSwitchedOff) {
  // The token is good, so the refusal comes from the switch alone, and its reason tells the client
  // which form is still open.
  cloud.realtime().setTokenInAddressAccepted(false);
  TestSocket inAddress = TestSocket::open(cloud.realtimeUrl() + "?token=" + token);
  ASSERT_TRUE(inAddress.waitForClose());
  EXPECT_EQ(inAddress.closeCode(), 4401);
  EXPECT_EQ(inAddress.closeReason(), "first message required");

  // With both forms off the service closes without waiting for a message; this socket sends none.
  cloud.realtime().setFirstMessageAccepted(false);
  TestSocket bare = TestSocket::open(cloud.realtimeUrl());
  ASSERT_TRUE(bare.waitForClose());
  EXPECT_EQ(bare.closeCode(), 4401);
  EXPECT_TRUE(bare.messages().empty());
}

TEST_F(RealtimeSocket, AChosenCloseCodeAndReasonReachTheClient) {
  struct Case {
    gushort code;
    const char* reason;
  };
  for (const Case c :
       {Case{1001, "token expired"}, Case{4401, "Session revoked"}, Case{4000, "custom"}, Case{1013, "try later"}}) {
    SCOPED_TRACE(c.reason);
    TestSocket socket = authenticated(RealtimeAuth::tokenInAddress);
    cloud.realtime().closeAll(c.code, c.reason);
    ASSERT_TRUE(socket.waitForClose());
    EXPECT_EQ(socket.closeCode(), c.code);
    EXPECT_EQ(socket.closeReason(), c.reason);
    // The server must have let go of the socket before the next pass, because authenticated()
    // waits for a count of exactly 1.
    ASSERT_TRUE(test::runLoopUntil([&] { return cloud.realtime().openCount() == 0; }));
  }

  TestSocket mine = authenticated(RealtimeAuth::firstMessage);
  // Closes by account and not everywhere, so the service must know whose socket this is from its
  // first message.
  cloud.realtime().closeAccount(kDemoAccountId, 4401, "revoked");
  ASSERT_TRUE(mine.waitForClose());
  EXPECT_EQ(mine.closeReason(), "revoked");
}

TEST_F(RealtimeSocket, AScriptedStatusRefusesTheUpgrade) {
  cloud.realtime().setRefuseStatus(429);
  TestSocket socket = TestSocket::open(cloud.realtimeUrl() + "?token=" + token);
  // The refusal comes before there is a socket, so the client sees an HTTP status and no close
  // code.
  EXPECT_FALSE(socket.isOpen());
  EXPECT_EQ(socket.refusedStatus(), 429u);

  // An empty value lifts the refusal, and the same address then opens.
  cloud.realtime().setRefuseStatus(std::nullopt);
  TestSocket accepted = TestSocket::open(cloud.realtimeUrl() + "?token=" + token);
  EXPECT_TRUE(accepted.isOpen());
}

TEST_F(RealtimeSocket, TheDefaultPowerRoutesReportStateChanges) {
  // Connected before the request, so the event cannot be missed. The address form brings no
  // auth.ok, so the first message is the event itself.
  TestSocket socket = authenticated(RealtimeAuth::tokenInAddress);
  test::TestHttpClient client;
  const auto result = client.send("POST", cloud.origin() + "/v1/devices/ph_test/start",
                                  {{"authorization", "Bearer " + token}});
  EXPECT_EQ(result.status, 200u);
  ASSERT_TRUE(socket.waitForMessages(1));
  const json event = json::parse(socket.messages().front());
  EXPECT_EQ(event["type"], "device.state");
  EXPECT_EQ(event["device_id"], "ph_test");
  EXPECT_EQ(event["state"], "online");
}

}  // namespace
}  // namespace zelvo::fakecloud
