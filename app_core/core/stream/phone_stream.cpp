/*
 * Brings up a phone's stream in numbered attempts. open drops the previous attempt, then run gets
 * a session, dials the gateway and negotiates the media, adopting a warm phone when there is one.
 * Since dropAttempt raises attempt_, a coroutine that resumes late can tell it was replaced; it
 * has to check `alive` before reading any member. Link and media events are passed on for the
 * current attempt alone. A drop goes through droppedBy to the reconnector, whose callback,
 * reconnectDue, opens the next attempt with a ticket from ticketFor.
 */
#include "core/stream/phone_stream.h"

#include <glib.h>

#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/web_socket.h"
#include "core/platform/web_address.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/failure_text.h"
#include "core/util/gptr.h"

namespace zelvo {

using api::ApiStreamSession;

namespace {

std::string area(StreamStep step) { return "viewer[" + std::string(streamStepName(step)) + "]"; }

// "host:port" of a gateway address, "" when it does not parse.
std::string hostAndPort(const std::string& address) {
  std::optional<WebAddress> parsed = WebAddress::parse(address);
  if (!parsed) return "";
  if (parsed->port() > 0) return parsed->hostAsWritten() + ":" + std::to_string(parsed->port());
  return parsed->hostAsWritten();
}

// Wraps a session already in hand as a completed future, so ticketFor can return it like one still
// being fetched.
Future<ApiStreamSession> readyWith(ApiStreamSession session) {
  Completer<ApiStreamSession> done;
  done.complete(std::move(session));
  return done.future();
}

// The media goes before the link it talks through; a warm phone's relay sink lives until both are gone.
Task<void> disposeAttempt(std::unique_ptr<api::WebRtcSession> media, std::unique_ptr<api::GatewayConnection> link,
                          std::shared_ptr<WarmPhone> warm, std::string reason, bool handOver = false) {
  // The parameters live in the coroutine's frame, so the disposal can finish after the PhoneStream
  // that spawned it is gone.
  if (media) co_await media->dispose();
  if (link) co_await link->dispose(handOver, std::move(reason));
  (void)warm;
}

Task<void> closeOnService(api::CloudPhoneApi* api, std::string sessionId) {
  co_await api->closeStreamSession(std::move(sessionId));
}

// Waits for the session of a replaced attempt and closes it on the service, unless its id is
// `kept`: that session is still in use by the tickets.
Task<void> letGoWhenIn(Future<ApiStreamSession> session, api::CloudPhoneApi* api, std::optional<std::string> kept) {
  ApiStreamSession arrived = co_await session;
  if (kept && *kept == arrived.sessionId()) co_return;
  debugLog("viewer[retry]", "closing " + arrived.sessionId() + ", its attempt was replaced");
  co_await api->closeStreamSession(arrived.sessionId());
}

}  // namespace

std::string_view streamStepName(StreamStep step) {
  switch (step) {
    case StreamStep::session: return "session";
    case StreamStep::dial: return "dial";
    case StreamStep::webrtc: return "webrtc";
  }
  return "session";
}

PhoneStream::PhoneStream(api::CloudPhoneApi& api, std::string deviceId, api::FrameSink& sink,
                         api::WebRtcOptions options, PhoneWarmups* warmups, Clock& clock)
    : api_(api),
      deviceId_(std::move(deviceId)),
      sink_(sink),
      options_(std::move(options)),
      warmups_(warmups),
      clock_(clock),
      tickets_(api, clock),
      reconnector_([this](const std::string& reason) { reconnectDue(reason); }, clock) {
  options_.serviceUrl = api.baseUrl();
}

PhoneStream::~PhoneStream() {
  // The listeners capture `this`, so they go before anything else. The disposal is spawned without
  // the alive token and owns what it is given.
  subscriptions_.clear();
  if (media_ || link_) {
    spawn("stream", "ending the stream", disposeAttempt(std::move(media_), std::move(link_), std::move(warm_),
                                                       "viewer closed"));
  }
}

// ---- One attempt -----------------------------------------------------------------------------------------------------

Task<StreamOpened> PhoneStream::open(StreamOpen how) {
  const bool reuse = how.reuseLink && link_ != nullptr;
  dropAttempt("a retry replaced it", reuse);
  closed_ = false;
  // Read after dropAttempt, which raises attempt_; a number read earlier would be out of date from
  // the start.
  const int generation = attempt_;
  const AliveWatch alive = alive_.watch();
  std::exception_ptr failure;
  try {
    co_return co_await run(std::move(how), generation);
  } catch (const Cancelled&) {
    // Cancellation goes straight to the caller, past the failure handling below.
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // Has to come before stale(), which belongs to this object. A replaced attempt's failure is
  // logged and reported as stale, because the state now belongs to a newer attempt.
  if (!alive) co_return StreamOpened::stale;
  if (stale(generation)) {
    debugLog(area(step_), "abandoned attempt ended (" + failureText(failure) + ")");
    co_return StreamOpened::stale;
  }
  inFlight_ = false;
  markSpent();
  try {
    // Rethrown here just to learn its type: an ApiException also drops the socket dialled ahead.
    // The last rethrow hands the same failure to the caller.
    std::rethrow_exception(failure);
  } catch (const api::ApiException&) {
    if (link_) link_->dropPreconnect();
  } catch (...) {
  }
  std::rethrow_exception(failure);
}

// Carries one attempt through its three steps. It returns stale as soon as it finds itself
// replaced and throws when the attempt itself fails; open sorts out the two.
Task<StreamOpened> PhoneStream::run(StreamOpen how, int generation) {
  const AliveWatch alive = alive_.watch();
  inFlight_ = true;
  setStep(StreamStep::session);

  // The warm phone the user's press prepared, unless this attempt comes with a session or socket of its own.
  std::shared_ptr<WarmPhone> warm;
  if (!how.ticket && !how.reuseLink && warmups_) warm = warmups_->take(deviceId_);
  if (warm && warm->backgroundSession) {
    // May come back null, in which case the attempt goes on as a cold one with its own link, media
    // and session.
    warm = co_await promote(warm);
    if (!alive) co_return StreamOpened::stale;
    if (stale(generation)) {
      // Replaced while promoting: the warm parts had not reached media_ and link_, so dropAttempt
      // could not dispose of them. They and their session are let go here.
      if (warm) {
        spawn("stream", "letting a promoted phone go",
              disposeAttempt(std::move(warm->media), std::move(warm->connection), warm, "a retry replaced it"));
        spawn("stream", "closing a replaced session", letGoWhenIn(*warm->backgroundSession, &api_, std::nullopt));
      }
      co_return StreamOpened::stale;
    }
  }
  // Worked out again after the promotion, which may have cleared `warm`. When true, the session
  // comes with the warm phone and no new one is requested.
  const bool background = warm && warm->backgroundSession;

  // The link and the media session on it.
  if (how.reuseLink && link_) {
    link_->holdIceForOffer();
  } else if (warm) {
    link_ = std::move(warm->connection);
  } else {
    link_ = api::GatewayConnection::pending(api_.streaming());
  }
  if (warm) {
    // The warm media draws into its own relay sink, so the relay is pointed at the viewer's sink;
    // cold media gets that sink directly.
    warm->sink.setTarget(&sink_);
    media_ = std::move(warm->media);
    warm_ = warm;
  } else {
    media_ = std::make_unique<api::WebRtcSession>(*link_, sink_, options_, clock_);
  }
  subscribe(generation);
  linkReady.emit();
  // Nothing was awaited here, but a linkReady listener may have closed the stream or begun another
  // attempt.
  if (!alive || stale(generation)) co_return StreamOpened::stale;

  // The offer goes ahead of the session when the ICE servers are known; the link holds it until its socket is up.
  std::optional<Future<void>> offer;
  // A warm phone may have its offer under way already. With neither that nor seeded ICE servers,
  // `offer` stays empty and the media starts after the socket is up.
  if (warm && warm->starting) {
    offer = warm->starting;
  } else if (!api_.streaming().iceServers.seeded().empty()) {
    offer = started("stream", media_->open(), alive_.token());
  }
  if (offer) debugLog("viewer[webrtc]", "offer under way before the session");
  if (warm) {
    takeOver(warm);
  } else {
    warmAge_.reset();
  }

  // The socket ahead of the session, to where the phone's gateway probably is.
  std::optional<std::string> guess = how.gatewayHint ? how.gatewayHint : lastGateway();
  // Skipped when a ticket, a warm session or a kept link makes the guess pointless.
  if (!how.ticket && !background && !how.reuseLink && guess) link_->preconnect(*guess);

  // The session comes from the warm phone, from the caller's ticket or from a new request, in that
  // order. The future is kept in a variable because letGoAbandoned waits on it again.
  Future<ApiStreamSession> sessionWait = background   ? *warm->backgroundSession
                                         : how.ticket ? *how.ticket
                                                      : started("stream", newSession(guess), alive_.token());
  ApiStreamSession session = co_await sessionWait;
  if (!alive) co_return StreamOpened::stale;
  // The session arrived for a replaced attempt, so it is closed on the service unless the tickets
  // hold it.
  if (stale(generation)) {
    letGoAbandoned(sessionWait);
    co_return StreamOpened::stale;
  }
  if (background) tickets_.takeFrom(*warm->tickets);
  // A session the tickets already hold is not held a second time; one with another id takes its
  // place, with the warm phone's sessionAt if there is one.
  if (!tickets_.held() || tickets_.held()->sessionId() != session.sessionId()) {
    tickets_.hold(session, warm ? warm->sessionAt : std::nullopt);
  }
  sessionId_ = session.sessionId();
  steps_.emplace("session", clock_.monotonicNow());
  const std::string gateway = session.gatewayUrl(api_.baseUrl());
  // Kept in the api's streaming state rather than in this object, so lastGateway can guess from it
  // when no ticket is held.
  api_.streaming().gateways.lastGatewayFor[deviceId_] = gateway;
  // The media may have started on seeded servers or none, so it now gets the session's own list. A
  // warm phone with a background session skips this.
  if (!background) {
    nlohmann::json servers = nlohmann::json::array();
    for (const auto& server : session.iceServers()) servers.push_back(*server);
    media_->updateIceServers(servers);
  }

  setStep(StreamStep::dial);
  debugLog("viewer[session]", "ok, dialing " + gateway + " (advertised " + session.advertisedGatewayUrl() + ")");
  gatewayHost_ = hostAndPort(gateway);
  // A warm phone's dial already under way is awaited rather than repeated, and a kept link is not
  // dialled again.
  if (warm && warm->connecting) {
    co_await *warm->connecting;
  } else if (!how.reuseLink) {
    // Named first: a temporary owning strings inside a co_await expression is copied bitwise by GCC 12.
    api::GatewaySession target{gateway, session.ticket()};
    co_await started("stream", link_->connect(std::move(target)), alive_.token());
  }
  if (!alive || stale(generation)) co_return StreamOpened::stale;
  tickets_.opened();
  steps_.emplace("socket", clock_.monotonicNow());
  debugLog("viewer[dial]", "socket open");

  setStep(StreamStep::webrtc);
  if (!offer) offer = started("stream", media_->start(session), alive_.token());
  co_await *offer;
  if (!alive || stale(generation)) co_return StreamOpened::stale;
  inFlight_ = false;
  // While inFlight_ was set droppedBy ignored drops, so a link lost during the handshake has to be
  // caught here and turned into a failed attempt.
  if (!link_->isConnected()) throw std::runtime_error("gateway closed during the handshake");
  // A warm peer connection can have died before subscribe began to listen, in which case no event
  // would report it.
  if (warm && (media_->lastConnectionState() == api::PeerConnectionState::failed ||
               media_->lastConnectionState() == api::PeerConnectionState::closed)) {
    throw std::runtime_error("peer connection dead on taking over");
  }
  tickets_.startRefresh([this] { return !inFlight_; });
  negotiated_ = true;
  if (reconnector_.active()) reconnector_.succeeded();
  debugLog("viewer[webrtc]", "negotiated, waiting for media");
  // Emitted last, once the state is settled: no member is touched afterwards, so a listener may
  // close the stream.
  negotiated.emit();
  co_return StreamOpened::negotiated;
}

Task<std::shared_ptr<WarmPhone>> PhoneStream::promote(std::shared_ptr<WarmPhone> warm) {
  const AliveWatch alive = alive_.watch();
  // On success the warmups are told that the phone was handed over. On refusal null makes run
  // connect afresh, and the warm age is cleared with it.
  const bool promoted = co_await warmups_->promote(warm);
  if (!alive) co_return nullptr;
  if (promoted) {
    warmups_->handedOver(warm);
    co_return warm;
  }
  debugLog("viewer[open]", "no background session after all, connecting afresh");
  warmAge_.reset();
  co_return nullptr;
}

void PhoneStream::takeOver(const std::shared_ptr<WarmPhone>& warm) {
  const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - warm->startedAt);
  // The age is kept for a load with a background session; without one the load is only logged.
  warmAge_ = warm->backgroundSession ? std::optional(age) : std::nullopt;
  const char* state = !warm->backgroundSession ? "with no session" : warm->ready ? "ready" : "under way";
  debugLog("viewer[open]", "taking over a load " + std::to_string(age.count()) + " ms old, " + state);
  media_->unpark();
  link_->unpark();
  // The ICE state and the input channel may have changed before subscribe listened, so the present
  // state is emitted once for listeners that missed it.
  if (auto ice = media_->lastIceState()) iceState.emit(*ice);
  if (media_->isInputOpen()) inputOpened.emit();
}

// ---- Stream sessions -------------------------------------------------------------------------------------------------

Task<ApiStreamSession> PhoneStream::newSession(std::optional<std::string> guess) {
  // Tries the early session first, then clears away the held one, runs the beforeNewSession hook
  // and asks for a new session. Being destroyed during a wait ends in Cancelled, since there is no
  // session to return.
  const AliveWatch alive = alive_.watch();
  if (takeEarlySession) {
    if (auto early = takeEarlySession()) {
      try {
        co_return co_await *early;
      } catch (const std::exception&) {
        // asked afresh below
      }
      if (!alive) throw Cancelled();
    }
  }
  prewarm(guess);
  // Both are read before forget(), and the local state is dropped before the close is awaited, so
  // no other call picks up the ticket of a session being closed.
  const std::optional<ApiStreamSession> held = tickets_.held();
  const bool live = tickets_.live();
  tickets_.forget();
  sessionId_.reset();
  if (held && live) {
    try {
      co_await withTimeout(kCloseHeldLimit, api_.closeStreamSession(held->sessionId()), clock_);
    } catch (const Cancelled& cancelled) {
      // Running out of time also arrives as Cancelled; that case is let through to the new
      // request, while a real cancellation goes up.
      if (!cancelled.timedOut()) throw;
    } catch (const std::exception&) {
      // the new session is asked for anyway
    }
    if (!alive) throw Cancelled();
  }
  if (beforeNewSession) {
    co_await beforeNewSession();
    if (!alive) throw Cancelled();
  }
  co_return co_await tickets_.ask(deviceId_);
}

Future<ApiStreamSession> PhoneStream::ticketFor(bool asked) {
  // Goes from cheapest to dearest: the ticket in hand, a renewed one, then a new session. `asked`
  // skips straight to the new session, as does a ticket that is no longer live.
  if (!asked && tickets_.live()) {
    if (auto reusable = tickets_.reusable()) {
      debugLog("viewer[ticket]", "reattaching with the ticket in hand");
      return readyWith(*reusable);
    }
    return started("stream", renewedOrNew(), alive_.token());
  }
  return started("stream", newSession(lastGateway()), alive_.token());
}

Task<ApiStreamSession> PhoneStream::renewedOrNew() {
  const AliveWatch alive = alive_.watch();
  // Started before the reissue is awaited, so the connection to the likely gateway can warm up
  // meanwhile.
  prewarm(lastGateway());
  std::optional<ApiStreamSession> renewed = co_await tickets_.reissue();
  if (!alive) throw Cancelled();
  if (renewed) {
    debugLog("viewer[ticket]", "reattaching with a renewed ticket");
    co_return *renewed;
  }
  co_return co_await newSession(lastGateway());
}

std::optional<std::string> PhoneStream::lastGateway() const {
  // The held ticket names the gateway most exactly; the remembered one for this device is the
  // fallback, and with neither there is no guess.
  if (tickets_.held()) return tickets_.held()->gatewayUrl(api_.baseUrl());
  const auto& known = api_.streaming().gateways.lastGatewayFor;
  if (auto found = known.find(deviceId_); found != known.end()) return found->second;
  return std::nullopt;
}

void PhoneStream::prewarm(const std::optional<std::string>& guess) {
  // Does nothing when the link is already dialling that address ahead, or when the address does
  // not parse.
  if (!guess || (link_ && link_->isPreconnecting(*guess))) return;
  if (!hostAndPort(*guess).empty()) api::AppSocket::prewarm(api_.streaming().sockets, *guess);
}

void PhoneStream::letGoAbandoned(Future<ApiStreamSession> session) {
  std::optional<std::string> kept;
  // The id is noted now, so the spawned task needs nothing from this object when the session
  // arrives.
  if (tickets_.held()) kept = tickets_.held()->sessionId();
  spawn("stream", "closing a replaced session", letGoWhenIn(std::move(session), &api_, std::move(kept)));
}

void PhoneStream::markSpent() {
  if (tickets_.held()) tickets_.gone();
}

// ---- Events, drops and the end ---------------------------------------------------------------------------------------

void PhoneStream::subscribe(int generation) {
  subscriptions_.clear();
  // The generation is captured by value: an event from a replaced attempt no longer matches
  // attempt_, and close() silences the rest through closed_.
  auto current = [this, generation] { return generation == attempt_ && !closed_; };
  subscriptions_.push_back(link_->ended.listen([this, current](const api::GatewayEnd& end) {
    if (!current()) return;
    // The refresh is stopped and negotiated_ cleared before `ended` is emitted, so its listeners
    // see the stream as down.
    tickets_.stopRefresh();
    tickets_.closed();
    negotiated_ = false;
    ended.emit(end);
    droppedBy("gateway ended: " + end.toString(), end);
  }));
  subscriptions_.push_back(link_->phoneBusy.listen([this, current](const std::string& code) {
    if (current()) phoneBusy.emit(code);
  }));
  subscriptions_.push_back(link_->viewers.listen([this, current](int count) {
    if (current()) viewers.emit(count);
  }));
  subscriptions_.push_back(link_->sessionResumes.listen([this, current](const api::SessionResume& answer) {
    if (current()) sessionResumes.emit(answer);
  }));
  subscriptions_.push_back(link_->clipboard.listen([this, current](const std::string& text) {
    if (current()) clipboard.emit(text);
  }));
  subscriptions_.push_back(link_->clipboardFailed.listen([this, current](const std::string& reason) {
    if (current()) clipboardFailed.emit(reason);
  }));
  subscriptions_.push_back(link_->ime.listen([this, current](const api::ImeState& state) {
    if (current()) ime.emit(state);
  }));
  subscriptions_.push_back(link_->keyboardSync.listen([this, current](bool enabled) {
    if (current()) keyboardSync.emit(enabled);
  }));
  subscriptions_.push_back(link_->unsupportedType.listen([this, current](const std::string& type) {
    if (current()) unsupportedType.emit(type);
  }));
  subscriptions_.push_back(link_->iceStalled.listen([this, current] {
    if (current()) iceStalled.emit();
  }));
  subscriptions_.push_back(link_->quality.listen([this, current](std::chrono::microseconds roundTrip, api::StreamQuality) {
    if (current()) heartbeat.emit(roundTrip);
  }));
  subscriptions_.push_back(link_->streamQuality.listen([this, current](StreamQualityChoice level, const std::string& why) {
    if (current()) streamQuality.emit(level, why);
  }));
  subscriptions_.push_back(media_->videoTrackReady.listen([this, current] {
    if (current()) videoReady.emit();
  }));
  subscriptions_.push_back(media_->frames.listen([this, current](const std::vector<std::uint8_t>& picture) {
    if (current()) stillFrames.emit(picture);
  }));
  subscriptions_.push_back(media_->audioTrackReady.listen([this, current](bool ready) {
    if (current()) audioReady.emit(ready);
  }));
  subscriptions_.push_back(media_->inputOpened.listen([this, current] {
    if (current()) inputOpened.emit();
  }));
  subscriptions_.push_back(media_->iceConnectionState.listen([this, current](api::IceConnectionState state) {
    if (current()) iceState.emit(state);
  }));
  subscriptions_.push_back(media_->connectionState.listen([this, current](api::PeerConnectionState state) {
    if (!current()) return;
    connectionState.emit(state);
    // The other states are passed on without counting as a drop.
    if (state == api::PeerConnectionState::failed || state == api::PeerConnectionState::closed) {
      droppedBy("peer connection " + std::string(api::stateName(state)), std::nullopt);
    }
  }));
}

// Drops during an attempt are left to run, which checks the link itself and throws. If the
// reconnector declines, listeners get an empty reason, meaning that no reconnect is coming.
void PhoneStream::droppedBy(const std::string& reason, const std::optional<api::GatewayEnd>& end) {
  if (!autoReconnect_ || inFlight_) return;
  if (reconnector_.dropped(reason, end)) {
    debugLog("viewer[reconnect]", "scheduled after " + reason);
    reconnecting.emit(reason);
  } else {
    reconnecting.emit(std::nullopt);
  }
}

void PhoneStream::reconnectDue(const std::string& reason) {
  // With the hook set, the owner makes the next attempt and the code below is skipped.
  if (onReconnectDue) {
    onReconnectDue(reason);
    return;
  }
  // The lambda captures nothing on purpose: its object dies when this function returns while the
  // coroutine runs on, so all it needs comes in as parameters.
  auto attemptAgain = [](PhoneStream* self, AliveWatch alive, std::string why) -> Task<void> {
    std::exception_ptr failure;
    // Named first: GCC 12 destroys an aggregate built inside a co_await expression twice.
    StreamOpen request{.ticket = self->ticketFor(false)};
    try {
      co_await self->open(std::move(request));
    } catch (const Cancelled&) {
      throw;
    } catch (...) {
      failure = std::current_exception();
    }
    // `alive` is tested before `self` is used. An attempt that came back stale has no failure and
    // ends here, without asking for another try.
    if (!alive || !failure) co_return;
    debugLog("viewer[reconnect]", "attempt failed (" + failureText(failure) + ")");
    if (!self->reconnector_.failed(why)) self->reconnecting.emit(std::nullopt);
  };
  spawn("stream", "reconnecting", attemptAgain(this, alive_.watch(), reason), alive_.token());
}

void PhoneStream::setStep(StreamStep step) {
  step_ = step;
  stepChanged.emit(step);
}

void PhoneStream::dropAttempt(std::string reason, bool keepLink, bool handOver) {
  // Raised first, which marks the running coroutines as replaced.
  ++attempt_;
  subscriptions_.clear();
  tickets_.stopRefresh();
  inFlight_ = false;
  negotiated_ = false;
  steps_.clear();
  // A kept link stays in link_ for the next attempt; the media goes in either case, since run sets
  // up new media each time.
  std::unique_ptr<api::GatewayConnection> link = keepLink ? nullptr : std::move(link_);
  if (media_ || link) {
    spawn("stream", "ending an attempt", disposeAttempt(std::move(media_), std::move(link), std::move(warm_),
                                                       std::move(reason), handOver));
  }
  warm_.reset();
}

Task<void> PhoneStream::resumeLink(ApiStreamSession session) {
  // Resumes on the existing link without starting a new attempt, so a link must be there.
  if (!link_) throw api::GatewayError(api::kGatewayNoSession);
  const AliveWatch alive = alive_.watch();
  api::GatewaySession target{session.gatewayUrl(api_.baseUrl()), session.ticket()};
  co_await link_->resume(std::move(target));
  // The stream may have been closed or destroyed during the wait, and then the refresh must not
  // start again.
  if (alive && !closed_) tickets_.startRefresh([this] { return !inFlight_; });
}

std::optional<std::string> PhoneStream::close() {
  // Cancelled first, so a scheduled reconnect cannot reopen the stream.
  reconnector_.cancel();
  dropAttempt("viewer closed");
  closed_ = true;
  // Taking the id out makes a second close() return nothing and send no second request. The
  // spawned close uses the api and not this object, so the api has to outlive it.
  std::optional<std::string> closedId = std::exchange(sessionId_, std::nullopt);
  tickets_.forget();
  if (closedId) spawn("stream", "closing the stream session", closeOnService(&api_, *closedId));
  return closedId;
}

std::map<std::string, MonotonicTime> PhoneStream::openSteps() const {
  std::map<std::string, MonotonicTime> all = steps_;
  // insert keeps entries already present, so the stream's own time wins if the media has a step of
  // the same name.
  if (media_) all.insert(media_->openSteps().begin(), media_->openSteps().end());
  return all;
}

// False means there is no media to take the message; true says it was handed over, not that the
// phone received it.
bool PhoneStream::sendInput(const nlohmann::ordered_json& message) {
  if (!media_) return false;
  media_->sendInput(message);
  return true;
}

void PhoneStream::setAudioMuted(bool muted) {
  // Without media the call has no effect and the setting is not stored here.
  if (media_) media_->setAudioMuted(muted);
}

}  // namespace zelvo
