// A socket opened to the gateway before the ticket exists, against the service double's gateway.

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/gateway_address.h"
#include "core/util/debug_log.h"
#include "gateway/gateway_server.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using fakecloud::GatewayServer;
using fakecloud::TicketWay;
using test::runLoopUntil;

constexpr const char* kAheadTicket = "tk-ahead+1";

// Three links share one virtual clock but not one memory: what `link` learns about a gateway
// reaches `other` through `streaming`, while `stranger` has `elsewhere`. The tests rely on this to
// tell what is remembered per client from what is remembered per link.
class Preconnecting : public ::testing::Test {
 protected:
  void SetUp() override {
    server.reset(soup_server_new(nullptr, nullptr));
    ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server.get());
    base = "ws://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    gateway = std::make_unique<GatewayServer>(server.get(), [](std::string_view ticket) {
      return ticket == kAheadTicket ? std::optional<std::string>("device-7") : std::nullopt;
    });
    // Called with a gateway's key when that gateway is found not to take a ticket as a message.
    // Collecting the keys lets a test count how often that is reported.
    streaming.gateways.onPreconnectRefused = [this](const std::string& key) { reported.push_back(key); };
  }

  void TearDown() override {
    // All three links are disposed while the loop and the gateway still exist. The clock then
    // passes the delay of retired sockets before anything is destroyed.
    for (auto* each : {link.get(), other.get(), stranger.get()}) test::runTask(each->dispose());
    time.clock.advance(11s);
    link.reset();
    other.reset();
    stranger.reset();
    gateway.reset();
    soup_server_disconnect(server.get());
    test::drainLoop();
  }

  // Compares whole lines, so a line that merely contains the text does not count.
  bool logged(std::string_view text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
  std::vector<std::string> typesSeen(const fakecloud::GatewayPeer& peer) const {
    std::vector<std::string> types;
    for (const auto& message : peer.received()) types.push_back(message["type"]);
    return types;
  }

  test::VirtualTime time;
  GPtr<SoupServer> server;
  std::string base;
  std::unique_ptr<GatewayServer> gateway;
  // `link` and `other` are links of one client; `stranger` is another client's.
  StreamingMemory streaming{test::memoryLocalStore(), time.clock};
  StreamingMemory elsewhere{test::memoryLocalStore(), time.clock};
  std::unique_ptr<GatewayConnection> link = GatewayConnection::pending(streaming);
  std::unique_ptr<GatewayConnection> other = GatewayConnection::pending(streaming);
  std::unique_ptr<GatewayConnection> stranger = GatewayConnection::pending(elsewhere);
  std::vector<GatewayEnd> ends;
  ScopedConnection endWatch = link->ended.listen([this](const GatewayEnd& end) { ends.push_back(end); });
  std::vector<std::string> reported;
  std::vector<std::string> log;
  ScopedConnection logWatch = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(Preconnecting, TheTicketGoesAsTheFirstMessageOnTheSocketOpenedAhead) {
  ASSERT_TRUE(link->preconnect(base));
  EXPECT_TRUE(link->isPreconnecting(base));
  EXPECT_FALSE(link->preconnect(base)) << "one socket ahead at a time";
  EXPECT_FALSE(link->isPreconnecting("ws://elsewhere:1"));
  // The socket is open at the gateway before the offer and the candidate are made. Neither may go
  // out yet, since no ticket has been sent on it.
  ASSERT_TRUE(runLoopUntil([&] { return gateway->peers().size() == 1; }));
  auto answer = link->negotiate("v=0");
  link->sendIce({{"candidate", "c1"}});

  // The session names the gateway the open socket leads to, so that socket is used: first the
  // ticket, then what was waiting, in the order it was asked for.
  test::runTask(link->connect(GatewaySession{base, kAheadTicket}));
  ASSERT_TRUE(runLoopUntil([&] { return gateway->lastPeer()->received().size() >= 3; }));
  auto& peer = *gateway->lastPeer();
  EXPECT_EQ(gateway->peers().size(), 1u) << "no second dial";
  EXPECT_EQ(peer.ticketWay(), TicketWay::message);
  // Inside JSON the ticket needs no percent-encoding and must arrive with its "+" unchanged.
  EXPECT_EQ(peer.received()[0]["payload"], (nlohmann::json{{"ticket", kAheadTicket}, {"resume", false}}));
  EXPECT_EQ(typesSeen(peer), (std::vector<std::string>{"auth", "offer", "ice"}));
  EXPECT_FALSE(link->preconnect(base)) << "a link with a session opens nothing ahead";
}

TEST_F(Preconnecting, AGatewayRefusingTheAuthMessageIsRedialledWithTheTicketAndRememberedOnce) {
  // The gateway will take the ticket in the address but not as a message, so the same ticket fails
  // on the first socket and works on the second.
  gateway->script().refuseAuthMessage = true;
  ASSERT_TRUE(link->preconnect(base));
  ASSERT_TRUE(runLoopUntil([&] { return gateway->peers().size() == 1; }));
  auto answer = link->negotiate("v=0");
  link->sendIce({{"candidate", "c1"}});
  test::runTask(link->connect(GatewaySession{base, kAheadTicket}));

  ASSERT_TRUE(runLoopUntil([&] { return gateway->peers().size() == 2 && gateway->lastPeer()->isAccepted(); }));
  // Peers are listed in the order they connected: 0 is the socket opened ahead, 1 the new dial.
  // What had been sent on the first is lost with it and has to be sent again.
  auto& first = *gateway->peers()[0];
  auto& second = *gateway->peers()[1];
  EXPECT_EQ(first.closeCode(), 4401);
  EXPECT_EQ(second.ticketWay(), TicketWay::address);
  ASSERT_TRUE(runLoopUntil([&] { return second.received().size() >= 2; }));
  EXPECT_EQ(typesSeen(second), (std::vector<std::string>{"offer", "ice"})) << "offer and candidates sent again";
  EXPECT_TRUE(logged("gateway: ticket as a message got no answer (4401), dialling with it in the address"));
  EXPECT_TRUE(reported.empty()) << "remembered only once the new socket hears something";

  // A pong without "t" measures no round trip, but it is something heard. It shows that the ticket
  // was good and that the way of sending it was what the gateway refused.
  second.send("pong", nlohmann::json::object());
  const std::string key = *gatewayKey(base);
  ASSERT_TRUE(runLoopUntil([&] { return !reported.empty(); }));
  EXPECT_TRUE(ends.empty());
  EXPECT_TRUE(streaming.gateways.noPreconnect.contains(key));
  // `other` has not met this gateway itself; it declines because both links share `streaming`.
  EXPECT_FALSE(other->preconnect(base));

  // An answer without "auth_message" names the same gateway again: neither logged nor reported twice.
  second.send("answer", {{"sdp", "v=0"}, {"capabilities", nlohmann::json::array()}});
  // The expected result is that nothing changes, so there is no condition to wait for and the loop
  // is simply drained.
  test::drainLoop();
  EXPECT_EQ(reported, std::vector<std::string>{key});
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "gateway: " + key + " does not take a ticket as a message; tickets go in the address there "
                                           "from now on"),
            1);

  // Another client has learnt nothing of this gateway: its streams still open a socket ahead there.
  const std::size_t peers = gateway->peers().size();
  EXPECT_TRUE(stranger->preconnect(base));
  ASSERT_TRUE(runLoopUntil([&] { return gateway->peers().size() == peers + 1; }));
  EXPECT_TRUE(elsewhere.gateways.noPreconnect.empty());
}

