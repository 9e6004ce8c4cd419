/*
 * Runs the link over one current socket, `socket_`, which connect and resume replace. Frames pass
 * from listenTo through onFrame to handle; outgoing messages pass through send, which writes,
 * queues or drops them by the link's state, and connect and unpark drain the two queues. Handlers
 * compare their socket with `socket_`, so a replaced one cannot disturb the link. The silence
 * timer and the socket's own end both lead to socketEnded, which settles the awaited answer and
 * reports the end. The link may be destroyed while a coroutine waits, so connect, resume and
 * dispose check an alive watch before they touch members again.
 */
#include "core/api/gateway/gateway_connection.h"

#include <glib.h>

#include <set>

#include "core/api/gateway_address.h"
#include "core/app_info.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kBeatInterval = 1s;
// Counted from the last frame received, not from the last ping sent.
constexpr auto kSilenceLimit = 5s;
constexpr auto kAliveCheckLimit = 3s;
constexpr auto kLateBeat = 3s;  // three beat intervals: the loop was held up (a machine waking from sleep)
constexpr auto kCloseLaterDelay = 10s;
constexpr int kNormalClose = 1000;
constexpr int kDelayedClose = 4000;

// A close reason of at most 120 characters, never cut inside one.
std::string cutReason(std::string reason) {
  constexpr long kMaxChars = 120;
  // The g_utf8 calls below need valid UTF-8 without NUL bytes. Text that fails this check is cut
  // by bytes instead.
  if (!g_utf8_validate(reason.data(), static_cast<gssize>(reason.size()), nullptr)) return reason.substr(0, kMaxChars);
  if (g_utf8_strlen(reason.c_str(), -1) <= kMaxChars) return reason;
  const char* end = g_utf8_offset_to_pointer(reason.c_str(), kMaxChars);
  return reason.substr(0, static_cast<std::size_t>(end - reason.c_str()));
}

// The answer's lines are scanned by hand: a regular expression recurses once per character in libstdc++, and one
// line of the gateway's answer may be tens of thousands of characters long.
bool skipSpaces(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && g_ascii_isspace(text[n])) ++n;
  text.remove_prefix(n);
  return n > 0;
}

// Like skipSpaces, moves the caller's view forward and returns true only if it took at least one
// character. Calls chained with && therefore match a pattern from left to right and stop at the
// first miss.
bool skipDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && g_ascii_isdigit(text[n])) ++n;
  text.remove_prefix(n);
  return n > 0;
}

