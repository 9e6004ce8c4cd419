#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/cloud_phone_api_fwd.h"
#include "core/api/dto/stream_session_views.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/frame_sink.h"
#include "core/api/webrtc/stream_reconnector.h"
#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/state/phone_warmups.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"

namespace zelvo {

// Where an opening attempt is: obtaining the stream session, opening the gateway socket, negotiating the media.
enum class StreamStep { session, dial, webrtc };
std::string_view streamStepName(StreamStep step);

// How one opening attempt may start.
struct StreamOpen {
  // The stream session to use (a ticket in hand, a renewed one); none asks for one the usual way.
  std::optional<Future<api::ApiStreamSession>> ticket;
  // Keeps the current link and its open socket and negotiates again over it.
  bool reuseLink = false;
  // Where the phone's gateway probably is, so the socket can be opened before the session arrives.
  std::optional<std::string> gatewayHint;
};

// How an opening attempt ended when it did not fail.
enum class StreamOpened {
  negotiated,  // the media is negotiated; the picture is on its way
  stale,       // a newer attempt or `close` replaced it; what it got was let go
};

// One phone's streaming topology, wired in one place: the gateway link, the media session into a FrameSink, the
// stream session held by the ticket keeper, the warm phone taken over from the warm-up, and reconnection. Each
// `open` is one attempt of a growing generation; an attempt overtaken by a newer one releases what it obtained and
// reports `stale`. Events of whichever link and media session are current reach the streams below, so an owner
// subscribes once. Main thread only; no GTK.
class PhoneStream {
 public:
  static constexpr std::chrono::milliseconds kCloseHeldLimit{1500};

  // `warmups` (optional) gives a warm phone to the first attempt that has no ticket of its own.
  PhoneStream(api::CloudPhoneApi& api, std::string deviceId, api::FrameSink& sink, api::WebRtcOptions options,
              PhoneWarmups* warmups, Clock& clock);
  ~PhoneStream();
  PhoneStream(const PhoneStream&) = delete;
  PhoneStream& operator=(const PhoneStream&) = delete;

  // One attempt, top to bottom: warm phone or new link and media, the offer ahead when ICE servers are known, the
  // socket ahead, the stream session, the dial, the negotiation. Fails with the failing step's error (`step()` says
  // which step); a service refusal or an expired ticket marks the held ticket spent first.
  [[nodiscard]] Task<StreamOpened> open(StreamOpen how = {});
  // A stream session for a retry: the ticket in hand or a renewed one while the keeper is live and the user did not
  // ask, else a new session.
  Future<api::ApiStreamSession> ticketFor(bool asked);
  // Ends the current attempt: its subscriptions go, its media and link are disposed (not awaited), later events of
  // its runs are dropped. The stream session stays with the ticket keeper.
  // With `handOver` the link's socket closes a little later instead of at once.
  void dropAttempt(std::string reason = "a retry replaced it", bool keepLink = false, bool handOver = false);
  // Dials the current link's gateway session again on a new socket with "resume=1", keeping the media session (and
  // so the peer connection). Fails with the dial's error; GatewayError(kGatewayNoSession) without a link.
  [[nodiscard]] Task<void> resumeLink(api::ApiStreamSession session);
  // Ends everything: the attempt, the reconnector, the ticket keeper's hold, and the stream session on the service
  // (not awaited). Gives the id of the session it closed, if any.
  std::optional<std::string> close();

  // Reconnection after a drop: off by default. When on, a reconnectable end of the link or a failed peer connection
  // schedules a new attempt on the kept ticket through the back-off.
  void setAutoReconnect(bool on) { autoReconnect_ = on; }
  // When set, a due reconnect is the owner's to decide (resume, new attempt, nothing) instead of a new attempt here.
  std::function<void(const std::string& reason)> onReconnectDue;
  api::StreamReconnector& reconnector() { return reconnector_; }

  // Asked before a new session is created: an early session the app holds for this phone, and work that must
  // happen first (the default resolution). Both optional.
  std::function<std::optional<Future<api::ApiStreamSession>>()> takeEarlySession;
  std::function<Task<void>()> beforeNewSession;

