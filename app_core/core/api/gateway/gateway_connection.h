#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/gateway/gateway_end.h"
#include "core/api/gateway/gateway_records.h"
#include "core/api/web_socket.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/models/stream_quality_choice.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"

namespace zelvo::api {

// What the link dials with: the stream session's gateway address (after the loopback rule) and its ticket.
struct GatewaySession {
  std::string gatewayUrl;
  std::string ticket;
};

// The gateway's capability flags; each "answer", "capabilities" or "session_resume" list replaces all of them.
struct GatewayCapabilities {
  bool multiTouch = false;
  bool canSetRotation = false;
  bool pausesHidden = false;
  bool freshKeyframe = false;
  bool canResume = false;
  bool pasteText = false;
  bool backgroundSessions = false;

  static GatewayCapabilities fromNames(const nlohmann::json& names);
};

// The signalling link to one phone's streaming gateway: a WebSocket of {"type", "payload"} messages that carries
// the media session's offer, answer and candidates, the viewer's control messages and the phone's events. It
// authenticates with the session's ticket, keeps itself alive with a 1 s heartbeat and a 5 s silence limit, can be
// parked while the warm-up holds it, and tells on `ended` how and why it ended. What it learns of gateways goes to
// its client's streaming memory. Main thread only; the owner subscribes to the streams, connects, and disposes it.
class GatewayConnection {
 public:
  using Payload = nlohmann::ordered_json;

  // Where the link is. Messages sent while idle or dialling wait for the next socket (offers first); while parked
  // they wait for the hand-over, but for those the warm-up needs; once ended they are refused with a log line.
  enum class Phase { idle, dialling, open, parked, ended };

  // A link of the client whose streaming memory is `memory` (it outlives the link), on that memory's clock.
  explicit GatewayConnection(StreamingMemory& memory);
  ~GatewayConnection();
  GatewayConnection(const GatewayConnection&) = delete;
  GatewayConnection& operator=(const GatewayConnection&) = delete;

  // A link with no session and no socket: messages sent now wait in the pre-socket queue until `connect`.
  static std::unique_ptr<GatewayConnection> pending(StreamingMemory& memory) {
    return std::make_unique<GatewayConnection>(memory);
  }

  // Dials the gateway with the ticket and starts the link. Fails with GatewayError(kGatewayNoSession) without any
  // session, GatewayError(kGatewayDisposed) when disposed meanwhile, GatewayDialFailed (ticket masked) or the dial's own
  // error.
  Task<void> connect(std::optional<GatewaySession> session = std::nullopt);
  // Dials the same gateway session again with "resume=1" and retires the current socket 10 s later.
  Task<void> resume(GatewaySession session);
  // Ends the link: without `handOver` the socket closes now with 1000, with it 10 s later with 4000.
  Task<void> dispose(bool handOver = false, std::string reason = "viewer closed");

  // `base` + "/v1/connect" (once) + "?ticket=…&resume=1"; the ticket is percent-encoded.
  static std::string connectUrl(std::string_view base, std::optional<std::string_view> ticket, bool resume = false);
  static SocketHeaders clientHeaders();

  // Media session side.
  Future<std::string> negotiate(std::string sdp, std::optional<std::string> videoCodec = std::nullopt);
  void sendIce(const nlohmann::json& candidate);
  void holdIceForOffer();
  std::function<void(const nlohmann::json&)> onRemoteCandidate;
  static StreamMedia mediaForAnswer(std::string_view sdp);

  // Control messages.
  void setVisibility(bool visible);
  void setPlayoutDelay();
  void setKeyboardInset(double fraction);
  void setKeyboardSync();
  void requestClipboard();
  // The payload goes out with its keys in the order given.
  void sendClientStats(Payload stats);
  void sendMicState(std::string state, std::optional<std::string> reason = std::nullopt);
  void sendCameraState(std::string state, std::optional<std::string> reason = std::nullopt);
  void dismissIme();
  void checkAlive();
  // Asks the gateway to promote a background session; true on "foreground_ok".
  Future<bool> foreground();

  // Warm-up hand-over.
  void park();
  void unpark();

  // Opens a socket to the gateway at `address` before the session's ticket exists; `connect` then sends the ticket
  // as the first message on it. False when nothing is dialled (no gateway in the address, one that refuses this or
  // is busy, a link already connected or with a session, or a socket ahead already under way).
  bool preconnect(const std::string& address);
  void dropPreconnect();
  bool isPreconnecting(const std::string& address) const;

