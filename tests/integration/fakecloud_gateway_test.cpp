/*
 * Runs the gateway on a real local HTTP server and connects a test viewer to it, first over
 * WebSocket for signalling and then, where a test needs it, over WebRTC for picture, sound and
 * data channels. Tests about tickets, closings and control messages stop at the WebSocket
 * connection, while those about media first negotiate a full stream. The gateway's script decides
 * how it behaves, so tests set it before they connect and then compare what the viewer received
 * with what the gateway's last peer recorded. Server and viewer share the main loop, so every wait
 * runs that loop with a time limit.
 */
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>

#include "core/api/webrtc/frame_reassembler.h"
#include "fakecloud_gateway_viewer.h"
#include "gateway/gateway_server.h"
#include "phone/frame_stamp.h"
#include "support/main_loop.h"

namespace zelvo::fakecloud {
namespace {

using namespace std::chrono_literals;
using test::TestViewer;
using zelvo::test::drainLoop;
using zelvo::test::runLoopUntil;

// A ticket with characters that must travel percent-encoded in the address.
constexpr const char* kTicket = "tk/7 é+=&";
// The same ticket as it travels: the slash is %2F, the space %20, and é takes two UTF-8 bytes,
// %C3%A9. An unescaped '&' would end the parameter early.
constexpr const char* kEncodedTicket = "tk%2F7%20%C3%A9%2B%3D%26";
constexpr const char* kDevice = "device-7";

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    server_.reset(soup_server_new(nullptr, nullptr));
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so tests running at the same time do not collide;
    // the port is read back from the server's address below.
    ASSERT_TRUE(soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the URIs in it.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // Stands in for the control plane: the one known ticket maps to the device, and nullopt means
    // that it is refused.
    gateway_ = std::make_unique<GatewayServer>(server_.get(), [](std::string_view ticket) {
      return ticket == kTicket ? std::optional<std::string>(kDevice) : std::nullopt;
    });
  }

  // Goes against the order of construction: the gateway was given a plain pointer to the server,
  // so it has to go first. Draining the loop lets late callbacks run before the next test.
  void TearDown() override {
    viewer_.reset();
    gateway_.reset();
    soup_server_disconnect(server_.get());
    drainLoop();
  }

  // The query is inserted as it is, so the caller must have encoded it.
  std::string url(const std::string& query = "") const {
    return "ws://127.0.0.1:" + std::to_string(port_) + "/v1/connect" + (query.empty() ? "" : "?" + query);
  }

  TestViewer& connect(const std::string& query) {
    // Replaces and destroys the previous viewer, so a reference from an earlier connect is no
    // longer valid after this.
    viewer_ = std::make_unique<TestViewer>();
    viewer_->connect(url(query));
    // A failed connection also ends the wait, so callers that depend on an open socket check that
    // themselves.
    EXPECT_TRUE(runLoopUntil([&] { return viewer_->isOpen() || viewer_->failedToConnect(); }, 5s));
    return *viewer_;
  }

  // Connects with the ticket in the address and negotiates until the picture decodes.
  TestViewer& stream() {
    TestViewer& viewer = connect(std::string("ticket=") + kEncodedTicket);
    viewer.offer();
    // Also waits for the input channel, so that a test can send input as soon as this returns.
    EXPECT_TRUE(runLoopUntil([&] { return viewer.framesDecoded() >= 30 && viewer.isInputOpen(); }, 20s));
    return viewer;
  }