bool skipWord(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

// "m=video", blanks, port 0, a blank: the phone refused the video section.
bool isRejectedVideo(std::string_view line) {
  // "m=video 0 udp/tls/rtp/savpf 96" matches and "m=video 9 ..." does not. The blank after the 0
  // is required so that a longer number starting with 0 is not taken for port 0.
  return skipWord(line, "m=video") && skipSpaces(line) && skipWord(line, "0") && !line.empty() &&
         g_ascii_isspace(line.front());
}

// "a=rtpmap:", a payload number, blanks, then a codec we can decode and "/".
bool isVideoCodecMap(std::string_view line) {
  // Expects lower-case text, which mediaForAnswer provides: "a=rtpmap:96 h264/90000" matches,
  // "H264" would not.
  if (!skipWord(line, "a=rtpmap:") || !skipDigits(line) || !skipSpaces(line)) return false;
  return line.starts_with("h264/") || line.starts_with("h265/") || line.starts_with("av1/");
}

std::string frameText(const std::string& type, const nlohmann::ordered_json& payload) {
  nlohmann::ordered_json frame;
  frame["type"] = type;
  frame["payload"] = payload;
  // With `replace`, invalid UTF-8 in a payload turns into replacement characters; the default
  // handler would throw out of send.
  return frame.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The coroutine holds its own reference to the socket, so a delayed close still happens after the
// link itself is gone.
Task<void> closeSocket(std::shared_ptr<AppSocket> socket, std::optional<int> code, std::string reason,
                       std::chrono::microseconds delay, Clock& clock) {
  if (delay > 0s) co_await sleepFor(delay, clock);
  try {
    co_await socket->close(code, cutReason(std::move(reason)));
  } catch (const std::exception&) {
    // Closes nobody waits for ignore their failures.
  }
}

// Retires a socket 10 s from now with 4000, so that whatever is still in flight on it can arrive.
void closeLater(std::shared_ptr<AppSocket> socket, std::string reason, Clock& clock) {
  spawn("gateway", "closing a retired socket",
        closeSocket(std::move(socket), kDelayedClose, std::move(reason), kCloseLaterDelay, clock));
}

// The delay is zero, so the clock is never waited on. That lets this run without a link's clock,
// as the static closeSocketQuietly needs.
void closeQuietly(std::shared_ptr<AppSocket> socket, std::optional<int> code, std::string reason) {
  spawn("gateway", "closing a socket", closeSocket(std::move(socket), code, std::move(reason), 0s, appClock()));
}

// Marks the link as dialling while a connect or resume runs, whichever way it ends.
class DiallingMark {
 public:
  DiallingMark(bool& flag, AliveWatch alive) : flag_(flag), alive_(std::move(alive)) { flag_ = true; }
  ~DiallingMark() {
    // `flag_` refers to a member of the link. If the link was destroyed while the coroutine
    // waited, writing to it would touch freed memory.
    if (alive_) flag_ = false;
  }
  // A copy would clear the flag when it went away, while the dial was still running.
  DiallingMark(const DiallingMark&) = delete;
  DiallingMark& operator=(const DiallingMark&) = delete;

 private:
  bool& flag_;
  AliveWatch alive_;
};

}  // namespace

// Starts with all flags off, so a name absent from the new list switches its feature off. Unknown
// names and non-text items are skipped: ["resume", 7, "other"] sets only canResume. Anything but
// an array gives no capabilities.
GatewayCapabilities GatewayCapabilities::fromNames(const nlohmann::json& names) {
  GatewayCapabilities flags;
  if (!names.is_array()) return flags;
  for (const auto& name : names) {
    if (!name.is_string()) continue;
    const auto& text = name.get_ref<const std::string&>();
    if (text == "multi_touch") flags.multiTouch = true;
    if (text == "set_rotation") flags.canSetRotation = true;
    if (text == "pauses_hidden") flags.pausesHidden = true;
    if (text == "fresh_keyframe") flags.freshKeyframe = true;
    if (text == "resume") flags.canResume = true;
    if (text == "paste_text") flags.pasteText = true;
    if (text == "background_sessions") flags.backgroundSessions = true;
  }
  return flags;
}

GatewayConnection::GatewayConnection(StreamingMemory& memory) : memory_(memory), clock_(memory.clock()) {}

GatewayConnection::~GatewayConnection() {
  dropPreconnect();
  // An owner that never disposed: the socket still closes, so the gateway frees the phone.
  if (socket_) closeQuietly(std::move(socket_), kNormalClose, "viewer closed");
}

std::string GatewayConnection::connectUrl(std::string_view base, std::optional<std::string_view> ticket, bool resume) {
  return gatewayConnectUrl(base, ticket, resume);
}

SocketHeaders GatewayConnection::clientHeaders() {
  return {{"X-Client-Version", std::string(kAppVersion)}, {"X-Client-Platform", "linux"}};
}

// The order decides: ended wins over all, and dialling wins over an open socket, so the phase
// still reads dialling while connect drains its queue. A parked link without a socket reads idle.
GatewayConnection::Phase GatewayConnection::phase() const {
  if (disposed_) return Phase::ended;
  if (dialling_) return Phase::dialling;
  if (socket_) return parked_ ? Phase::parked : Phase::open;
  return Phase::idle;
}

void GatewayConnection::closeSocketQuietly(std::shared_ptr<AppSocket> socket, std::optional<int> code,
                                           std::string reason) {
  closeQuietly(std::move(socket), code, std::move(reason));
}

void GatewayConnection::refusesPreconnect(const std::string& key) {
  // insert reports whether the key is new, so the log line and the report happen once per gateway
  // key.
  if (!memory_.gateways.noPreconnect.insert(key).second) return;
  debugLog("gateway", key + " does not take a ticket as a message; tickets go in the address there from now on");
  if (auto& report = memory_.gateways.onPreconnectRefused) report(key);
}

// ---- connecting -------------------------------------------------------------------------------------------

Task<std::shared_ptr<AppSocket>> GatewayConnection::dialWithTicket(GatewaySession session, bool resume) {
  std::string url = connectUrl(session.gatewayUrl, session.ticket, resume);
  std::string scrubbed;
  try {
    co_return co_await connectSocket(url, clientHeaders(), &memory_.sockets);
  } catch (const std::exception& error) {
    // The address contains the ticket, so an error text that quotes the address would carry it
    // into logs. If there is nothing to mask, the original exception goes on with its own type.
    auto masked = scrubTicket(error.what(), session.ticket);
    if (!masked) throw;
    scrubbed = std::move(*masked);
  }
  throw GatewayDialFailed(scrubbed);
}

Task<void> GatewayConnection::connect(std::optional<GatewaySession> session) {
  auto alive = alive_.watch();
  if (phase() == Phase::ended) throw GatewayError(kGatewayDisposed);
  if (session) session_ = std::move(session);
  if (!session_) throw GatewayError(kGatewayNoSession);
  const DiallingMark dialling(dialling_, alive);
  betweenSockets_ = false;
  // Done before the old socket is let go, so its silence timer cannot fire during the waits below.
  stopHeartbeat();
  // An answer awaited on a live socket belongs to that socket; one asked for since the last socket ended is for
  // the socket about to open.
  if (auto old = std::exchange(socket_, nullptr)) {
    // The old completer must fail before it is replaced, or whoever holds its future would wait
    // for a result nobody sets. `socket_` is already null here, so the old socket's closing is not
    // reported as an end of the link.
    failAnswer(std::make_exception_ptr(GatewayError(kGatewayReplaced)));
    answer_ = Completer<std::string>();
    co_await old->close();
    if (!alive) throw GatewayError(kGatewayDisposed);
  }
  errorCode_.reset();
  errorMessage_.reset();
  // A link can be disposed yet still exist, so `alive` alone does not cover a dispose that ran
  // during the wait.
  if (disposed_) throw GatewayError(kGatewayDisposed);

  auto socket = co_await takePreconnected();
  if (!alive) throw GatewayError(kGatewayDisposed);
  const bool ticketAsMessage = socket != nullptr;  // that socket is listened to since it opened
  if (!socket) socket = co_await dialWithTicket(*session_, false);
  if (!alive || disposed_) {
    // The link ended while the dial ran, so nobody else owns this fresh socket and it has to be
    // closed here.
    closeQuietly(std::move(socket), std::nullopt, {});
    throw GatewayError(kGatewayDisposed);
  }
  socket_ = socket;
  if (!ticketAsMessage) listenTo(socket);
  watchForSilence(socket);
  authPending_.reset();
  if (ticketAsMessage) {
    // While this list exists, send also keeps a copy in it of each message it writes, except
    // pings.
    authPending_.emplace();
    Payload auth;
    auth["ticket"] = session_->ticket;
    auth["resume"] = false;
    // Written directly, not through send: the ticket must precede the queued messages, a parked
    // link would hold "auth" back, and send would record it in authPending_.
    socket->add(frameText("auth", auth));
  }

  // Offers first, then candidates, then the rest: the gateway never sees a candidate before its offer.
  auto queued = std::exchange(preSocketQueue_, {});
  // A queue of ice A, clipboard_get, offer, ice B goes out as offer, ice A, ice B, clipboard_get.
  // Order within a pass is kept, and each entry fits exactly one pass, so its payload is moved
  // only once.
  for (const char* pass : {"offer", "ice", ""}) {
    for (auto& entry : queued) {
      bool inPass = *pass ? entry.type == pass : entry.type != "offer" && entry.type != "ice";
      if (inPass) send(entry.type, std::move(entry.payload));
    }
  }
  if (socket_ == socket) startHeartbeat();  // it may have ended already, with what it said before we listened
}

Task<void> GatewayConnection::resume(GatewaySession session) {
  auto alive = alive_.watch();
  if (phase() == Phase::ended) throw GatewayError(kGatewayDisposed);
  const DiallingMark dialling(dialling_, alive);
  betweenSockets_ = false;
  session_ = session;
  stopHeartbeat();
  // Unlike connect, does not wait for the old socket to close; the new dial starts while the old
  // one is still open. Frames that still arrive on the old one are dropped by onFrame.
  if (auto old = std::exchange(socket_, nullptr)) closeLater(std::move(old), "replaced by a resume", clock_);
  errorCode_.reset();
  errorMessage_.reset();
  // Fails a pending answer even if there was no socket, whereas connect keeps one that was asked
  // for between sockets.
  failAnswer(std::make_exception_ptr(GatewayError(kGatewayReplaced)));
  answer_ = Completer<std::string>();

  auto socket = co_await dialWithTicket(std::move(session), true);
  if (!alive || disposed_) {
    closeLater(std::move(socket), "reconnecting", clock_);
    throw GatewayError(kGatewayDisposed);
  }
  socket_ = socket;
  listenTo(socket);
  watchForSilence(socket);
  if (socket_ == socket) startHeartbeat();
}

Task<void> GatewayConnection::dispose(bool handOver, std::string reason) {
  auto alive = alive_.watch();
  // Set before anything else, so that send refuses new messages and a connect or resume still
  // waiting gives up when it continues.
  disposed_ = true;
  dropPreconnect();
  stopHeartbeat();
  settleForeground(false);
  if (auto socket = std::exchange(socket_, nullptr)) {
    if (handOver) {
      closeLater(std::move(socket), reason, clock_);
    } else {
      co_await socket->close(kNormalClose, cutReason(reason));
      // The owner may destroy the link while the close is awaited; the members below are then
      // gone.
      if (!alive) co_return;
    }
  }
  failAnswer(std::make_exception_ptr(GatewayError(kGatewayDisposed)));
  closeAllStreams();
}

void GatewayConnection::closeAllStreams() {
  ended.close();
  quality.close();
  clipboard.close();
  clipboardFailed.close();
  ime.close();
  keyboardSync.close();
  unsupportedType.close();
  multiTouchChanges.close();
  cameraRequests.close();
  micRequests.close();
  callState.close();
  biometricPrompts.close();
  viewers.close();
  phoneBusy.close();
  iceStalled.close();
  rotationTold.close();
  sessionResumes.close();
  streamQuality.close();
}

// ---- the socket -------------------------------------------------------------------------------------------

void GatewayConnection::listenTo(const std::shared_ptr<AppSocket>& socket) {
  // Used only to tell sockets apart. Capturing the shared_ptr in the socket's own handlers would
  // make the socket keep itself alive.
  AppSocket* raw = socket.get();
  auto alive = alive_.watch();
  socket->listen({
      .onData =
          [this, alive, raw](const SocketFrame& frame) {
            if (alive) onFrame(raw, frame);
          },
      .onError =
          [this, alive, raw](std::exception_ptr error) {
            if (alive) socketEnded(raw, std::move(error), false);
          },
      .onDone =
          [this, alive, raw] {
            if (alive) socketEnded(raw, nullptr, false);
          },
  });
}

void GatewayConnection::onFrame(AppSocket* socket, const SocketFrame& frame) {
  if (disposed_ || socket != socket_.get()) return;
  // Any frame counts as a sign of life, even a binary or unreadable one, so this comes before
  // parsing.
  armSilence(kSilenceLimit);
  heardOnCurrentSocket();
  if (frame.binary) return;
  // Not JSON, nested too deep, or not an object: a bad message, ignored.
  auto message = parseBoundedJson(frame.data);
  if (message.is_object()) handle(message);
}

void GatewayConnection::socketEnded(AppSocket* socket, std::exception_ptr error, bool silent) {
  // A socket opened ahead of its ticket can end before connect adopts it. The link has not used it
  // yet, so its end is not reported as the link's end.
  if (preconnect_ && preconnect_->socket.get() == socket && socket != socket_.get()) {
    preconnectEnded(preconnect_, socket);
    return;
  }
  if (!socket_ || socket != socket_.get()) return;
  GatewayEnd end{socket->closeCode(), socket->closeReason(), silent, errorCode_, errorMessage_};
  // Comes before any teardown: when the fallback takes over, the awaited answer stays pending and
  // no end is emitted.
  if (fallBackToTicket(end)) return;
  authPending_.reset();
  stopHeartbeat();
  // Keeps the socket alive to the end of this method, which may be running inside one of that
  // socket's own callbacks.
  auto keep = std::exchange(socket_, nullptr);
  // During a dial a new socket is already on its way, so offers may go on waiting for it.
  betweenSockets_ = !dialling_;
  settleForeground(false);
  if (!answer_.isCompleted()) {
    // The close code picks the error: a final end or 1008 gives GatewayEnded, 4401 gives
    // GatewayTicketExpired, and any other end passes on the socket's own error or, without one,
    // kGatewayClosed.
    if (end.isFinal() || end.closeCode == 1008) {
      answer_.fail(std::make_exception_ptr(GatewayEnded(end)));
    } else if (end.closeCode == 4401) {
      answer_.fail(std::make_exception_ptr(GatewayTicketExpired()));
    } else {
      answer_.fail(error ? error : std::make_exception_ptr(GatewayError(kGatewayClosed)));
    }
  }
  // Last on purpose: a subscriber may connect again or dispose the link from here, and no member
  // is touched afterwards.
  if (!disposed_) ended.emit(end);
}

void GatewayConnection::failAnswer(std::exception_ptr error) {
  if (!answer_.isCompleted()) answer_.fail(std::move(error));
}

void GatewayConnection::settleForeground(bool result) {
  if (foregroundWait_ && !foregroundWait_->isCompleted()) foregroundWait_->complete(result);
}

// ---- sending ----------------------------------------------------------------------------------------------

void GatewayConnection::send(const std::string& type, Payload payload) {
  if (phase() == Phase::ended) {
    debugLog("gateway", type + " not sent: the link has ended");
    return;
  }
  if (parked_) {
    static const std::set<std::string, std::less<>> kPassWhileParked = {"offer", "ice", "ping", "foreground",
                                                                        "client_stats"};
    // Dropped, not queued, so unpark does not replay a visibility from the parked time.
    if (type == "visibility") return;
    if (!kPassWhileParked.contains(type)) {
      parkedOutgoing_.push_back({type, std::move(payload)});
      return;
    }
  }
  if (!socket_) {
    // A ping only means something on a socket.
    if (type != "ping") preSocketQueue_.push_back({type, std::move(payload)});
    return;
  }
  // Copied rather than moved, because the next line still writes the payload.
  if (authPending_ && type != "ping") authPending_->push_back({type, payload});
  socket_->add(frameText(type, payload));
}

Future<std::string> GatewayConnection::negotiate(std::string sdp, std::optional<std::string> videoCodec) {
  if (!canSend() || betweenSockets_) {
    Completer<std::string> closed;
    closed.fail(std::make_exception_ptr(GatewayError(kGatewayClosed)));
    return closed.future();
  }
  // Only a settled completer is replaced. A second offer made before the answer arrives waits on
  // the same completer as the first.
  if (answer_.isCompleted()) answer_ = Completer<std::string>();
  Payload offer;
  offer["sdp"] = std::move(sdp);
  if (videoCodec) offer["video_codec"] = *videoCodec;
  send("offer", std::move(offer));
  // Held candidates follow their offer. Setting the list back to nullopt also ends the holding, so
  // later candidates go straight to send.
  if (auto held = std::exchange(heldCandidates_, std::nullopt)) {
    for (const auto& candidate : *held) send("ice", Payload(candidate));
  }
  return answer_.future();
}

void GatewayConnection::sendIce(const nlohmann::json& candidate) {
  // An empty list means "holding, none yet"; nullopt means candidates are not held.
  if (heldCandidates_) {
    heldCandidates_->push_back(candidate);
    return;
  }
  send("ice", Payload(candidate));
}

// Starts a new, empty list; candidates held earlier and not yet sent are discarded.
void GatewayConnection::holdIceForOffer() { heldCandidates_.emplace(); }

// Picks the video track only if the answer has a video section, no video section is refused and a
// known codec is mapped. An answer with "m=video 9 ..." and "a=rtpmap:96 H264/90000" gives
// videoTrack; with only VP8 mapped it gives pngFrames.
StreamMedia GatewayConnection::mediaForAnswer(std::string_view sdp) {
  std::string text(sdp);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text.find("m=video") == std::string::npos) return StreamMedia::pngFrames;
  bool codec = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    // One refused video section decides at once, even if an earlier line already named a usable
    // codec.
    if (isRejectedVideo(line)) return StreamMedia::pngFrames;
    codec = codec || isVideoCodecMap(line);
    // For a last line without a line break, `end` is the text's size, so `start` passes it and the
    // loop ends.
    start = end + 1;
  }
  return codec ? StreamMedia::videoTrack : StreamMedia::pngFrames;
}