  const GatewayCapabilities& capabilities() const { return capabilities_; }
  bool multiTouch() const { return capabilities_.multiTouch; }
  bool canSetRotation() const { return capabilities_.canSetRotation; }
  bool pausesHidden() const { return capabilities_.pausesHidden; }
  bool freshKeyframe() const { return capabilities_.freshKeyframe; }
  bool canResume() const { return capabilities_.canResume; }
  bool pasteText() const { return capabilities_.pasteText; }
  bool backgroundSessions() const { return capabilities_.backgroundSessions; }
  bool qualityFromGateway() const { return qualityFromGateway_; }
  std::optional<int> viewerCount() const { return viewerCount_; }
  Phase phase() const;
  bool isConnected() const { return socket_ != nullptr; }
  // Anything sent now reaches the gateway: at once or with the next socket.
  bool canSend() const { return phase() != Phase::ended; }
  bool isParked() const { return parked_; }

  StreamingMemory& memory() const { return memory_; }

  EventStream<GatewayEnd> ended;
  EventStream<std::chrono::microseconds, StreamQuality> quality;
  EventStream<std::string> clipboard;
  EventStream<std::string> clipboardFailed;
  EventStream<ImeState> ime;
  EventStream<bool> keyboardSync;
  EventStream<std::string> unsupportedType;
  EventStream<bool> multiTouchChanges;
  EventStream<CameraRequest> cameraRequests;
  EventStream<bool> micRequests;
  EventStream<PhoneCallState> callState;
  // The prompt object as sent (its "prompt_id" is a non-empty text).
  EventStream<nlohmann::json> biometricPrompts;
  EventStream<int> viewers;
  EventStream<std::string> phoneBusy;
  EventStream<> iceStalled;
  EventStream<int> rotationTold;
  EventStream<SessionResume> sessionResumes;
  EventStream<StreamQualityChoice, std::string> streamQuality;

 private:
  struct Outgoing {
    std::string type;
    Payload payload;
  };

  // One socket opened ahead of its ticket.
  struct Preconnect {
    std::string key;
    std::string base;
    bool ended = false;  // its dial failed or its socket closed
    Future<void> dial;   // over once the dial attempt is, either way
    std::shared_ptr<AppSocket> socket;
    bool abandoned = false;
  };

  Task<std::shared_ptr<AppSocket>> dialWithTicket(GatewaySession session, bool resume);
  // Socket opened ahead (gateway_preconnect.cpp).
  Task<void> dialAhead(std::shared_ptr<Preconnect> ahead);
  Task<std::shared_ptr<AppSocket>> takePreconnected();
  void preconnectEnded(const std::shared_ptr<Preconnect>& ahead, AppSocket* socket);
  bool fallBackToTicket(const GatewayEnd& end);
  Task<void> redialWithTicket();
  void heardOnCurrentSocket();
  static void closeSocketQuietly(std::shared_ptr<AppSocket> socket, std::optional<int> code, std::string reason);
  void send(const std::string& type, Payload payload);
  void listenTo(const std::shared_ptr<AppSocket>& socket);
  void onFrame(AppSocket* socket, const SocketFrame& frame);
  void socketEnded(AppSocket* socket, std::exception_ptr error, bool silent);
  void failAnswer(std::exception_ptr error);
  void settleForeground(bool result);
  void closeAllStreams();

  void startHeartbeat();
  void stopHeartbeat();
  void beat();
  void armSilence(std::chrono::microseconds after);
  void watchForSilence(const std::shared_ptr<AppSocket>& socket);
  std::int64_t nowMicros() const;

  // Incoming messages (gateway_messages.cpp).
  void handle(const nlohmann::json& message);
  bool heldWhileParked(const std::string& type, const nlohmann::json& payload) const;
  void dispatch(const std::string& type, const nlohmann::json& payload, const nlohmann::json& message);
  void handleError(const nlohmann::json& payload);
  void replaceCapabilities(const nlohmann::json& names);
  void refusesPreconnect(const std::string& key);

  StreamingMemory& memory_;
  Clock& clock_;
  std::optional<GatewaySession> session_;
  std::shared_ptr<AppSocket> socket_;
  bool parked_ = false;
  std::vector<Outgoing> parkedOutgoing_;
  std::vector<nlohmann::json> heldIncoming_;
  std::vector<Outgoing> preSocketQueue_;
  bool dialling_ = false;
  // A socket ended and no connect has begun since: an offer or a promotion asked for now would be answered on a
  // socket that does not exist yet, so they fail at once; other messages wait for the next socket.
  bool betweenSockets_ = false;
  Completer<std::string> answer_;
  std::optional<Completer<bool>> foregroundWait_;
  Timer heartbeat_;
  Timer silence_;
  std::function<void()> silenceAction_;
  std::optional<MonotonicTime> lastBeat_;
  std::optional<std::string> errorCode_;
  std::optional<std::string> errorMessage_;
  bool disposed_ = false;
  std::optional<std::vector<nlohmann::json>> heldCandidates_;
  GatewayCapabilities capabilities_;
  bool qualityFromGateway_ = false;
  std::optional<int> viewerCount_;
  std::shared_ptr<Preconnect> preconnect_;
  std::optional<std::vector<Outgoing>> authPending_;
  bool fellBackAfterRefusal_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::api
