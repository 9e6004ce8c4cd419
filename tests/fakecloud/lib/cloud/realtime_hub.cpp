/*
 * Runs the server side of the realtime socket: libsoup callbacks are turned into calls on the hub,
 * which keeps one Connection per socket. A socket is accepted, then authenticated from its address
 * or its first message, and from then on gets pushed events while its own text frames are
 * recorded. Closing only marks a connection; it is freed when the next socket arrives. Callbacks
 * hold plain pointers to the hub and its connections, so both must stay in place while signals or
 * timers can fire.
 */
#include "cloud/realtime_hub.h"

#include "cloud/accounts.h"
#include "cloud/http_types.h"
#include "cloud/seed.h"

#include <algorithm>

namespace zelvo::fakecloud {

// Held by unique_ptr so that its address, given to signals and the timer, stays the same. `closed`
// is set by the "closed" signal, not by calling close().
struct RealtimeHub::Connection {
  RealtimeHub* hub = nullptr;
  GPtr<SoupWebsocketConnection> socket;
  std::optional<std::string> accountId;  // set once authenticated
  bool closed = false;
  guint authTimer = 0;

  void close(int code, const std::string& reason) {
    if (closed) return;
    if (soup_websocket_connection_get_state(socket.get()) != SOUP_WEBSOCKET_STATE_OPEN) return;
    // 1013 takes the raw path; 1001, 1008 and 4401 go through libsoup.
    if (code >= 1012 && code < 3000) {
      closeRaw(code, reason);
      return;
    }
    soup_websocket_connection_close(socket.get(), static_cast<gushort>(code), reason.c_str());
  }
  // libsoup will not send a close code it does not know (1013 "try again later" among them): the frame goes on the
  // wire as it is, and libsoup finishes the closing handshake when the client answers.
  void closeRaw(int code, const std::string& reason) {
    // A control frame carries at most 125 bytes and the code takes two, which also keeps the
    // length in a single byte. Code 1013 with "busy" gives length 6, then 03 F5 and the text.
    const std::string text = reason.substr(0, 123);
    std::string frame;
    frame.push_back(static_cast<char>(0x88));  // a final close frame, unmasked as from a server
    frame.push_back(static_cast<char>(2 + text.size()));
    frame.push_back(static_cast<char>((code >> 8) & 0xFF));
    frame.push_back(static_cast<char>(code & 0xFF));
    frame += text;
    GOutputStream* out = g_io_stream_get_output_stream(soup_websocket_connection_get_io_stream(socket.get()));
    g_output_stream_write_all(out, frame.data(), frame.size(), nullptr, nullptr, nullptr);
  }
  void stopTimer() {
    if (authTimer) g_source_remove(authTimer);
    authTimer = 0;
  }
  ~Connection() {
    stopTimer();
    // The socket may outlive this object. Disconnecting first also keeps the close below from
    // calling back into a connection being destroyed.
    g_signal_handlers_disconnect_by_data(socket.get(), this);
    if (!closed && soup_websocket_connection_get_state(socket.get()) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(socket.get(), SOUP_WEBSOCKET_CLOSE_GOING_AWAY, "server shutting down");
  }
};

RealtimeHub::RealtimeHub(const AccountStore& accounts) : accounts_(accounts) {}

RealtimeHub::~RealtimeHub() = default;

void RealtimeHub::attach(SoupServer* server) {
  soup_server_add_websocket_handler(server, "/v1", nullptr, nullptr, &RealtimeHub::onWebsocket, this, nullptr);
}

void RealtimeHub::onWebsocket(SoupServer*, SoupServerMessage*, const char* path, SoupWebsocketConnection* socket,
                              gpointer self) {
  // The socket is only lent to the handler, so the hub takes a reference to keep it open.
  static_cast<RealtimeHub*>(self)->accept(gRef(socket), path ? path : "");
}

void RealtimeHub::accept(GPtr<SoupWebsocketConnection> socket, const std::string& path) {
  // Freed here and not in `onClosed`, which would destroy the object its own callback is using and
  // could change the list while closeAll walks it.
  prune();
  auto owned = std::make_unique<Connection>();
  Connection& connection = *owned;
  connection.hub = this;
  connection.socket = std::move(socket);
  connections_.push_back(std::move(owned));
  // Connected before any refusal below, so that a refused socket is also marked closed and later
  // pruned.
  g_signal_connect(connection.socket.get(), "message", G_CALLBACK(&RealtimeHub::onMessage), &connection);
  g_signal_connect(connection.socket.get(), "closed", G_CALLBACK(&RealtimeHub::onClosed), &connection);

  // Upgrades below "/v1" that no other handler claimed are not ours.
  if (path != "/v1") {
    connection.close(SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, "no such socket");
    return;
  }

  GUri* uri = soup_websocket_connection_get_uri(connection.socket.get());
  Request query;
  query.query = uri && g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  // An empty "token=" counts as none and leaves the first message to decide.
  if (const auto token = query.queryValue("token"); token && !token->empty()) {
    if (!tokenInAddressAccepted_) {
      connection.close(4401, "first message required");
      return;
    }
    authenticate(connection, *token, RealtimeAuth::tokenInAddress);
    return;
  }
  if (!firstMessageAccepted_) {
    connection.close(4401, "unauthorized");
    return;
  }
  connection.authTimer = g_timeout_add(static_cast<guint>(authTimeout_.count()), &RealtimeHub::onAuthTimeout,
                                       &connection);
}

gboolean RealtimeHub::onAuthTimeout(gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  // The source ends with this call, so its id is cleared first; otherwise stopTimer would later
  // remove a source that no longer exists.
  connection.authTimer = 0;
  connection.close(4401, "authentication timed out");
  return G_SOURCE_REMOVE;
}

void RealtimeHub::authenticate(Connection& connection, const std::string& token, RealtimeAuth how) {
  // Stopped before the verdict, so a refused socket is not closed a second time by the timeout.
  connection.stopTimer();
  switch (accounts_.check(token)) {
    case TokenState::expired:
      connection.close(SOUP_WEBSOCKET_CLOSE_GOING_AWAY, "token expired");
      return;
    case TokenState::unknown:
      connection.close(4401, "authentication failed");
      return;
    case TokenState::valid:
      break;
  }
  // From here on the socket receives pushes and its text is recorded instead of parsed.
  connection.accountId = accounts_.accountOf(token);
  authentications_.push_back(how);
  if (how == RealtimeAuth::firstMessage)
    soup_websocket_connection_send_text(connection.socket.get(), R"({"type":"auth.ok"})");
}

void RealtimeHub::onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  // Binary frames are ignored and do not count as the first message, so the timer keeps running.
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  connection.hub->handleText(connection, std::string(bytes ? bytes : "", size));
}

void RealtimeHub::handleText(Connection& connection, std::string text) {
  if (connection.accountId) {
    received_.push_back(std::move(text));
    return;
  }
  // Parsing without exceptions turns bad text into a value that is not an object. That test must
  // come first, as value() throws on anything else.
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object() || message.value("type", nlohmann::json()) != "auth" || !message.contains("token") ||
      !message["token"].is_string()) {
    connection.close(4401, "authentication required");
    return;
  }
  authenticate(connection, message["token"].get<std::string>(), RealtimeAuth::firstMessage);
}

