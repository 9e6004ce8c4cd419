/*
 * Stands between the gateway's viewers and one outside phone connected over its own WebSocket.
 * fromViewer remembers the latest viewer and passes its messages on, queueing them while no phone
 * is connected; fromPhone sends answers and candidates back to that viewer. Candidates are
 * filtered by network in both directions. The viewer is held as a raw pointer, so a peer must
 * report through viewerGone before it is destroyed.
 */
#include "gateway/phone_relay.h"

#include "gateway/gateway_peer.h"

namespace zelvo::fakecloud {

PhoneRelay::PhoneRelay(SoupServer* server) : server_(server) {
  soup_server_add_websocket_handler(server_, kPath, nullptr, nullptr, &PhoneRelay::onConnect, this, nullptr);
}

PhoneRelay::~PhoneRelay() {
  // The handler goes first so that no new phone can connect while the current one is dropped.
  soup_server_remove_handler(server_, kPath);
  dropPhone();
}

bool PhoneRelay::isConnected() const {
  // A phone that closed by itself stays in phone_ until another replaces it, so the socket's state
  // has to be tested too.
  return phone_ && soup_websocket_connection_get_state(phone_.get()) == SOUP_WEBSOCKET_STATE_OPEN;
}

void PhoneRelay::onConnect(SoupServer*, SoupServerMessage*, const char*, SoupWebsocketConnection* connection,
                           gpointer data) {
  auto* self = static_cast<PhoneRelay*>(data);
  // One phone at a time: a new page replaces the old one.
  self->dropPhone();
  // Holds a reference so the socket stays alive after this handler returns.
  self->phone_ = gRef(connection);
  ++self->connections_;
  g_signal_connect(connection, "message",
                   G_CALLBACK(+[](SoupWebsocketConnection*, gint kind, GBytes* bytes, gpointer relay) {
                     if (kind != SOUP_WEBSOCKET_DATA_TEXT) return;
                     gsize size = 0;
                     const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                     auto message = nlohmann::json::parse(text, text + size, nullptr, false);
                     if (message.is_object()) static_cast<PhoneRelay*>(relay)->fromPhone(message);
                   }),
                   self);
  // Queued messages go out in the order they were made. If a viewer sent an offer and left before
  // the phone came, the phone gets the offer and then "bye".
  for (const auto& text : self->waiting_) soup_websocket_connection_send_text(connection, text.c_str());
  self->waiting_.clear();
}

void PhoneRelay::dropPhone() {
  if (!phone_) return;
  // Detached before closing, so a late message from the replaced phone cannot reach this relay,
  // nor can one arrive after the relay is destroyed.
  g_signal_handlers_disconnect_by_data(phone_.get(), this);
  if (soup_websocket_connection_get_state(phone_.get()) == SOUP_WEBSOCKET_STATE_OPEN) {
    soup_websocket_connection_close(phone_.get(), 1001, "replaced");
  }
  phone_.reset();
}

void PhoneRelay::toPhone(std::string_view type, const nlohmann::json& payload) {
  const std::string text = nlohmann::json{{"type", type}, {"payload", payload}}.dump();
  if (isConnected()) {
    soup_websocket_connection_send_text(phone_.get(), text.c_str());
  } else {
    waiting_.push_back(text);
  }
}

bool PhoneRelay::passes(const nlohmann::json& payload) const {
  const auto found = payload.find("candidate");
  // A missing or non-string candidate does not pass, so an "ice" message without one is dropped in
  // either direction.
  return found != payload.end() && found->is_string() && isCandidateIn(found->get<std::string>(), candidates);
}

void PhoneRelay::fromViewer(GatewayPeer& viewer, std::string_view type, const nlohmann::json& payload) {
  // Set even when the candidate below is dropped. If A and then B send messages, the phone's
  // replies go to B.
  viewer_ = &viewer;
  if (type == "ice" && !passes(payload)) return;
  toPhone(type, payload);
}

void PhoneRelay::viewerGone(GatewayPeer& viewer) {
  // A peer reports both when its socket closes and when it is destroyed; the second call no longer
  // matches, so it adds no second "bye". A viewer already superseded by another is ignored too.
  if (viewer_ != &viewer) return;
  viewer_ = nullptr;
  toPhone("bye", nlohmann::json::object());
}

void PhoneRelay::fromPhone(const nlohmann::json& message) {
  const std::string type = message.value("type", "");
  const auto found = message.find("payload");
  const nlohmann::json payload = found != message.end() && found->is_object() ? *found : nlohmann::json::object();
  // Handled before the viewer test, so logs are kept even when nobody is watching.
  if (type == "log") {
    logs_.push_back(payload.value("text", ""));
    if (onLog) onLog(logs_.back());
    return;
  }
  if (viewer_ == nullptr) return;
  if (type == "answer" && payload.contains("sdp") && payload["sdp"].is_string()) {
    // Goes through the peer's answer instead of a plain send, which adds the capabilities and the
    // viewer count.
    viewer_->answer(payload["sdp"].get<std::string>());
  } else if (type == "ice" && passes(payload)) {
    viewer_->send("ice", payload);
  }
}

}  // namespace zelvo::fakecloud
