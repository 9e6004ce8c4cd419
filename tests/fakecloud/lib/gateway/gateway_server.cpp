/*
 * Accepts viewers on one WebSocket path and keeps a peer for every connection, open or closed,
 * until the server object goes. An early handler can refuse the upgrade with a scripted status;
 * otherwise onConnect builds the peer, gives it a resume lookup if the address asks for one, and
 * starts it. Closed peers stay in the list because a resume searches them for a phone to take
 * over.
 */
#include "gateway/gateway_server.h"

#include <utility>

namespace zelvo::fakecloud {
namespace {

constexpr const char* kPath = "/v1/connect";

// A parameter of the address's query, percent-decoded; none when absent or when the query does not decode.
std::optional<std::string> queryValue(SoupServerMessage* message, const char* name) {
  const char* query = g_uri_get_query(soup_server_message_get_uri(message));
  if (query == nullptr) {
    return std::nullopt;
  }
  GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (params == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  if (const auto* value = static_cast<const char*>(g_hash_table_lookup(params, name))) {
    // Copied out before the table is released, since the table owns the string.
    found = value;
  }
  g_hash_table_unref(params);
  return found;
}

}  // namespace

GatewayServer::GatewayServer(SoupServer* server, TicketCheck check) : server_(server), check_(std::move(check)) {
  FakePhone::prepareCertificate();
  soup_server_add_websocket_handler(server_, kPath, nullptr, nullptr, &GatewayServer::onConnect, this, nullptr);
  soup_server_add_early_handler(server_, kPath, &GatewayServer::onEarly, this, nullptr);
}

void GatewayServer::onEarly(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  auto* self = static_cast<GatewayServer*>(data);
  // Setting a status in an early handler answers the request before the upgrade, so no peer is
  // made for it.
  if (!self->script_.refuseUpgrade) {
    return;
  }
  ++self->refusedUpgrades_;
  soup_server_message_set_status(message, static_cast<guint>(*self->script_.refuseUpgrade), nullptr);
}

GatewayServer::~GatewayServer() {
  // Removed before the peers go, so no new connection can arrive with a pointer to this object.
  soup_server_remove_handler(server_, kPath);
  peers_.clear();
}

void GatewayServer::broadcast(std::string_view type, const nlohmann::json& payload) {
  for (const auto& peer : peers_) {
    if (peer->isOpen() && peer->isAccepted()) {
      peer->send(type, payload);
    }
  }
}

void GatewayServer::runScreen(const std::string& deviceId) {
  // A second call for the same device keeps the running screen. Peers copy the script when they
  // connect, so only connections opened afterwards find the screen.
  if (script_.screens.contains(deviceId)) return;
  script_.screens[deviceId] =
      std::make_shared<PhoneScreen>(script_.phone.width, script_.phone.height, script_.phone.fps);
}

void GatewayServer::onConnect(SoupServer*, SoupServerMessage* message, const char*, SoupWebsocketConnection* connection,
                              gpointer data) {
  auto* self = static_cast<GatewayServer*>(data);
  auto accepted = [self](GatewayPeer& peer) {
    if (self->onAccepted) {
      self->onAccepted(peer);
    }
  };
  // The peer gets its own copy of the script, which is why later changes do not reach it. It is
  // stored before start because an address ticket can run the accepted callback at once.
  self->peers_.push_back(std::make_unique<GatewayPeer>(connection, queryValue(message, "ticket"), self->script_,
                                                       self->check_, accepted));
  // Must come before start, which may accept an address ticket and consult the lookup immediately.
  if (queryValue(message, "resume") == "1") {
    // The newest earlier connection of the same ticket that still has its phone.
    self->peers_.back()->askResume([self](const GatewayPeer& asking) -> GatewayPeer* {
      for (auto peer = self->peers_.rbegin(); peer != self->peers_.rend(); ++peer) {
        // Say A holds a phone, B has the same ticket but no phone, and C asks: the search skips C,
        // passes over B and returns A. A peer not yet accepted has an empty ticket, which cannot
        // match.
        if (peer->get() != &asking && (*peer)->ticket() == asking.ticket() && (*peer)->phone() != nullptr) {
          return peer->get();
        }
      }
      return nullptr;
    });
  }
  self->peers_.back()->start();
}

}  // namespace zelvo::fakecloud
