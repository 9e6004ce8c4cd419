/*
 * Plays the gateway's end of one viewer socket, including the faults its script asks for. Text
 * messages that parse as objects reach handle, which requires a ticket before it serves other
 * types. An offer goes to the outside relay or to a phone built at the first offer and reused for
 * later ones. That phone speaks through the shared voice_ pointer instead of to a fixed peer, so a
 * resume can move it to another connection with its callbacks intact. A resume lookup must be set
 * before start, and a closed connection may keep its phone for a while so that a redial can claim
 * it.
 */
#include "gateway/gateway_peer.h"

#include <algorithm>
#include <utility>

#include "gateway/phone_relay.h"

namespace zelvo::fakecloud {
namespace {

// Close codes and reasons the viewer reads.
constexpr int kTicketRefused = 4401;
// WebSocket reserves 1006 for an end without a close frame, so it is only recorded in closeCode_
// and not passed to close.
constexpr int kAbnormal = 1006;

bool hasCapability(const GatewayScript& script, std::string_view name) {
  return std::find(script.capabilities.begin(), script.capabilities.end(), name) != script.capabilities.end();
}

}  // namespace

GatewayPeer::GatewayPeer(SoupWebsocketConnection* connection, std::optional<std::string> ticket, GatewayScript script,
                         TicketCheck check, std::function<void(GatewayPeer&)> accepted)
    : addressTicket_(std::move(ticket)),
      connection_(gRef(connection)),
      script_(std::move(script)),
      check_(std::move(check)),
      accepted_(std::move(accepted)) {
  // Both handlers carry the raw peer pointer as their data, which is what lets drop and the
  // destructor remove the pair with one disconnect by data.
  g_signal_connect(connection, "message",
                   G_CALLBACK(+[](SoupWebsocketConnection*, gint kind, GBytes* bytes, gpointer self) {
                     if (kind != SOUP_WEBSOCKET_DATA_TEXT) {
                       return;  // binary frames carry nothing
                     }
                     gsize size = 0;
                     const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                     // The bytes are not null-terminated, so the parser gets an explicit end. With
                     // exceptions turned off, bad JSON gives a discarded value, which fails the
                     // object test below and is ignored.
                     auto message = nlohmann::json::parse(data, data + size, nullptr, false);
                     if (!message.is_object()) {
                       return;
                     }
                     static_cast<GatewayPeer*>(self)->handle(message, std::string(data, size));
                   }),
                   this);
  g_signal_connect(
      connection, "closed",
      G_CALLBACK(+[](SoupWebsocketConnection*, gpointer self) { static_cast<GatewayPeer*>(self)->onClosed(); }), this);
}

// Timers, signals and the relay all hold a raw pointer to this peer, so each is detached here
// before the members go.
GatewayPeer::~GatewayPeer() {
  if (dropTimer_ != 0) {
    g_source_remove(dropTimer_);
  }
  if (phoneRelease_ != 0) {
    g_source_remove(phoneRelease_);
  }
  if (script_.relay != nullptr) {
    script_.relay->viewerGone(*this);
  }
  // The phone is destroyed after this body, with the other members. Clearing the pointer turns
  // callbacks it still makes into no-ops. After a handover voice_ is this peer's own fresh
  // pointer, so the new connection's voice is untouched.
  if (*voice_ == this) {
    *voice_ = nullptr;
  }
  g_signal_handlers_disconnect_by_data(connection_.get(), this);
  // The signals are already disconnected, so closing the stream cannot call onClosed on a peer
  // being destroyed.
  if (state_ != State::closed) {
    g_io_stream_close(soup_websocket_connection_get_io_stream(connection_.get()), nullptr, nullptr);
  }
}

void GatewayPeer::start() {
  // The delay counts from start, whether or not a ticket has arrived.
  if (script_.dropAfter) {
    dropTimer_ = g_timeout_add(
        static_cast<guint>(script_.dropAfter->count()),
        +[](gpointer self) -> gboolean {
          auto* peer = static_cast<GatewayPeer*>(self);
          // Cleared first because this source ends by its return value; onClosed, reached through
          // drop, would otherwise remove it as well.
          peer->dropTimer_ = 0;
          peer->drop();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  // An address with an empty ticket still counts as carrying one and is refused at once; only an
  // absent ticket leaves the peer waiting for an "auth" message.
  if (addressTicket_) {
    checkTicket(*addressTicket_, TicketWay::address);
  }
}

void GatewayPeer::send(std::string_view type, nlohmann::json payload) {
  // The silent flag stops messages only. close does not test it, so a silent gateway can still
  // refuse a ticket or play a scripted close.
  if (script_.silent || state_ == State::closed ||
      soup_websocket_connection_get_state(connection_.get()) != SOUP_WEBSOCKET_STATE_OPEN) {
    return;
  }
  const nlohmann::json message = {{"type", type}, {"payload", std::move(payload)}};
  soup_websocket_connection_send_text(connection_.get(), message.dump().c_str());
}

void GatewayPeer::close(int code, const std::string& reason) {
  if (state_ == State::closed || soup_websocket_connection_get_state(connection_.get()) != SOUP_WEBSOCKET_STATE_OPEN) {
    return;
  }
  soup_websocket_connection_close(connection_.get(), static_cast<gushort>(code), reason.c_str());
}

void GatewayPeer::drop() {
  if (state_ == State::closed) {
    return;
  }
  // Disconnecting first keeps the "closed" signal from running the cleanup; onClosed is called by
  // hand instead. It stores the socket's own close code, so the abnormal code must be written
  // after it.
  g_signal_handlers_disconnect_by_data(connection_.get(), this);
  g_io_stream_close(soup_websocket_connection_get_io_stream(connection_.get()), nullptr, nullptr);
  onClosed();
  closeCode_ = kAbnormal;
}

// Shared by both ways a ticket can come. An empty ticket is refused without asking the check. The
// state becomes accepted before anything is reported, and a scripted close at this moment skips
// both the resume answer and the accepted callback.
void GatewayPeer::checkTicket(std::string_view ticket, TicketWay way) {
  std::optional<std::string> device = ticket.empty() ? std::nullopt : check_(ticket);
  if (!device) {
    close(kTicketRefused, "ticket refused");
    return;
  }
  deviceId_ = std::move(*device);
  ticket_ = std::string(ticket);
  ticketWay_ = way;
  state_ = State::accepted;
  noteStep("ticket");
  if (way == TicketWay::message) {
    send("auth_ok");
  }
  if (script_.close && script_.close->when == CloseMoment::accepted) {
    close(script_.close->code, script_.close->reason);
    return;
  }
  // The lookup compares tickets, so it can only run once ticket_ is set above. Answering here also
  // means the accepted callback already sees a phone that was taken over.
  if (resumeLookup_) {
    answerResume();
  }
  if (accepted_) {
    accepted_(*this);
  }
}

void GatewayPeer::answerResume() {
  if (script_.refuseResume) {
    send("session_resume", {{"resumed", false}, {"reason", *script_.refuseResume}});
    return;
  }
  GatewayPeer* earlier = resumeLookup_(*this);
  if (earlier == nullptr || !earlier->handPhoneTo(*this)) {
    send("session_resume", {{"resumed", false}, {"reason", "no session to resume"}});
    return;
  }
  send("session_resume", {{"resumed", true},
                          {"ice_state", "connected"},
                          {"peer_state", "connected"},
                          {"capabilities", script_.capabilities}});
}

// Moves the phone without rebuilding it. Its callbacks hold the old voice pointer, so the new peer
// adopts that same pointer and aims it at itself; from then on answers, candidates and errors
// leave through the new socket.
bool GatewayPeer::handPhoneTo(GatewayPeer& next) {
  if (!phone_ || handedOver_) {
    return false;
  }
  // The earlier connection may have ended and be holding the phone on a timer, which has nothing
  // left to release after the move.
  if (phoneRelease_ != 0) {
    g_source_remove(phoneRelease_);
    phoneRelease_ = 0;
  }
  next.phone_ = std::move(phone_);
  next.voice_ = voice_;
  *next.voice_ = &next;
  // A fresh pointer separates this peer from the phone it gave away. Keeping the shared one would
  // let a phone built here later speak through the other connection.
  voice_ = std::make_shared<GatewayPeer*>(this);
  handedOver_ = true;
  return true;
}

void GatewayPeer::handle(const nlohmann::json& message, std::string text) {
  if (state_ == State::closed || soup_websocket_connection_get_state(connection_.get()) != SOUP_WEBSOCKET_STATE_OPEN) {
    return;  // closing: what the viewer still says goes unanswered
  }
  // Recorded before any dispatch, so refused, unsupported and unanswered messages show up in
  // received and states too.
  received_.push_back(message);
  receivedTexts_.push_back(std::move(text));
  const auto typeField = message.find("type");
  const std::string type = typeField != message.end() && typeField->is_string() ? typeField->get<std::string>() : "";
  const auto payloadField = message.find("payload");
  const nlohmann::json payload =
      payloadField != message.end() && payloadField->is_object() ? *payloadField : nlohmann::json::object();

  // Until a ticket is accepted, the first message decides: anything but "auth" closes the socket,
  // and a missing or non-string ticket is passed on as empty and so refused.
  if (state_ == State::awaitingAuth) {
    if (type != "auth") {
      close(kTicketRefused, "no ticket");
    } else if (script_.refuseAuthMessage) {
      close(kTicketRefused, "ticket must be in the address");
    } else {
      const auto ticket = payload.find("ticket");
      checkTicket(ticket != payload.end() && ticket->is_string() ? ticket->get<std::string>() : "", TicketWay::message);
    }
    return;
  }

  const auto unsupported = [&] { send("unknown_type", {{"type", type}}); };
  // Tested before the known types, so a script can switch off even a type handled below, such as
  // "ping". The opening "auth" is dealt with earlier and is not affected.
  if (script_.unsupported.contains(type)) {
    unsupported();
  } else if (type == "auth") {
    send("auth_ok");
  } else if (type == "offer") {
    handleOffer(payload);
  } else if (type == "ice" && script_.relay != nullptr) {
    script_.relay->fromViewer(*this, type, payload);
  } else if (type == "ice") {
    // Candidates that come before the first offer find no phone and are dropped.
    if (phone_) {
      phone_->addRemoteCandidate(payload);
    }
  } else if (type == "ping") {
    // The viewer measures its round trip against the "t" it sent, so it goes back untouched.
    nlohmann::json pong = nlohmann::json::object();
    if (payload.contains("t")) {
      pong["t"] = payload["t"];
    }
    send("pong", std::move(pong));
  } else if (type == "foreground") {
    hasCapability(script_, "background_sessions") ? send("foreground_ok") : unsupported();
  } else if (type == "visibility") {
    // With the capability announced the message is accepted without a reply.
    if (!hasCapability(script_, "pauses_hidden")) {
      unsupported();
    }
  } else if (type == "clipboard_get") {
    // Counts down in this connection's own copy of the script. With clipboardRefusals at 2, the
    // first two requests get the error and the third gets the text.
    if (script_.clipboardRefusals > 0) {
      --script_.clipboardRefusals;
      send("error", {{"code", "clipboard_failed"}, {"message", "clipboard locked"}});
    } else {
      send("clipboard", {{"text", script_.clipboardText}});
    }
  } else if (type == "keyboard_sync") {
    send("keyboard_sync_ok", {{"enabled", payload.value("enabled", true)}});
  } else if (type == "keyboard_inset") {
    send("keyboard_inset_ok", {{"fraction", payload.value("fraction", nlohmann::json())}});
  } else if (type == "playout_delay") {
    send("playout_delay",
         {{"min_ms", payload.value("min_ms", 0)}, {"max_ms", payload.value("max_ms", 0)}, {"source", "viewer"}});
  } else if (type == "ime_dismiss") {
    // These three types are only recorded; states reads the microphone and camera ones back.
    send("ime", {{"shown", false}, {"focused", false}});
  } else if (type != "client_stats" && type != "mic_state" && type != "camera_state") {
    unsupported();
  }
}

void GatewayPeer::noteStep(std::string_view step, std::optional<std::int64_t> at) {
  if (script_.onOpenStep) script_.onOpenStep(deviceId_, step, at.value_or(g_get_monotonic_time()));
}

// The order of the tests decides which fault wins: a missing SDP comes before a scripted close,
// then the busy error, then the relay, and only then the built-in phone.
void GatewayPeer::handleOffer(const nlohmann::json& payload) {
  noteStep("offer");
  const auto sdp = payload.find("sdp");
  if (sdp == payload.end() || !sdp->is_string() || sdp->get<std::string>().empty()) {
    send("error", {{"code", "bad_offer"}, {"message", "The offer has no SDP"}});
    return;
  }
  if (script_.close && script_.close->when == CloseMoment::offer) {
    close(script_.close->code, script_.close->reason);
    return;
  }
  if (script_.busyCode) {
    send("error", {{"code", *script_.busyCode}, {"message", "The phone is busy"}, {"retrying", true}});
    return;
  }
  if (script_.relay != nullptr) {
    script_.relay->fromViewer(*this, "offer", payload);
    return;
  }
  // A phone taken over by a resume counts as well, so even the first offer on the new connection
  // is ignored under this setting.
  if (phone_ && script_.ignoreReoffers) {
    return;
  }
  if (!phone_) {
    PhoneEvents events;
    // Each callback captures the shared pointer by value, not this peer, because the phone can
    // outlive its role here and be handed to another connection. The null test covers a peer that
    // has been destroyed.
    events.answer = [voice = voice_](const std::string& text) {
      if (*voice != nullptr) {
        (*voice)->answer(text);
      }
    };
    events.candidate = [voice = voice_](const nlohmann::json& candidate) {
      if (*voice != nullptr) {
        (*voice)->send("ice", candidate);
      }
    };
    events.failed = [voice = voice_](const std::string& reason) {
      if (*voice != nullptr) {
        (*voice)->send("error", {{"code", "phone_failed"}, {"message", reason}});
      }
    };
    events.step = [voice = voice_](std::string_view step, std::int64_t at) {
      if (*voice != nullptr) (*voice)->noteStep(step, at);
    };
    if (script_.onInput) {
      events.input = [voice = voice_](const std::string& message) {
        // Tested again because after a resume the voice leads to another peer, whose copy of the
        // script may have no listener.
        if (*voice != nullptr && (*voice)->script_.onInput) {
          (*voice)->script_.onInput((*voice)->deviceId_, message);
        }
      };
    }
    PhoneOptions options = script_.phone;
    // A screen started ahead for this device replaces the one in the phone options.
    if (const auto screen = script_.screens.find(deviceId_); screen != script_.screens.end()) {
      options.screen = screen->second;
    }
    phone_ = std::make_unique<FakePhone>(std::move(options), std::move(events));
  }
  phone_->handleOffer(sdp->get<std::string>());
}

void GatewayPeer::setClipboard(std::string text, bool report) {
  script_.clipboardText = std::move(text);
  if (report) {
    send("clipboard", {{"text", script_.clipboardText}});
  }
}

std::vector<nlohmann::json> GatewayPeer::states(std::string_view type) const {
  std::vector<nlohmann::json> found;
  for (const auto& message : received_) {
    if (message.value("type", "") == type) found.push_back(message.value("payload", nlohmann::json::object()));
  }
  return found;
}

// Reached from the built-in phone's callback and from the relay, so both kinds of phone announce
// the same capabilities.
void GatewayPeer::answer(const std::string& sdp) {
  send("answer", {{"sdp", sdp}, {"capabilities", script_.capabilities}});
  noteStep("answer");
  if (script_.viewers) {
    send("viewers", {{"count", *script_.viewers}});
  }
}

// Runs once per connection: the state test stops a second pass, and setting the state first makes
// later sends do nothing.
void GatewayPeer::onClosed() {
  if (state_ == State::closed) {
    return;
  }
  state_ = State::closed;
  closeCode_ = soup_websocket_connection_get_close_code(connection_.get());
  if (script_.relay != nullptr) {
    script_.relay->viewerGone(*this);
  }
  if (dropTimer_ != 0) {
    g_source_remove(dropTimer_);
    dropTimer_ = 0;
  }
  // The phone goes on the next turn of the loop (this may run inside one of its own callbacks), or after the hold
  // during which a resume may still take it over.
  auto release = +[](gpointer self) -> gboolean {
    auto* peer = static_cast<GatewayPeer*>(self);
    peer->phoneRelease_ = 0;
    peer->phone_.reset();
    return G_SOURCE_REMOVE;
  };
  // The hold needs a phone, the "resume" capability and a positive time. With the default 10000 ms
  // a redial has ten seconds to claim the phone; otherwise it is released when the loop is next
  // idle.
  const bool held = phone_ && hasCapability(script_, "resume") && script_.resumeHold.count() > 0;
  phoneRelease_ = held ? g_timeout_add(static_cast<guint>(script_.resumeHold.count()), release, this)
                       : g_idle_add(release, this);
}

}  // namespace zelvo::fakecloud