  GPtr<SoupServer> server_;
  guint port_ = 0;
  std::unique_ptr<GatewayServer> gateway_;
  std::unique_ptr<TestViewer> viewer_;
};

TEST_F(GatewayTest, StreamsStampedVideoAndSoundOnLoopback) {
  // Taken before the stream exists, so no stamp can be older than this; it gives the upper bound
  // for the median age at the end.
  const std::chrono::microseconds started{g_get_monotonic_time()};
  TestViewer& viewer = stream();

  const nlohmann::json* answer = viewer.firstOfType("answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->at("payload").at("capabilities"), nlohmann::json(gateway_->script().capabilities));
  // The answer keeps the offer's payload types.
  const std::string sdp = answer->at("payload").at("sdp");
  EXPECT_NE(sdp.find("a=rtpmap:102 H264/90000"), std::string::npos);
  EXPECT_NE(sdp.find("a=rtpmap:111 OPUS/48000"), std::string::npos);
  EXPECT_NE(sdp.find("a=sendonly"), std::string::npos);
  ASSERT_NE(viewer.firstOfType("viewers"), nullptr);
  EXPECT_EQ(viewer.firstOfType("viewers")->at("payload"), (nlohmann::json{{"count", 1}}));

  const auto candidates = viewer.remoteCandidates();
  EXPECT_FALSE(candidates.empty());
  for (const auto& candidate : candidates) {
    EXPECT_NE(candidate.find(" 127.0.0.1 "), std::string::npos) << candidate;
  }

  EXPECT_TRUE(runLoopUntil([&] { return viewer.audioBuffers() > 0; }, 10s));
  std::vector<std::chrono::microseconds> ages = viewer.stampAges();
  // Nine in ten decoded pictures must have a readable stamp: 30 pictures need at least 27.
  ASSERT_GE(ages.size(), viewer.framesDecoded() * 9U / 10U) << "stamps should survive coding";
  std::sort(ages.begin(), ages.end());
  // With an even count this is the upper of the two middle values, such as index 14 of 28.
  const auto median = ages[ages.size() / 2];
  RecordProperty("median_stamp_age_us", static_cast<int>(median.count()));
  // Plausibility only: a stamp written during this run, neither from the future nor older than the stream. How
  // fast it arrives depends on the machine's load and is measured in bench/.
  EXPECT_GT(median, 0us);
  EXPECT_LT(median, std::chrono::microseconds{g_get_monotonic_time()} - started);
}

TEST_F(GatewayTest, RecordsInputExactlyAndSendsPicturesInChunks) {
  // With 16384 bytes a chunk, the 40000-byte picture below needs three: 16384, 16384 and 7232.
  gateway_->script().phone.frameChunkSize = 16 * 1024;
  TestViewer& viewer = stream();
  GatewayPeer* peer = gateway_->lastPeer();
  ASSERT_NE(peer, nullptr);
  ASSERT_NE(peer->phone(), nullptr);

  // Fractions, an accented letter and a symbol are included because the messages are compared as
  // text: parsing and printing them again on the way could change them.
  const std::vector<std::string> inputs = {
      R"({"type":"touch_down","x":0.25,"y":0.5,"t":12.125,"pointer_id":0})",
      R"({"type":"text","text":"héllo ✓","paste":true})",
  };
  for (const auto& input : inputs) {
    viewer.sendInput(input);
  }
  ASSERT_TRUE(runLoopUntil([&] { return peer->phone()->inputMessages().size() >= inputs.size(); }, 5s));
  EXPECT_EQ(peer->phone()->inputMessages(), inputs);

  std::vector<std::uint8_t> picture(40000);
  // The value wraps after 255, so the picture repeats the bytes 0 to 255.
  std::iota(picture.begin(), picture.end(), std::uint8_t{0});
  peer->phone()->openFrames();
  peer->phone()->sendPicture(picture);
  ASSERT_TRUE(runLoopUntil([&] { return viewer.frameChunks().size() >= 3; }, 20s));

  const auto& chunks = viewer.frameChunks();
  ASSERT_EQ(chunks.size(), 3U);
  std::vector<std::uint8_t> joined;
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    SCOPED_TRACE(index);
    const auto& chunk = chunks[index];
    ASSERT_GE(chunk.size(), 12U);
    // The header has four bytes of id, two of index, two of count and four of total size. The last
    // is 0x9C40, which is 156 * 256 + 64 = 40000.
    const std::vector<std::uint8_t> header(chunk.begin(), chunk.begin() + 12);
    // id 1, chunk index, 3 chunks, 40000 bytes in all (big-endian)
    const std::vector<std::uint8_t> expected = {0, 0, 0, 1, 0,    static_cast<std::uint8_t>(index),
                                                0, 3, 0, 0, 0x9C, 0x40};
    EXPECT_EQ(header, expected);
    joined.insert(joined.end(), chunk.begin() + 12, chunk.end());
  }
  EXPECT_EQ(chunks[0].size(), 12U + 16 * 1024);
  EXPECT_EQ(joined, picture);

  // The client's reassembler joins the phone's chunks, whatever order they come in.
  api::FrameReassembler reassembler;
  GPtr<GBytes> frame;
  // Feeds the chunks last to first. The check at the top of each round looks at the result of the
  // round before, so only the final add may return a frame.
  for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) {
    EXPECT_EQ(frame, nullptr) << "a frame before its last chunk";
    // Released at the end of each round, so the reassembler has to keep whatever it needs of the
    // chunk.
    GPtr<GBytes> message(g_bytes_new(chunk->data(), chunk->size()));
    frame = reassembler.add(message.get());
  }
  ASSERT_NE(frame, nullptr);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(frame.get(), &size));
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), picture);
}

