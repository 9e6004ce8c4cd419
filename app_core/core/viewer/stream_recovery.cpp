/*
 * Decides what happens when a running stream breaks: wait, resume on a new socket, reconnect or
 * hold. ICE, peer and gateway events come in through the on... methods, and a drop goes through
 * linkDropped to the reconnector, whose callback lands in autoReconnect. That either starts
 * beginResume or asks the host for a new attempt. While a resume runs, resume_ is set and further
 * failures end in resumeFell instead of a second drop. Drops are ignored while an attempt is
 * opening, and those that come while the app is away are kept for cameBack().
 */
#include "core/viewer/stream_recovery.h"

#include "core/api/api_exception.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::viewer {

using api::IceConnectionState;
using api::PeerConnectionState;

namespace {

// An empty state equals neither value, so a peer that has not reported yet does not count as dead.
bool deadPeer(std::optional<PeerConnectionState> state) {
  return state == PeerConnectionState::failed || state == PeerConnectionState::closed;
}

}  // namespace

StreamRecovery::StreamRecovery(RecoveryHost& host, PhoneStream& stream, Clock& clock)
    : host_(host), stream_(stream), clock_(clock) {
  stream_.onReconnectDue = [this](const std::string& why) { autoReconnect(why); };
}

// The callback captures `this` and the stream is only referenced here, so it must not be left
// pointing at a destroyed object.
StreamRecovery::~StreamRecovery() { stream_.onReconnectDue = nullptr; }

// ---- Watchdogs -------------------------------------------------------------------------------------------------------

void StreamRecovery::armIceDeadline() {
  iceDeadline_.cancel();
  if (iceUp_ || iceGaveUp_ || host_.pictureThere()) return;
  iceDeadline_ = clock_.startTimer(kIceDeadline, [this] { iceNotUp("ice not connected within 4s"); });
}

void StreamRecovery::iceNotUp(const std::string& why) {
  if (inFlight() || host_.held() || iceUp_ || iceGaveUp_ || host_.pictureThere()) return;
  iceDeadline_.cancel();
  // Stays set until newAttempt(), so neither a second call nor a newly armed deadline can drop the
  // same attempt twice.
  iceGaveUp_ = true;
  debugLog("viewer[ice]", why);
  host_.openingOver();
  linkDropped(why);
}

void StreamRecovery::onIceState(IceConnectionState state) {
  iceState_ = state;
  switch (state) {
    case IceConnectionState::connected:
    case IceConnectionState::completed:
      iceDropTimer_.cancel();
      iceUp_ = true;
      iceDeadline_.cancel();
      // A resume needs both the gateway's yes and ICE up, in either order. If ICE comes first,
      // onSessionResume() finds it in iceState_ and finishes there.
      if (resume_ && resume_->answered) resumeHeld();
      return;
    case IceConnectionState::failed:
      iceDropTimer_.cancel();
      // A failure while away starts nothing, but iceState_ already holds it, so streamHealthy()
      // finds it on the return.
      if (inFlight() || away()) return;
      if (!resume_) {
        debugLog("viewer[ice]", "failed, reconnecting");
        linkDropped("ice failed");
      } else {
        resumeFell("ice failed");
      }
      return;
    case IceConnectionState::disconnected:
      // A repeated disconnected does not restart a pending timer, so the second of grace counts
      // from the first one.
      if (inFlight() || iceDropTimer_.pending() || away() || resume_) return;
      iceDropTimer_ = clock_.startTimer(kIceGrace, [this] {
        // Checked again because an attempt, a resume or an absence may have begun during the
        // grace.
        if (inFlight() || away() || resume_) return;
        debugLog("viewer[ice]", "still disconnected after 1s, reconnecting");
        linkDropped("ice disconnected");
      });
      return;
    case IceConnectionState::fresh:
    case IceConnectionState::checking:
    case IceConnectionState::closed:
      return;
  }
}

void StreamRecovery::onPeerState(PeerConnectionState state) {
  if (!deadPeer(state) || inFlight()) return;
  const std::string name(api::stateName(state));
  if (!resume_) {
    debugLog("viewer[webrtc]", name + ", reconnecting");
    linkDropped("peer connection " + name);
  } else {
    resumeFell("peer connection " + name);
  }
}

