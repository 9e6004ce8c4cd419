/*
 * Accepts WebSocket connections on a free loopback port and keeps one record per connection,
 * filled by signal handlers while the main loop runs. The upgrade handler stores the request's
 * query and headers, then hands the record to the message and close handlers as their user data.
 * Tests wait on these records with the waitFor methods, which turn the loop themselves, and answer
 * on the newest connection. Records stay in the list after their socket closes, so indexes keep
 * their meaning for the gateway's whole life.
 */
#include "integration/gateway/scripted_gateway.h"

#include "support/main_loop.h"

namespace zelvo::test {
namespace {

void onPeerMessage(SoupWebsocketConnection*, gint, GBytes* bytes, gpointer data) {
  auto* peer = static_cast<GatewayPeerRecord*>(data);
  gsize size = 0;
  // The bytes need not end in a zero, so the length is passed along. Parsing is told not to throw,
  // because an exception must not travel through GLib's C code; text that is not JSON is kept as a
  // discarded value.
  const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  auto json = nlohmann::json::parse(std::string(text, size), nullptr, false);
  peer->received.push_back(json);
}

void onPeerClosed(SoupWebsocketConnection* connection, gpointer data) {
  auto* peer = static_cast<GatewayPeerRecord*>(data);
  peer->closed = true;
  peer->closeCode = soup_websocket_connection_get_close_code(connection);
  const char* reason = soup_websocket_connection_get_close_data(connection);
  peer->closeReason = reason ? reason : "";
}

}  // namespace

std::vector<std::string> GatewayPeerRecord::receivedTypes(bool withPings) const {
  std::vector<std::string> types;
  for (const auto& message : received) {
    std::string type = message.value("type", "");
    // Pings come by the clock, not by what a test does, so they are left out unless asked for;
    // otherwise expected lists and counts would depend on time passed.
    if (withPings || type != "ping") types.push_back(type);
  }
  return types;
}

ScriptedGateway::ScriptedGateway() : server_(soup_server_new(nullptr, nullptr)) {
  soup_server_add_websocket_handler(server_, "/v1/connect", nullptr, nullptr, &ScriptedGateway::onSocket, this,
                                    nullptr);
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system choose a free one, which is read back from the server's URIs below. If
  // listening failed there is no URI and the address ends in port 0.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  soup_server_listen(server_, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (error) g_error_free(error);
  GSList* uris = soup_server_get_uris(server_);
  int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  base_ = "ws://127.0.0.1:" + std::to_string(port);
}

ScriptedGateway::~ScriptedGateway() {
  for (auto& peer : peers_) {
    if (!peer->connection) continue;
    // The handlers hold a plain pointer to the record. They are cut off before closing, so that a
    // late "closed" signal cannot reach a record being destroyed. The final drainLoop() lets the
    // closes run.
    g_signal_handlers_disconnect_by_data(peer->connection, peer.get());
    if (soup_websocket_connection_get_state(peer->connection) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(peer->connection, 1001, nullptr);
    }
    g_object_unref(peer->connection);
  }
  soup_server_disconnect(server_);
  g_object_unref(server_);
  drainLoop();
}

void ScriptedGateway::onSocket(SoupServer*, SoupServerMessage* message, const char*,
                               SoupWebsocketConnection* connection, gpointer data) {
  auto* self = static_cast<ScriptedGateway*>(data);
  auto peer = std::make_unique<GatewayPeerRecord>();
  GUri* uri = soup_server_message_get_uri(message);
  if (const char* query = g_uri_get_query(uri)) {
    peer->rawQuery = query;
    // "+" stays a plus here, since form decoding is not asked for. A query that cannot be parsed
    // leaves `params` empty while `rawQuery` still has it.
    if (GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr)) {
      GHashTableIter iter;
      gpointer key, value;
      g_hash_table_iter_init(&iter, params);
      while (g_hash_table_iter_next(&iter, &key, &value)) {
        peer->params[static_cast<const char*>(key)] = static_cast<const char*>(value);
      }
      g_hash_table_unref(params);
    }
  }
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  for (const char* name : {"X-Client-Version", "X-Client-Platform"}) {
    if (const char* value = soup_message_headers_get_one(headers, name)) peer->headers[name] = value;
  }
  // The handler's connection is borrowed. This reference keeps it usable after the call and is
  // given back in the destructor.
  peer->connection = static_cast<SoupWebsocketConnection*>(g_object_ref(connection));
  // The record is on the heap, so this pointer stays good when the vector grows and moves its
  // elements.
  auto* record = peer.get();
  g_signal_connect(connection, "message", G_CALLBACK(onPeerMessage), record);
  g_signal_connect(connection, "closed", G_CALLBACK(onPeerClosed), record);
  self->peers_.push_back(std::move(peer));
}

bool ScriptedGateway::waitForPeers(std::size_t count) {
  return runLoopUntil([&] { return peers_.size() >= count; }, std::chrono::seconds(10));
}

bool ScriptedGateway::waitForReceived(std::size_t count, bool withPings) {
  // Counts on the newest peer alone: after a reconnect the count starts from zero again.
  return runLoopUntil([&] { return !peers_.empty() && last().receivedTypes(withPings).size() >= count; },
                      std::chrono::seconds(10));
}

void ScriptedGateway::send(const std::string& type, const nlohmann::json& payload) {
  sendRaw(nlohmann::json{{"type", type}, {"payload", payload}}.dump());
}

void ScriptedGateway::sendRaw(const std::string& text) {
  // At least one peer must have connected, since last() has nothing to refer to before that.
  soup_websocket_connection_send_text(last().connection, text.c_str());
}

}  // namespace zelvo::test