TEST_F(GatewayTest, AnswersReOffersThatAddTheHostMicrophoneAndCamera) {
  TestViewer& viewer = stream();
  GatewayPeer* peer = gateway_->lastPeer();
  ASSERT_NE(peer->phone(), nullptr);

  struct Step {
    const char* kind;
    const char* rtpmap;
  };
  const Step steps[] = {{"audio", "a=rtpmap:109 OPUS/48000"}, {"video", "a=rtpmap:110 H264/90000"}};
  // Starts at 1 for the answer that stream() already received. The audio step makes it 2 and the
  // video step 3, which matches the count checked on the phone below.
  int answers = 1;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.kind);
    viewer.addHostTrack(step.kind);
    ++answers;
    ASSERT_TRUE(runLoopUntil([&] { return viewer.answersReceived() == answers; }, 10s));
    // The viewer keeps every message, so the search runs from the back to find the newest answer.
    const auto last = std::find_if(viewer.messages().rbegin(), viewer.messages().rend(),
                                   [](const nlohmann::json& m) { return m.value("type", "") == "answer"; });
    const std::string sdp = last->at("payload").value("sdp", "");
    // The new section is answered receive-only, with the payload type of the re-offer.
    const auto section = sdp.rfind("m=");
    // The added track is the last media section. Searching from there keeps a matching line in an
    // earlier section from passing the test.
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(sdp.find(step.rtpmap, section), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("a=recvonly", section), std::string::npos) << sdp;
  }
  EXPECT_EQ(peer->phone()->hostSections(), (std::vector<std::string>{"audio", "video"}));
  EXPECT_EQ(peer->phone()->answersSent(), 3);
  // The phone's own picture keeps coming through both renegotiations.
  const int before = viewer.framesDecoded();
  EXPECT_TRUE(runLoopUntil([&] { return viewer.framesDecoded() > before + 10; }, 5s));
}

struct TicketCase {
  const char* name;
  bool inAddress;
  bool refuseAuthMessage;
  std::string ticket;
  bool accepted;
};