void RealtimeHub::onClosed(SoupWebsocketConnection*, gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  connection.closed = true;
  connection.stopTimer();
}

void RealtimeHub::prune() {
  std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) { return c->closed; });
}

int64_t RealtimeHub::push(nlohmann::json event, const std::optional<std::string>& accountId) {
  // An event with its own "seq" leaves the counter alone: after 1, an event carrying 50 is
  // followed by 2.
  if (!event.contains("seq")) event["seq"] = ++seq_;
  if (!event.contains("at")) event["at"] = isoFromNow(0);
  pushRaw(event.dump(), accountId);
  // A "seq" that is not an integer is sent as it is, and 0 is returned.
  return event["seq"].is_number_integer() ? event["seq"].get<int64_t>() : 0;
}

void RealtimeHub::pushRaw(const std::string& text, const std::optional<std::string>& accountId) {
  for (const auto& connection : connections_) {
    if (connection->closed || !connection->accountId) continue;
    if (accountId && *connection->accountId != *accountId) continue;
    if (soup_websocket_connection_get_state(connection->socket.get()) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    soup_websocket_connection_send_text(connection->socket.get(), text.c_str());
  }
}

void RealtimeHub::closeAll(int code, const std::string& reason) {
  for (const auto& connection : connections_) connection->close(code, reason);
}

void RealtimeHub::closeAccount(std::string_view accountId, int code, const std::string& reason) {
  // A socket that has not authenticated has no account and never matches.
  for (const auto& connection : connections_)
    if (connection->accountId == accountId) connection->close(code, reason);
}

size_t RealtimeHub::authenticatedCount() const {
  // The account id stays set after closing, so `closed` has to be checked too.
  return static_cast<size_t>(std::ranges::count_if(
      connections_, [](const std::unique_ptr<Connection>& c) { return !c->closed && c->accountId.has_value(); }));
}

size_t RealtimeHub::openCount() const {
  return static_cast<size_t>(
      std::ranges::count_if(connections_, [](const std::unique_ptr<Connection>& c) { return !c->closed; }));
}

}  // namespace zelvo::fakecloud