void GatewayConnection::setVisibility(bool visible) {
  // The flags start out false, so nothing is sent until the gateway has named "pauses_hidden".
  if (capabilities_.pausesHidden) send("visibility", {{"visible", visible}});
}

void GatewayConnection::setPlayoutDelay() {
  Payload payload;
  payload["min_ms"] = 0;
  payload["max_ms"] = 0;
  send("playout_delay", std::move(payload));
}

void GatewayConnection::setKeyboardInset(double fraction) {
  // Rounds to four decimals: 0.123456 becomes 1234.56, then 1235, and is sent as 0.1235.
  send("keyboard_inset", {{"fraction", std::round(fraction * 10000.0) / 10000.0}});
}

void GatewayConnection::setKeyboardSync() { send("keyboard_sync", {{"enabled", true}}); }
// object() sends {} as the payload; a default-constructed Payload would be sent as null.
void GatewayConnection::requestClipboard() { send("clipboard_get", Payload::object()); }
void GatewayConnection::sendClientStats(Payload stats) { send("client_stats", std::move(stats)); }
void GatewayConnection::dismissIme() { send("ime_dismiss", Payload::object()); }

void GatewayConnection::sendMicState(std::string state, std::optional<std::string> reason) {
  Payload payload;
  payload["state"] = std::move(state);
  // Without a reason the key is left out rather than sent as null.
  if (reason) payload["reason"] = std::move(*reason);
  send("mic_state", std::move(payload));
}