// ---- Drops and reconnects ----------------------------------------------------------------------------------------------

void StreamRecovery::linkDropped(const std::string& why, const std::optional<api::GatewayEnd>& end, bool resume) {
  if (away()) {
    debugLog("viewer[lifecycle]", why + " while away, left for the return");
    reconnectOnReturn_ = true;
    return;
  }
  // A reconnect already pending keeps its earlier choice.
  if (!stream_.reconnector().isScheduled()) resumeNext_ = resume;
  // False means that no reconnect is coming, so the attempt is torn down and the viewer holds with
  // a message instead of waiting for nothing.
  if (stream_.reconnector().dropped(why, end)) return;
  dropAttempt();
  host_.hold(kKeepsDropping);
}

void StreamRecovery::autoReconnect(const std::string& why) {
  if (host_.held() || inFlight()) return;
  if (away()) {
    reconnectOnReturn_ = true;
    return;
  }
  // The choice is used up here, so a resume that cannot be tried falls straight to a new attempt
  // and the next drop decides afresh.
  if (std::exchange(resumeNext_, false)) {
    if (std::optional<std::string> reason = noResume(); !reason) {
      spawn("viewer", "resuming the session", beginResume(why), alive_.token());
      return;
    } else {
      debugLog("viewer[resume]", "not tried, " + *reason + " (" + why + ")");
    }
  }
  host_.openingOver();
  host_.reconnect(why, false);
}

StreamRecovery::AfterFailure StreamRecovery::retryAfterFailure(const std::string& why, bool reconnecting) {
  // Only an automatic reconnection is retried. A first opening that fails is reported as
  // notRetried and left to the caller.
  if (host_.held() || !reconnecting || !stream_.reconnector().active()) return AfterFailure::notRetried;
  return stream_.reconnector().failed(why) ? AfterFailure::retrying : AfterFailure::gaveUp;
}

void StreamRecovery::onGatewayEnded(const api::GatewayEnd& end) {
  if (inFlight()) return;
  if (!resume_) {
    // An end without a close code also differs from 1001, so it asks for a resume too; 1001 asks
    // for a new attempt.
    linkDropped(end.silent ? "gateway went silent" : "gateway closed", end, end.closeCode != 1001);
  } else if (resume_->asked) {
    // A refused ticket must not be offered again by the attempt that follows.
    if (end.closeCode == 4401 && stream_.tickets().held()) stream_.tickets().gone();
    resumeFell("socket closed (" + (end.closeCode ? std::to_string(*end.closeCode) : std::string("-")) + ")");
  }
}

void StreamRecovery::renewForFingerprint() {
  if (inFlight() || host_.held()) return;
  if (stream_.tickets().held()) stream_.tickets().gone();
  // No resume is asked for, since keeping the peer connection would keep the very stream that is
  // to be renewed.
  linkDropped("fingerprint unlock turned on");
}

void StreamRecovery::dropAttempt() {
  iceDropTimer_.cancel();
  forgetResume();
  stream_.dropAttempt("reconnecting", false, true);
}

// Clears the per-attempt state so that timers and ICE states of the old peer connection cannot
// judge the new one. reconnectOnReturn_ and noResumeUntil_ stay, as both are about the app's
// absence and not about an attempt.
void StreamRecovery::newAttempt() {
  stream_.reconnector().cancel();
  forgetResume();
  resumeNext_ = false;
  iceDeadline_.cancel();
  iceDropTimer_.cancel();
  iceUp_ = false;
  iceGaveUp_ = false;
  iceState_.reset();
}

void StreamRecovery::held() {
  iceDeadline_.cancel();
  iceDropTimer_.cancel();
  stream_.reconnector().reset();
  // Left set, it would make the next return treat the held stream as a drop still to be mended.
  reconnectOnReturn_ = false;
  forgetResume();
  resumeNext_ = false;
}

// ---- Resume --------------------------------------------------------------------------------------------------------