TEST_F(Preconnecting, ABusyGatewayIsLeftAloneForAMinute) {
  // The gateway refuses the WebSocket upgrade itself, so this socket never opens and no ticket is
  // involved.
  gateway->script().refuseUpgrade = 429;
  ASSERT_TRUE(link->preconnect(base));
  ASSERT_TRUE(runLoopUntil([&] { return !link->isPreconnecting(base); }));
  EXPECT_EQ(gateway->refusedUpgrades(), 1);
  const std::string key = *gatewayKey(base);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
    return line.starts_with("gateway: " + key + " would not pre-connect (");
  }));
  // From here the gateway would accept again. What still stops `other` is the minute remembered in
  // the shared memory, counted from the refusal: at 59 s it holds, at exactly 60 s it is over.
  gateway->script().refuseUpgrade.reset();
  EXPECT_FALSE(other->preconnect(base));
  time.clock.advance(59s);
  EXPECT_FALSE(other->preconnect(base));
  time.clock.advance(1s);
  EXPECT_TRUE(other->preconnect(base));

  // The link whose socket ahead was refused dials with the ticket in the address. The other link's socket ahead
  // may reach the gateway after it, so the dialled peer is the accepted one, not the last one.
  test::runTask(link->connect(GatewaySession{base, kAheadTicket}));
  // The return type is written out because the two returns, a pointer and nullptr, would not
  // deduce to the same type.
  auto accepted = [&]() -> const fakecloud::GatewayPeer* {
    for (const auto& peer : gateway->peers()) {
      if (peer->isAccepted()) return peer.get();
    }
    return nullptr;
  };
  ASSERT_TRUE(runLoopUntil([&] { return accepted() != nullptr; }));
  EXPECT_EQ(accepted()->ticketWay(), TicketWay::address);
}

TEST_F(Preconnecting, ASocketAheadToAnotherGatewayIsClosedAsNotNeeded) {
  // This local server hides the fixture's `elsewhere`, which is a StreamingMemory.
  GPtr<SoupServer> elsewhere(soup_server_new(nullptr, nullptr));
  ASSERT_TRUE(soup_server_listen_local(elsewhere.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
  GSList* uris = soup_server_get_uris(elsewhere.get());
  std::string otherBase = "ws://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  // Takes any ticket, so a link that wrongly used this socket would be accepted here and not
  // closed. Declared after its server, it is destroyed before it.
  GatewayServer otherGateway(elsewhere.get(), [](std::string_view) { return std::optional<std::string>("x"); });

  // An address that is not a WebSocket one is declined at once and leaves the link free to open a
  // socket ahead elsewhere.
  EXPECT_FALSE(link->preconnect("ftp://127.0.0.1/"));
  ASSERT_TRUE(link->preconnect(otherBase));
  ASSERT_TRUE(runLoopUntil([&] { return otherGateway.peers().size() == 1; }));
  test::runTask(link->connect(GatewaySession{base, kAheadTicket}));
  // The session is for `base`, so the socket ahead cannot serve it: it is closed with the normal
  // code 1000 and the link dials anew.
  ASSERT_TRUE(runLoopUntil([&] { return !otherGateway.peers()[0]->isOpen(); }));
  EXPECT_EQ(otherGateway.peers()[0]->closeCode(), 1000);
  ASSERT_TRUE(runLoopUntil([&] { return gateway->lastPeer() && gateway->lastPeer()->isAccepted(); }));
  EXPECT_EQ(gateway->lastPeer()->ticketWay(), TicketWay::address);
  // TearDown() knows the fixture's server but not this one, so it is disconnected here.
  soup_server_disconnect(elsewhere.get());
}

}  // namespace
}  // namespace zelvo::api