TEST_F(GatewayTest, TakesTheTicketInTheAddressOrAsFirstMessage) {
  // The last row brings the right ticket but has the gateway refuse it, which separates that
  // refusal from an unknown ticket.
  const TicketCase cases[] = {
      {"address", true, false, kTicket, true},
      {"message", false, false, kTicket, true},
      {"wrong ticket in address", true, false, "other", false},
      {"wrong ticket as message", false, false, "other", false},
      {"message refused by the gateway", false, true, kTicket, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gateway_->script().refuseAuthMessage = c.refuseAuthMessage;
    GError* error = nullptr;
    // Passing FALSE escapes the bytes of é as well. The result must be freed, which is fine after
    // connect because the address was built as a copy.
    gchar* encoded = g_uri_escape_string(c.ticket.c_str(), nullptr, FALSE);
    TestViewer& viewer = connect(c.inAddress ? std::string("ticket=") + encoded : "");
    g_free(encoded);
    g_clear_error(&error);
    // Even a wrong ticket gets an open socket first. The refusal comes as close code 4401 and not
    // as a failed upgrade.
    ASSERT_TRUE(viewer.isOpen());
    if (!c.inAddress) {
      viewer.send("auth", {{"ticket", c.ticket}, {"resume", false}});
    }
    // Sent without waiting for the ticket to be judged. An accepted viewer gets the number back in
    // a pong, a refused one only sees the close.
    viewer.send("ping", {{"t", 1234567}});
    if (!c.accepted) {
      ASSERT_TRUE(runLoopUntil([&] { return viewer.isClosed(); }, 5s));
      EXPECT_EQ(viewer.closeCode(), 4401);
      EXPECT_FALSE(gateway_->lastPeer()->isAccepted());
      continue;
    }
    ASSERT_TRUE(runLoopUntil([&] { return viewer.firstOfType("pong") != nullptr; }, 5s));
    EXPECT_EQ(viewer.firstOfType("pong")->at("payload"), (nlohmann::json{{"t", 1234567}}));
    // Only a ticket sent as a message is confirmed; one in the address is accepted without a word.
    EXPECT_EQ(viewer.firstOfType("auth_ok") != nullptr, !c.inAddress);
    EXPECT_EQ(gateway_->lastPeer()->deviceId(), kDevice);
    EXPECT_EQ(gateway_->lastPeer()->ticketWay(), c.inAddress ? TicketWay::address : TicketWay::message);
  }
}

struct CloseCase {
  const char* name;
  GatewayClose close;
};

TEST_F(GatewayTest, ScriptedCloseCodesReachTheViewer) {
  // Codes from 4000 to 4999 are left to applications by the WebSocket protocol, while 1001 is its
  // own code for an endpoint going away.
  const CloseCase cases[] = {
      {"ticket refused at the offer", {4401, "control plane", CloseMoment::offer}},
      {"replaced", {4409, "session replaced", CloseMoment::offer}},
      {"in use", {4429, "someone is watching", CloseMoment::accepted}},
      {"going away", {1001, "", CloseMoment::accepted}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gateway_->script().close = c.close;
    TestViewer& viewer = connect(std::string("ticket=") + kEncodedTicket);
    // A bare version line is enough, because the close comes before a phone is created for the
    // offer, as the null check below confirms.
    viewer.send("offer", {{"sdp", "v=0\r\n"}});
    ASSERT_TRUE(runLoopUntil([&] { return viewer.isClosed(); }, 5s));
    EXPECT_EQ(viewer.closeCode(), c.close.code);
    EXPECT_EQ(gateway_->lastPeer()->phone(), nullptr);
  }
}

TEST_F(GatewayTest, PlaysBusySilenceAndDrops) {
  gateway_->script().busyCode = "phone_busy";
  TestViewer& busy = connect(std::string("ticket=") + kEncodedTicket);
  busy.send("offer", {{"sdp", "v=0\r\n"}});
  ASSERT_TRUE(runLoopUntil([&] { return busy.firstOfType("error") != nullptr; }, 5s));
  EXPECT_EQ(busy.firstOfType("error")->at("payload"),
            (nlohmann::json{{"code", "phone_busy"}, {"message", "The phone is busy"}, {"retrying", true}}));

  // Back to the defaults, so that the busy code of the first part does not carry over into the
  // next one.
  gateway_->script() = GatewayScript{};
  gateway_->script().silent = true;
  TestViewer& silent = connect("");
  silent.send("auth", {{"ticket", kTicket}, {"resume", false}});
  silent.send("ping", {{"t", 5}});
  // A silent gateway gives the viewer nothing to wait for, so the wait looks at what the gateway
  // received. Draining the loop afterwards gives a stray answer the chance to show up before the
  // check for none.
  ASSERT_TRUE(runLoopUntil([&] { return gateway_->lastPeer()->received().size() == 2; }, 5s));
  drainLoop();
  EXPECT_TRUE(silent.messages().empty());
  // Silence only holds back the replies; the ticket is still judged and accepted.
  EXPECT_TRUE(gateway_->lastPeer()->isAccepted());

  gateway_->script() = GatewayScript{};
  gateway_->script().dropAfter = 50ms;
  TestViewer& dropped = connect(std::string("ticket=") + kEncodedTicket);
  ASSERT_TRUE(runLoopUntil([&] { return dropped.isClosed(); }, 5s));
  // No closing handshake: libsoup reports no close code, the gateway an abnormal end.
  EXPECT_EQ(dropped.closeCode(), 0);
  // 1006 is never sent over the wire; it stands for a connection that ended without a close frame.
  EXPECT_EQ(gateway_->lastPeer()->closeCode(), 1006);
}

TEST_F(GatewayTest, AnswersControlMessagesAndUnknownTypes) {
  // With only this capability announced, "foreground" is answered like a made-up type, while the
  // clipboard and keyboard messages still get their own replies.
  gateway_->script().capabilities = {"auth_message"};
  gateway_->script().clipboardText = "copied";
  TestViewer& viewer = connect(std::string("ticket=") + kEncodedTicket);
  viewer.send("clipboard_get");
  viewer.send("foreground");
  viewer.send("keyboard_sync", {{"enabled", true}});
  viewer.send("made_up");
  ASSERT_TRUE(runLoopUntil([&] { return viewer.messages().size() >= 4; }, 5s));
  const std::vector<nlohmann::json> expected = {
      {{"type", "clipboard"}, {"payload", {{"text", "copied"}}}},
      {{"type", "unknown_type"}, {"payload", {{"type", "foreground"}}}},
      {{"type", "keyboard_sync_ok"}, {"payload", {{"enabled", true}}}},
      {{"type", "unknown_type"}, {"payload", {{"type", "made_up"}}}},
  };
  // Compares the whole list, so the replies must come in the order of the requests with nothing in
  // between. The ticket was in the address, so there is no auth_ok among them.
  EXPECT_EQ(viewer.messages(), expected);

  // Sent without a request from the viewer, so it must arrive as the fifth message, after the four
  // replies.
  gateway_->broadcast("rotation", {{"rotation", 1}});
  ASSERT_TRUE(runLoopUntil([&] { return viewer.messages().size() >= 5; }, 5s));
  EXPECT_EQ(viewer.messages().back(), (nlohmann::json{{"type", "rotation"}, {"payload", {{"rotation", 1}}}}));
}

}  // namespace
}  // namespace zelvo::fakecloud