std::optional<std::string> StreamRecovery::noResume() const {
  api::GatewayConnection* link = stream_.link();
  api::WebRtcSession* media = stream_.media();
  if (!link || !media) return "no connection to keep";
  if (!link->canResume()) return "the gateway has not offered it";
  if (!host_.pictureThere()) return "no picture yet";
  if (deadPeer(media->lastConnectionState())) return "the peer connection has failed";
  // Disconnected is not refused here: ICE may still come back, and after the gateway's answer it
  // has kResumeIce to do so.
  if (iceState_ == IceConnectionState::failed || iceState_ == IceConnectionState::closed) {
    return "the peer connection has failed";
  }
  // The input channel is judged only once the peer has reported a state; before that it may simply
  // not be open yet.
  if (media->lastConnectionState() && !media->isInputOpen()) return "the input channel has closed";
  if (!stream_.tickets().live()) return "past the gateway's hold";
  // Set by a return after 30 s or more away. Back at second 45, a resume is refused until second
  // 49 and allowed from then on.
  if (noResumeUntil_ && clock_.monotonicNow() < *noResumeUntil_) return "away for longer than the gateway's hold";
  return std::nullopt;
}

Task<void> StreamRecovery::beginResume(std::string why) {
  const AliveWatch alive = alive_.watch();
  // Each resume gets its own number. After a wait, current(id) tells whether resume_ is still this
  // one, or was forgotten or replaced meanwhile.
  const int id = ++resumes_;
  resume_ = Resume{.reason = why, .startedAt = clock_.monotonicNow(), .id = id};
  debugLog("viewer[resume]", "asking to keep the peer connection (" + why + ", ice " + iceName() + ")");
  // One 5 s limit covers both getting the ticket and dialling the socket.
  resumeTimer_ = clock_.startTimer(kResumeSocket, [this] { resumeFell("no socket within 5s"); });
  api::GatewayConnection* link = stream_.link();
  try {
    std::optional<api::ApiStreamSession> ticket = stream_.tickets().reusable();
    if (!ticket) ticket = co_await stream_.tickets().reissue();
    // `alive` must be tested first, as current() reads members of an object that may be gone.
    if (!alive || !current(id)) co_return;
    if (!ticket) {
      resumeFell("no ticket for this session");
      co_return;
    }
    // Set before the dial, so that a close during it reaches resumeFell() through
    // onGatewayEnded().
    resume_->asked = true;
    co_await stream_.resumeLink(*ticket);
    if (!alive) co_return;
    if (link == stream_.link()) stream_.tickets().opened();
  } catch (const api::ApiException& refusal) {
    if (alive && current(id)) resumeFell("ticket renewal failed (" + refusal.code() + ")");
    co_return;
  } catch (const std::exception&) {
    if (alive && current(id)) resumeFell("dial failed");
    co_return;
  }
  // The answer may have come before the dial's coroutine continues. resumeTimer_ may then already
  // be timing the ICE wait, and starting it here would replace that wait.
  if (current(id) && !resume_->answered) {
    resumeTimer_ = clock_.startTimer(kResumeAnswer, [this] { resumeFell("no session_resume within 2s"); });
  }
}

void StreamRecovery::onSessionResume(const api::SessionResume& answer) {
  // A late answer with no resume running, or a second one to the same resume, is ignored.
  if (!resume_ || resume_->answered) return;
  resume_->answered = true;
  resumeTimer_.cancel();
  if (!answer.resumed) {
    resumeFell("the gateway said " + answer.reason.value_or("no"));
    return;
  }
  debugLog("viewer[resume]", "gateway keeps it after " + std::to_string(resumeMs()) + " ms (its ice " +
                                 answer.iceState.value_or("-") + ", peer " + answer.peerState.value_or("-") +
                                 "; here " + iceName() + ")");
  host_.resumed();
  // The host's code ran in between, so the resume is looked up again before its timer is set.
  if (!resume_) return;
  // If ICE never went down no new state will arrive to finish the resume, so it is finished here.
  // Otherwise onIceState() has 3 s to do it.
  if (iceState_ == IceConnectionState::connected || iceState_ == IceConnectionState::completed) {
    resumeHeld();
  } else {
    resumeTimer_ = clock_.startTimer(kResumeIce,
                                     [this] { resumeFell("peer connection not connected 3s after session_resume"); });
  }
}