void GatewayConnection::sendCameraState(std::string state, std::optional<std::string> reason) {
  Payload payload;
  payload["state"] = std::move(state);
  if (reason) payload["reason"] = std::move(*reason);
  send("camera_state", std::move(payload));
}

Future<bool> GatewayConnection::foreground() {
  if (!foregroundWait_) foregroundWait_.emplace();
  auto future = foregroundWait_->future();
  // Nothing could answer now, so the future taken above is settled with false instead of being
  // left to wait.
  if (!canSend() || betweenSockets_) {
    settleForeground(false);
  } else {
    send("foreground", Payload::object());
  }
  return future;
}

// The heartbeat goes on while parked, since "ping" is among the types that pass.
void GatewayConnection::park() { parked_ = true; }

void GatewayConnection::unpark() {
  if (!parked_) return;
  // Cleared first, or send would put the messages straight back into the parked queue. Both lists
  // are taken out before their loops, so a message added meanwhile does not disturb the iteration.
  parked_ = false;
  for (auto& entry : std::exchange(parkedOutgoing_, {})) send(entry.type, std::move(entry.payload));
  for (const auto& message : std::exchange(heldIncoming_, {})) handle(message);
}

// ---- heartbeat and silence ---------------------------------------------------------------------------------

std::int64_t GatewayConnection::nowMicros() const { return clock_.now().time_since_epoch().count(); }