  const std::string& deviceId() const { return deviceId_; }
  int attempt() const { return attempt_; }
  StreamStep step() const { return step_; }
  bool isOpening() const { return inFlight_; }
  bool isNegotiated() const { return negotiated_; }
  api::GatewayConnection* link() { return link_.get(); }
  api::WebRtcSession* media() { return media_.get(); }
  api::StreamTicketKeeper& tickets() { return tickets_; }
  const std::optional<std::string>& sessionId() const { return sessionId_; }
  // Host and port of the gateway in use ("" when unknown).
  const std::string& gatewayHost() const { return gatewayHost_; }
  // How old the warm phone taken over by the current attempt was when taken; none without one.
  std::optional<std::chrono::milliseconds> warmAge() const { return warmAge_; }
  // The first instant each open step of the current attempt was reached: "session", "socket", then the media's
  // "answer", "applied", "ice", "track", "frame".
  std::map<std::string, MonotonicTime> openSteps() const;
  bool sendInput(const nlohmann::ordered_json& message);
  void setAudioMuted(bool muted);

  // Of the current attempt, whatever link and media session it uses.
  EventStream<StreamStep> stepChanged;
  EventStream<> negotiated;
  EventStream<> videoReady;
  EventStream<std::vector<std::uint8_t>> stillFrames;
  EventStream<bool> audioReady;
  EventStream<> inputOpened;
  EventStream<api::PeerConnectionState> connectionState;
  EventStream<api::IceConnectionState> iceState;
  EventStream<api::GatewayEnd> ended;
  EventStream<api::SessionResume> sessionResumes;
  // The phone's clipboard text, and a read of it the phone refused (its reason).
  EventStream<std::string> clipboard;
  EventStream<std::string> clipboardFailed;
  // A new link of an attempt is in place (its messages wait for its socket); the phone's keyboard, the answer to
  // keyboard sync and message types the gateway does not know.
  EventStream<> linkReady;
  EventStream<api::ImeState> ime;
  EventStream<bool> keyboardSync;
  EventStream<std::string> unsupportedType;
  // The gateway saw no ICE checks from this side.
  EventStream<> iceStalled;
  EventStream<std::string> phoneBusy;
  EventStream<int> viewers;
  // The gateway heartbeat's round trip, and a picture level the gateway announced (with its reason).
  EventStream<std::chrono::microseconds> heartbeat;
  EventStream<StreamQualityChoice, std::string> streamQuality;
  // A reconnect attempt was scheduled (the reason) or given up (none).
  EventStream<std::optional<std::string>> reconnecting;

 private:
  Task<StreamOpened> run(StreamOpen how, int generation);
  Task<std::shared_ptr<WarmPhone>> promote(std::shared_ptr<WarmPhone> warm);
  Task<api::ApiStreamSession> newSession(std::optional<std::string> guess);
  Task<api::ApiStreamSession> renewedOrNew();
  std::optional<std::string> lastGateway() const;
  void takeOver(const std::shared_ptr<WarmPhone>& warm);
  void subscribe(int generation);
  void setStep(StreamStep step);
  void prewarm(const std::optional<std::string>& guess);
  void letGoAbandoned(Future<api::ApiStreamSession> session);
  void markSpent();
  void reconnectDue(const std::string& reason);
  void droppedBy(const std::string& reason, const std::optional<api::GatewayEnd>& end);
  bool stale(int generation) const { return generation != attempt_ || closed_; }

  api::CloudPhoneApi& api_;
  std::string deviceId_;
  api::FrameSink& sink_;
  api::WebRtcOptions options_;
  PhoneWarmups* warmups_;
  Clock& clock_;
  api::StreamTicketKeeper tickets_;
  api::StreamReconnector reconnector_;
  std::unique_ptr<api::GatewayConnection> link_;
  std::unique_ptr<api::WebRtcSession> media_;
  std::shared_ptr<WarmPhone> warm_;
  std::vector<ScopedConnection> subscriptions_;
  std::optional<std::string> sessionId_;
  std::string gatewayHost_;
  std::optional<std::chrono::milliseconds> warmAge_;
  std::map<std::string, MonotonicTime> steps_;
  StreamStep step_ = StreamStep::session;
  int attempt_ = 0;
  bool inFlight_ = false;
  bool negotiated_ = false;
  bool autoReconnect_ = false;
  bool closed_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo
