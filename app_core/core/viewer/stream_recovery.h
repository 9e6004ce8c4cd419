#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/api/gateway/gateway_end.h"
#include "core/api/gateway/gateway_records.h"
#include "core/api/webrtc/webrtc_states.h"
#include "core/stream/phone_stream.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::viewer {

// What the recovery needs of the viewer it serves.
class RecoveryHost {
 public:
  virtual ~RecoveryHost() = default;
  // A video or still picture is shown.
  virtual bool pictureThere() const = 0;
  virtual bool held() const = 0;
  // The loader is up (an attempt or the wait for its picture).
  virtual bool opening() const = 0;
  virtual bool problemShown() const = 0;
  // The loader goes down; nothing else changes.
  virtual void openingOver() = 0;
  // A new attempt marked as reconnecting; `onSocket` keeps the link and its open socket for a new offer.
  virtual void reconnect(std::string why, bool onSocket) = 0;
  virtual void hold(std::string message) = 0;
  // The gateway kept the session: what it was told on the old socket is told again.
  virtual void resumed() = 0;
};

// How the viewer notices a broken stream and mends it: the ICE deadline and grace, a failed peer connection, the
// gateway's end, resuming the session on a new socket while keeping the peer connection, a new attempt on the
// reconnector's back-off, holding when it must stop, and drops while the app is away left for its return.
// Main thread only; all waits on the injected clock.
class StreamRecovery {
 public:
  static constexpr std::chrono::seconds kIceDeadline{4};
  static constexpr std::chrono::seconds kIceGrace{1};
  static constexpr std::chrono::seconds kResumeSocket{5};
  static constexpr std::chrono::seconds kResumeAnswer{2};
  static constexpr std::chrono::seconds kResumeIce{3};
  static constexpr std::chrono::seconds kLongAway{30};
  static constexpr std::chrono::seconds kNoResumeAfterLongAway{4};
  static inline const std::string kKeepsDropping = "The connection keeps dropping. Try again in a moment.";

  StreamRecovery(RecoveryHost& host, PhoneStream& stream, Clock& clock);
  ~StreamRecovery();
  StreamRecovery(const StreamRecovery&) = delete;
  StreamRecovery& operator=(const StreamRecovery&) = delete;

  // ---- From the viewer's flows ----
  // Negotiation is done: ICE has 4 s to come up.
  void armIceDeadline();
  // A new attempt starts: what belonged to the old one goes.
  void newAttempt();
  // The viewer holds: nothing is retried by itself any more.
  void held();
  // What follows a failed attempt: another one scheduled; nothing, as it was no automatic reconnection; or
  // nothing, as the reconnector gave up after its last attempt.
  enum class AfterFailure { retrying, notRetried, gaveUp };
  AfterFailure retryAfterFailure(const std::string& why, bool reconnecting);
  // The gateway link ended with a non-final end.
  void onGatewayEnded(const api::GatewayEnd& end);
  void onIceState(api::IceConnectionState state);
  void onPeerState(api::PeerConnectionState state);
  void onSessionResume(const api::SessionResume& answer);
  void iceNotUp(const std::string& why);
  // The phone's fingerprint unlock was turned on: the stream is renewed through a drop.
  void renewForFingerprint();

  // ---- The app away and back ----
  // Kept from the first hiding until the return.
  void wentAway();
  // The app is back: a drop left for the return, or a dead transport, reconnects; a healthy one is only pinged.
  void cameBack();
  bool away() const { return awaySince_.has_value(); }

  // ---- Read by tests and the viewer ----
  std::optional<std::string> noResume() const;
  bool streamHealthy() const;
  bool iceLostNow() const;
  bool resuming() const { return resume_.has_value(); }
  bool iceUp() const { return iceUp_; }
  std::optional<api::IceConnectionState> iceState() const { return iceState_; }

 private:
  struct Resume {
    std::string reason;
    MonotonicTime startedAt;
    bool asked = false;
    bool answered = false;
    int id = 0;
  };

  void linkDropped(const std::string& why, const std::optional<api::GatewayEnd>& end = std::nullopt,
                   bool resume = false);
  void autoReconnect(const std::string& why);
  Task<void> beginResume(std::string why);
  void resumeHeld();
  void resumeFell(const std::string& why);
  void forgetResume();
  void dropAttempt();
  void checkTransportOnResume(MonotonicTime since);
  bool inFlight() const { return stream_.isOpening(); }
  bool current(int id) const { return resume_ && resume_->id == id; }
  long long resumeMs() const;
  std::string iceName() const;

  RecoveryHost& host_;
  PhoneStream& stream_;
  Clock& clock_;
  Timer iceDeadline_;
  Timer iceDropTimer_;
  Timer resumeTimer_;
  bool iceUp_ = false;
  bool iceGaveUp_ = false;
  std::optional<api::IceConnectionState> iceState_;
  std::optional<Resume> resume_;
  int resumes_ = 0;
  bool resumeNext_ = false;
  std::optional<MonotonicTime> noResumeUntil_;
  std::optional<MonotonicTime> awaySince_;
  bool reconnectOnReturn_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