void StreamRecovery::resumeHeld() {
  if (!resume_) return;
  // Copied out first, as forgetResume() destroys the record that both values come from.
  const std::string reason = resume_->reason;
  const long long ms = resumeMs();
  forgetResume();
  debugLog("viewer[resume]", "resumed in " + std::to_string(ms) + " ms (" + reason + ")");
  stream_.reconnector().succeeded();
}

// Ends the running resume and goes straight to the host for a new attempt, without another turn of
// the reconnector's back-off. With no resume running it does nothing, so several failures of one
// resume lead to one fallback.
void StreamRecovery::resumeFell(const std::string& why) {
  if (!resume_) return;
  const std::string reason = resume_->reason;
  const std::string after = std::to_string(resumeMs()) + " ms, " + why;
  forgetResume();
  if (away()) {
    debugLog("viewer[resume]", "fell through after " + after + "; left for the return (" + reason + ")");
    reconnectOnReturn_ = true;
    return;
  }
  api::GatewayConnection* link = stream_.link();
  // With a connected link, as after a refused resume, a new offer on the same socket is enough.
  // Without one, as after a failed dial, everything is built again.
  const bool onSocket = link && link->isConnected();
  debugLog("viewer[resume]", "fell back after " + after + "; " +
                                 (onSocket ? "new offer on this socket" : "full reconnect") + " (" + reason + ")");
  host_.openingOver();
  host_.reconnect("resume fell back, " + why + ": " + reason, onSocket);
}

void StreamRecovery::forgetResume() {
  resume_.reset();
  resumeTimer_.cancel();
}

long long StreamRecovery::resumeMs() const {
  if (!resume_) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - resume_->startedAt).count();
}

std::string StreamRecovery::iceName() const { return iceState_ ? std::string(api::stateName(*iceState_)) : "-"; }

// ---- Away and back ---------------------------------------------------------------------------------------------------

void StreamRecovery::wentAway() {
  if (!awaySince_) awaySince_ = clock_.monotonicNow();
}

void StreamRecovery::cameBack() {
  if (!awaySince_) return;
  // Emptied before the check, because linkDropped() would otherwise still see the app as away and
  // put the reconnect off again.
  const MonotonicTime since = *std::exchange(awaySince_, std::nullopt);
  checkTransportOnResume(since);
}

void StreamRecovery::checkTransportOnResume(MonotonicTime since) {
  const bool left = std::exchange(reconnectOnReturn_, false);
  // A resume already under way has its own time limits and is left to them.
  if (resume_) return;
  const auto away = clock_.monotonicNow() - since;
  if (away >= kLongAway) noResumeUntil_ = clock_.monotonicNow() + kNoResumeAfterLongAway;
  if (!left && streamHealthy()) {
    // The states can look fine although the network changed during the absence, so the link is
    // probed.
    if (api::GatewayConnection* link = stream_.link()) link->checkAlive();
    return;
  }
  debugLog("viewer[lifecycle]", "transport dead after " +
                                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(away).count()) +
                                    "s away, reconnecting");
  stream_.reconnector().reset();
  linkDropped("back from background, transport dead", std::nullopt, true);
}

bool StreamRecovery::iceLostNow() const {
  return iceState_ == IceConnectionState::disconnected || iceState_ == IceConnectionState::failed ||
         iceState_ == IceConnectionState::closed;
}

bool StreamRecovery::streamHealthy() const {
  // Here true means that there is nothing to mend: an attempt in flight, a problem on screen or a
  // missing link is not this check's to reconnect.
  if (inFlight() || host_.problemShown()) return true;
  api::GatewayConnection* link = stream_.link();
  api::WebRtcSession* media = stream_.media();
  if (!link || !media) return true;
  if (!link->isConnected() || deadPeer(media->lastConnectionState()) || iceLostNow()) return false;
  // While the loader is up or the peer has reported nothing, a closed input channel is no sign of
  // a break.
  if (host_.opening() || !media->lastConnectionState()) return true;
  return media->isInputOpen();
}

}  // namespace zelvo::viewer