void GatewayConnection::startHeartbeat() {
  // Reset for each socket, so the first beat is not measured against the previous socket's last
  // one.
  lastBeat_ = clock_.monotonicNow();
  armSilence(kSilenceLimit);
  heartbeat_ = clock_.startTimer(kBeatInterval, [this] { beat(); });
}

void GatewayConnection::beat() {
  auto now = clock_.monotonicNow();
  // After a 60 s sleep the silence deadline has passed though the gateway had no chance to be
  // heard, so it gets a fresh 5 s. A beat only slightly late, say after 1.2 s, leaves the deadline
  // alone.
  if (lastBeat_ && now - *lastBeat_ > kLateBeat) armSilence(kSilenceLimit);
  lastBeat_ = now;
  // Each timer runs one beat, so every beat starts the next.
  heartbeat_ = clock_.startTimer(kBeatInterval, [this] { beat(); });
  send("ping", {{"t", nowMicros()}});
}

void GatewayConnection::stopHeartbeat() {
  heartbeat_.cancel();
  silence_.cancel();
  // Without an action, a silence timer that still fires does nothing. This is why connect and
  // resume call watchForSilence again for each new socket.
  silenceAction_ = nullptr;
}

void GatewayConnection::armSilence(std::chrono::microseconds after) {
  silence_ = clock_.startTimer(after, [this] {
    // The action may stop the heartbeat and with it clear itself: run a copy.
    if (auto action = silenceAction_) action();
  });
}

void GatewayConnection::watchForSilence(const std::shared_ptr<AppSocket>& socket) {
  // A weak reference, so that the stored action does not keep a finished socket alive.
  std::weak_ptr<AppSocket> watched = socket;
  silenceAction_ = [this, watched] {
    auto socket = watched.lock();
    if (!socket || socket != socket_) return;
    debugLog("gateway", "nothing heard for 5s, treating the socket as dead");
    // Takes the same path as a normal end, marked as silent. The local reference keeps the socket
    // for the delayed close that follows.
    socketEnded(socket.get(), nullptr, true);
    closeLater(std::move(socket), "keepalive timeout", clock_);
  };
}

void GatewayConnection::checkAlive() {
  if (!socket_ || disposed_) return;
  // Counts as a beat. Otherwise, after a long pause, the next regular beat would look late and
  // stretch the 3 s limit set below back to 5 s.
  lastBeat_ = clock_.monotonicNow();
  armSilence(kAliveCheckLimit);
  send("ping", {{"t", nowMicros()}});
}

}  // namespace zelvo::api
