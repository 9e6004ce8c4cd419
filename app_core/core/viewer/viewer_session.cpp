/*
 * Drives one phone's viewing from opening to close: it wakes the phone, opens the stream, waits
 * for a picture, and retries or stops with a message when that fails. The constructor connects the
 * stream to helpers for recovery, keyboard, clipboard, telemetry, captures and fingerprints
 * through callbacks, and start() begins the first attempt. Each retry raises attempt_, which lets
 * a coroutine that wakes up late see that it is outdated. A hold ends automatic retrying until one
 * is asked for. The view follows the flags for opening, reconnecting and problem, announced
 * through notify().
 */
#include "core/viewer/viewer_session.h"

#include <algorithm>
#include <set>

#include "core/api/api_exception.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/gateway/gateway_end.h"
#include "core/api/gateway/stream_input.h"
#include "core/api/webrtc/open_times.h"
#include "core/models/phone_notes.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/viewer/preview_loading.h"
#include "core/viewer/session_ahead.h"
#include "core/viewer/stream_sizes.h"

namespace zelvo::viewer {

using api::ApiStreamSession;
using models::CloudPhone;
using models::DeviceStatus;

namespace {

constexpr long long kStepWindowMs = 120000;

std::string stepArea(StreamStep step) { return "viewer[" + std::string(streamStepName(step)) + "]"; }

// A phone that is reconnecting counts as up, so it is neither started again nor waited for.
bool isUp(const CloudPhone& phone) {
  return phone.status == DeviceStatus::online || phone.status == DeviceStatus::reconnecting;
}

}  // namespace

ViewerSession::ViewerSession(AppState* app, std::string deviceId, api::FrameSink& sink, Options options, Clock& clock)
    : app_(app), deviceId_(std::move(deviceId)), options_(std::move(options)), clock_(clock),
      openStartedAt_(clock.monotonicNow()) {
  // Without an app there is no stream and there are no helpers. start(), retryStream() and
  // lifecycleChanged() test stream_ and return, so such a session stays idle.
  if (!app_) return;
  options_.media.lowLatencyAudio = app_->preferences().preferences().lowLatencyAudio();
  // The app's warm phone, when this is the phone it warmed, is taken over rather than dialled afresh.
  if (!options_.warmups) options_.warmups = &app_->warmups();
  stream_ = std::make_unique<PhoneStream>(app_->api(), deviceId_, sink, options_.media, options_.warmups, clock_);
  // A session fetched ahead is used once: the option is cleared after the first take, and later
  // calls go to the app's own early session.
  stream_->takeEarlySession = [this]() -> std::optional<Future<ApiStreamSession>> {
    if (options_.sessionAhead) {
      std::optional<Future<ApiStreamSession>> ahead = options_.sessionAhead->take();
      options_.sessionAhead.reset();
      if (ahead) return ahead;
    }
    return app_->viewerSupport().takeEarlySession(deviceId_);
  };
  // A dropped stream comes back by itself: the recovery decides between a resume and a new attempt.
  recovery_ = std::make_unique<StreamRecovery>(static_cast<RecoveryHost&>(*this), *stream_, clock_);
  pictureWatch_ = std::make_unique<PictureWatch>(
      [this](const PngBytes& png, double aspect) { app_->phones().keepLastScreen(deviceId_, png, aspect); }, clock_);
  pictureWatch_->still = [this] { return stillPicture_; };
  input::ClipboardHost clip;
  clip.requestClipboard = [this] {
    api::GatewayConnection* link = stream_->link();
    if (!link) return false;
    link->requestClipboard();
    return true;
  };
  clip.sendKey = [this](const std::string& key) { sendInput(api::StreamInput::key(key).json()); };
  clip.writeHost = [this](const std::string& text, std::function<void(std::optional<std::string>)> done) {
    // The writer may be unset, and `done` must still be called, or the clipboard machine would get
    // no answer to its write.
    if (!writeHostClipboard) {
      done(std::string("no clipboard here"));
      return;
    }
    writeHostClipboard(text, std::move(done));
  };
  clip.toast = [this](const std::string& text) {
    // The machine hands over only a text, so the kind of toast is found by comparing it with the
    // one text for a successful copy.
    const bool copied = text == input::ClipboardMachine::kCopiedToast;
    toasts.emit(ViewerToast{copied ? ViewerToast::Kind::copied : ViewerToast::Kind::notice, text});
  };
  clip.shown = [] { return true; };
  clip.appInFront = [this] { return !recovery_->away(); };
  clipboard_ = std::make_unique<input::ClipboardMachine>(std::move(clip), clock_);
  stream_->beforeNewSession = [this] { return applyDefaultResolution(*app_, deviceId_); };
  makeKeyboard();
  makeTelemetry();
  makeFingerprints();
  makeCaptures();
  // Comes last because the handlers use the helpers without null checks, so all of them must exist
  // before an event can arrive.
  subscribe();
}

void ViewerSession::makeTelemetry() {
  TelemetryHost host;
  host.media = [this] { return stream_->media(); };
  host.link = [this] { return stream_->link(); };
  host.hidden = [this] { return pictureHidden(); };
  host.changed = [this] { notify(); };
  host.toast = [this](ViewerToast toast) { toasts.emit(toast); };
  telemetry_ = std::make_unique<StreamTelemetry>(app_, deviceId_, std::move(host), clock_);
}

void ViewerSession::makeKeyboard() {
  PhoneKeyboardHost host;
  host.linked = [this] { return stream_->link() != nullptr; };
  host.viewerCount = [this] { return stream_->link() ? stream_->link()->viewerCount() : std::nullopt; };
  // This callback and the next two dereference the link without a test, so they may run only while
  // `linked` answers true.
  host.askSync = [this] { stream_->link()->setKeyboardSync(); };
  host.setInset = [this](double fraction) { stream_->link()->setKeyboardInset(fraction); };
  host.dismissIme = [this] { stream_->link()->dismissIme(); };
  host.shown = [] { return true; };
  host.negotiated = [this] { return stream_->isNegotiated(); };
  host.sendText = [this](const std::string& text) { sendInput(api::StreamInput::text(text).json()); };
  host.sendKey = [this](const std::string& key) { sendInput(api::StreamInput::key(key).json()); };
  host.sendWholePaste = [this](const std::string& text) { return sendWholePaste(text); };
  host.toast = [this](const std::string& text) { toasts.emit(ViewerToast{ViewerToast::Kind::plainOnly, text}); };
  host.changed = [this] { notify(); };
  keyboard_ = std::make_unique<PhoneKeyboard>(std::move(host), clock_);
}

void ViewerSession::makeFingerprints() {
  // Gaining the right to answer mid-viewing: the stream's ticket predates it, so a new one is fetched.
  fingerprints_ = std::make_unique<FingerprintPrompts>(
      deviceId_, [this] { recovery_->renewForFingerprint(); }, *app_, clock_);
}

void ViewerSession::makeCaptures() {
  CaptureHost host;
  host.media = [this] { return stream_->media(); };
  host.link = [this] { return stream_->link(); };
  host.ask = [this](Capture kind) { return askFor(kind); };
  host.changed = [this] { notify(); };
  host.toast = [this](ViewerToast toast) { toasts.emit(toast); };
  captures_ = std::make_unique<CaptureRequests>(std::move(host));
}

// With nobody to ask, the answer is no. The phone may have left the list by now, in which case the
// question is built without a name.
Task<bool> ViewerSession::askFor(Capture kind) {
  if (!askCapture) co_return false;
  std::optional<std::string> name;
  if (const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_)) name = phone->name;
  CaptureQuestion question = captureQuestion(kind, name);
  Task<bool> asked = askCapture(std::move(question));
  co_return co_await std::move(asked);
}

// The order matters. Timers and subscriptions hold `this` and reach into the helpers, so they go
// first; recovery_ refers to the stream, so it goes before the stream is closed. Settling
// sessionSettled_ releases the opening picture task if no attempt ever got that far.
ViewerSession::~ViewerSession() {
  if (!sessionSettled_.isCompleted()) sessionSettled_.complete();
  maintenanceTimer_.cancel();
  pictureWait_.cancel();
  readyTimer_.cancel();
  subscriptions_.clear();
  if (keyboard_) keyboard_->closing();
  keyboard_.reset();
  telemetry_.reset();
  fingerprints_.reset();
  captures_.reset();
  clipboard_.reset();
  pictureWatch_.reset();
  recovery_.reset();
  if (!stream_) return;
  // Matches the viewerOpen(true) in start(), so a session that was built but never started must
  // not report a close.
  if (started_) app_->viewerSupport().viewerOpen(false);
  // close() gives a value only in some cases, and only then is the preview brought back in step
  // with the phone.
  if (std::optional<std::string> closed = stream_->close()) app_->phones().previewSyncAfterStream(deviceId_);
}

// A second call does nothing, which keeps viewerOpen(true) paired with the single
// viewerOpen(false) of the destructor.
void ViewerSession::start() {
  if (started_ || !stream_) return;
  started_ = true;
  // The picture task receives a future that connectStream completes when the first open ends,
  // whether it worked or failed.
  spawn("viewer", "opening picture", app_->phones().ensureOpeningPicture(deviceId_, sessionSettled_.future()),
        alive_.token());
  app_->viewerSupport().viewerOpen(true);
  maintenanceTimer_ = clock_.startTimer(kMaintenanceEvery, [this] { checkMaintenance(); });
  checkMaintenance();
  pictureWatch_->start();
  spawn("viewer", "opening the stream", connectStream(std::nullopt, false), alive_.token());
}

// ---- Opening ---------------------------------------------------------------------------------------------------------

Task<void> ViewerSession::connectStream(std::optional<Future<ApiStreamSession>> ticket, bool retried,
                                        bool reuseLink) {
  const AliveWatch alive = alive_.watch();
  // The number is taken before the first wait. After each wait it is compared with attempt_, and a
  // difference means retryStream has begun a newer attempt that now owns the flags.
  const int generation = attempt_;
  const bool up = co_await wake();
  if (!alive) co_return;
  if (!up) {
    if (generation == attempt_) {
      // A ticket that will not reach stream_->open goes to closeUnusedSession. An outdated attempt
      // does the same below, but leaves the state alone because the newer attempt is using it.
      if (ticket) closeUnusedSession(*ticket, *app_);
      opening_ = false;
      reconnecting_ = false;
      problem_ = "The phone did not come up";
      notify();
    } else if (ticket) {
      closeUnusedSession(*ticket, *app_);
    }
    co_return;
  }
  if (generation != attempt_) {
    if (ticket) closeUnusedSession(*ticket, *app_);
    co_return;
  }
  // Set again here because wake() returns at once for a phone that is already up, without touching
  // the flag.
  opening_ = true;
  telemetry_->opening();
  notify();
  std::exception_ptr failure;
  StreamOpened outcome = StreamOpened::stale;
  // Named first: GCC 12 destroys an aggregate built inside a co_await expression twice.
  StreamOpen request{.ticket = ticket, .reuseLink = reuseLink, .gatewayHint = options_.gatewayHint};
  try {
    outcome = co_await stream_->open(std::move(request));
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  // Settled before the check for a newer attempt, so even an outdated open releases the waiting
  // picture task.
  if (!sessionSettled_.isCompleted()) sessionSettled_.complete();
  if (generation != attempt_) co_return;
  if (failure) {
    failed(failure, retried);
    co_return;
  }
  if (outcome == StreamOpened::stale) co_return;
  // The wait for a picture begins only once the stream is open, so a slow wake or session request
  // does not use it up.
  armPictureWait();
  recovery_->armIceDeadline();
  notify();
}

// Answers true at once for a phone that is up, and false for one that starting cannot help.
// Otherwise it asks for a start where needed and waits for a status change, for at most
// kWakeLimit.
Task<bool> ViewerSession::wake() {
  const AliveWatch alive = alive_.watch();
  const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
  if (!phone) co_return false;
  if (isUp(*phone)) co_return true;
  // A suspension that carries a reason is refused, while one without a reason is treated like an
  // offline phone and started below.
  if (phone->status == DeviceStatus::expired || phone->underMaintenance(clock_.now()) ||
      (phone->status == DeviceStatus::suspended && phone->suspensionReason)) {
    co_return false;
  }
  // Keeps the time the phone needs to come up out of the record: pictureArrived() measures an
  // opening only while this flag is set.
  timeOpening_ = false;
  opening_ = true;
  if (phone->status == DeviceStatus::provisioning) loaderNote_ = models::notReadyNote(phone);
  notify();
  if (phone->status == DeviceStatus::offline || phone->status == DeviceStatus::suspended) {
    app_->phones().start(deviceId_);
  }
  // The listener and the timer hold references to `answer`. They are declared after it, so they
  // are destroyed first and cannot reach it once it is gone.
  Completer<bool> answer;
  auto settle = [this, &answer] {
    if (answer.isCompleted()) return;
    // Looked up again on each change, since the phone can be replaced in or removed from the list
    // while this waits.
    const CloudPhone* now = app_->phones().deviceOrNull(deviceId_);
    if (!now || now->status == DeviceStatus::expired) {
      answer.complete(false);
    } else if (isUp(*now)) {
      answer.complete(true);
    }
  };
  ScopedConnection watch = app_->phones().changes().listen([settle](const auto&) { settle(); });
  Timer limit = clock_.startTimer(kWakeLimit, [&answer] {
    if (!answer.isCompleted()) answer.complete(false);
  });
  // Called once by hand because the status may already have changed between the first look and the
  // listener being in place, for example through start().
  settle();
  const bool result = co_await answer.future();
  if (!alive) co_return false;
  co_return result;
}

// Sorts a failure by its type into four results: a hold, one silent try with a fresh ticket, a
// wait for the phone to become ready, or the recovery's own retry rules.
void ViewerSession::failed(std::exception_ptr error, bool retried) {
  // Read first, because the handlers below may drop the attempt that the step belongs to.
  const StreamStep step = stream_->step();
  try {
    std::rethrow_exception(error);
  } catch (const api::GatewayEnded& ended) {
    debugLog(stepArea(step), ended.end().toString());
    const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
    hold(phone && phone->underMaintenance(clock_.now()) ? models::maintenanceNote(*phone, clock_.now())
                                                        : ended.end().message());
  } catch (const api::GatewayTicketExpired&) {
    // An expired ticket is replaced once. The second call passes `retried` as true, so a ticket
    // that expires again ends in the message below instead of a loop.
    if (!retried) {
      stream_->dropAttempt();
      spawn("viewer", "opening with a fresh ticket", connectStream(stream_->ticketFor(false), true), alive_.token());
      return;
    }
    stream_->reconnector().reset();
    opening_ = false;
    reconnecting_ = false;
    problem_ = "Stream ticket expired";
    notify();
  } catch (const api::ApiException& refusal) {
    debugLog(stepArea(step), std::to_string(refusal.status()) + " " + refusal.code() + " " + refusal.message());
    // These refusals would meet each automatic retry as well, so the session stops with the
    // service's own text.
    if (refusal.code() == "device_maintenance" || refusal.code() == "device_in_use") {
      hold(refusal.message());
    } else if (refusal.code() == "device_not_ready") {
      waitForReady();
    } else {
      afterFailure(refusal.code(), refusal.message());
    }
  } catch (const std::exception& other) {
    // A held session already shows why it stopped, and an error arriving late must not replace
    // that message.
    if (held_) return;
    debugLog(stepArea(step), std::string(other.what()) + " (gateway " + stream_->gatewayHost() + ")");
    // The transport's own words stay in the log; the person reads what failed.
    afterFailure(causeOf(error), stepSentence(step, stream_->gatewayHost()));
  }
}

// The recovery decides first. Only when it declines to retry does `problem` reach the screen;
// while it retries, the old problem is cleared, and once it gives up the hold shows its own
// sentence instead.
void ViewerSession::afterFailure(const std::string& why, std::string problem) {
  switch (recovery_->retryAfterFailure(why, reconnecting_)) {
    case StreamRecovery::AfterFailure::retrying:
      opening_ = false;
      problem_.reset();
      notify();
      return;
    case StreamRecovery::AfterFailure::gaveUp:
      // Every reconnect was refused: the link keeps dropping, whatever the last refusal said.
      hold(StreamRecovery::kKeepsDropping);
      return;
    case StreamRecovery::AfterFailure::notRetried:
      break;
  }
  opening_ = false;
  reconnecting_ = false;
  problem_ = std::move(problem);
  notify();
}

void ViewerSession::waitForReady() {
  readyTimer_.cancel();
  opening_ = false;
  reconnecting_ = false;
  problem_.reset();
  loaderNote_ = models::notReadyNote(app_->phones().deviceOrNull(deviceId_));
  notify();
  // retryStream compares this exact text to keep the loader note on screen, so the two strings
  // must stay the same.
  readyTimer_ = clock_.startTimer(kReadyRetry, [this] { retry("phone not ready"); });
}

void ViewerSession::retry(std::string why, bool asked) { retryStream(std::move(why), asked, false, false); }

// The one way into a new attempt. `asked` marks a request that overrides a hold, resets the
// reconnector and abandons an attempt in flight. `onSocket` allows the open link to be kept, and
// `reconnecting` affects what is shown and how telemetry counts the attempt.
void ViewerSession::retryStream(std::string why, bool asked, bool onSocket, bool reconnecting) {
  if (!stream_) return;
  if (held_ && !asked) {
    debugLog("viewer[retry]", "held, not retrying (" + why + ")");
    return;
  }
  held_ = false;
  if (asked) stream_->reconnector().reset();
  // Comes before the check for an attempt in flight, so that attempt is shown as a reconnect even
  // though no new one is started.
  if (reconnecting && !reconnecting_) {
    reconnecting_ = true;
    notify();
  }
  if (opening_ && !asked) return;
  if (opening_) debugLog("viewer[retry]", "abandoning the attempt in flight (" + why + ")");
  // From here on a connectStream still waiting with the old number stops without changing state.
  ++attempt_;
  readyTimer_.cancel();
  // The helpers are reset before the new connectStream is spawned, so nothing left from the old
  // attempt is credited to the new one.
  recovery_->newAttempt();
  pictureWatch_->newAttempt();
  clipboard_->newAttempt();
  pictureWait_.cancel();
  pictureWaitPaused_ = false;
  timeOpening_ = true;
  openStartedAt_ = clock_.monotonicNow();
  telemetry_->newAttempt(reconnecting && !asked, why);
  estimate_.reset();
  problem_.reset();
  opening_ = true;
  phoneBusy_ = false;
  busyKind_.reset();
  // Kept for a phone that is not ready, so its note does not flicker away each time the ready
  // timer retries.
  if (why != "phone not ready") loaderNote_.reset();
  videoShown_ = false;
  stillPicture_.reset();
  debugLog("viewer[retry]", why);
  notify();
  const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
  const bool up = phone && isUp(*phone);
  api::GatewayConnection* link = stream_->link();
  // The socket is kept only if the caller allows it, the phone is up and the link is still
  // connected; otherwise the whole path is opened again.
  const bool reuse = onSocket && up && link && link->isConnected();
  std::optional<Future<ApiStreamSession>> ticket;
  if (reuse && stream_->tickets().held()) {
    // The socket is already in: its session only carries the ICE servers for the new offer.
    Completer<ApiStreamSession> inHand;
    inHand.complete(*stream_->tickets().held());
    // Wrapped in a future that is already complete, so connectStream handles a held session and a
    // requested one in the same way.
    ticket = inHand.future();
  } else if (up) {
    // No ticket is fetched for a phone that is down: connectStream has to wake it first, and
    // stream_->open then starts without one.
    ticket = stream_->ticketFor(asked);
  }
  spawn("viewer", "retrying the stream", connectStream(std::move(ticket), false, reuse), alive_.token());
}

// Stops the session with a message. Afterwards retryStream ignores everything except an asked
// retry, so the message stays until the user acts. A repeat with the same text returns early and
// does not drop the stream again.
void ViewerSession::hold(std::string message) {
  if (held_ && problem_ == message) return;
  pictureWait_.cancel();
  pictureWaitPaused_ = false;
  held_ = true;
  if (recovery_) recovery_->held();
  if (keyboard_) keyboard_->forgetIme();
  if (stream_) {
    stream_->reconnector().reset();
    // Only a ticket actually held is given up.
    if (stream_->tickets().held()) stream_->tickets().gone();
    stream_->dropAttempt("held");
  }
  opening_ = false;
  reconnecting_ = false;
  problem_ = std::move(message);
  stillPicture_.reset();
  notify();
}

// ---- Events of the stream ------------------------------------------------------------------------------------------

void ViewerSession::subscribe() {
  // The connections are collected in subscriptions_, which the destructor clears before it takes
  // the helpers apart.
  subscriptions_.push_back(stream_->audioReady.listen([this](bool) { soundArrived(); }));
  subscriptions_.push_back(stream_->inputOpened.listen([this] { notify(); }));
  subscriptions_.push_back(stream_->phoneBusy.listen([this](const std::string& code) { onPhoneBusy(code); }));
  subscriptions_.push_back(stream_->viewers.listen([this](int) {
    keyboard_->viewersTold();
    notify();
  }));
  subscriptions_.push_back(stream_->ended.listen([this](const api::GatewayEnd& end) {
    debugLog("viewer[gateway]", "closed " + end.toString());
    // A final end or close code 1008 stops the session, with the maintenance note in place of the
    // gateway's text while maintenance runs. Any other end is left to the recovery.
    if (end.isFinal() || end.closeCode == 1008) {
      const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
      hold(phone && phone->underMaintenance(clock_.now()) ? models::maintenanceNote(*phone, clock_.now())
                                                          : end.message());
      return;
    }
    recovery_->onGatewayEnded(end);
  }));
  subscriptions_.push_back(
      stream_->iceState.listen([this](api::IceConnectionState state) { recovery_->onIceState(state); }));
  subscriptions_.push_back(stream_->connectionState.listen([this](api::PeerConnectionState state) {
    if (state == api::PeerConnectionState::connected) telemetry_->connected();
    recovery_->onPeerState(state);
  }));
  subscriptions_.push_back(stream_->heartbeat.listen(
      [this](std::chrono::microseconds roundTrip) { telemetry_->heartbeat(roundTrip); }));
  subscriptions_.push_back(stream_->streamQuality.listen(
      [this](StreamQualityChoice level, const std::string& why) { telemetry_->gatewayLevel(level, why); }));
  subscriptions_.push_back(stream_->sessionResumes.listen(
      [this](const api::SessionResume& answer) { recovery_->onSessionResume(answer); }));
  subscriptions_.push_back(
      stream_->clipboard.listen([this](const std::string& text) { clipboard_->onDeviceClipboard(text); }));
  subscriptions_.push_back(stream_->clipboardFailed.listen(
      [this](const std::string& reason) { clipboard_->onDeviceClipboardFailed(reason); }));
  subscriptions_.push_back(stream_->iceStalled.listen([this] { recovery_->iceNotUp("gateway saw no ice checks"); }));
  // The phone's keyboard: sync asked on every new link, its answers, its state.
  subscriptions_.push_back(stream_->linkReady.listen([this] {
    // Runs for every new link, because the prompt and capture listeners are attached to the link
    // object itself and have to be attached again to its successor.
    keyboard_->askSync();
    if (api::GatewayConnection* link = stream_->link()) {
      fingerprints_->listenTo(link->biometricPrompts);
      captures_->listenTo(*link);
    }
    spawn("viewer", "fingerprint state", fingerprints_->connected(), alive_.token());
  }));
  subscriptions_.push_back(stream_->keyboardSync.listen([this](bool enabled) { keyboard_->syncAnswered(enabled); }));
  subscriptions_.push_back(
      stream_->unsupportedType.listen([this](const std::string& type) { keyboard_->unsupported(type); }));
  subscriptions_.push_back(stream_->ime.listen([this](const api::ImeState& state) { keyboard_->imeChanged(state); }));
  subscriptions_.push_back(stream_->negotiated.listen([this] {
    // The link can be gone by the time this runs, so the keyboard is told of an unknown viewer
    // count and the playout request is skipped.
    api::GatewayConnection* link = stream_->link();
    keyboard_->negotiated(link ? link->viewerCount() : std::nullopt);
    // The account chose the lowest delay over a smooth picture: the gateway drops its playout buffer.
    if (link && app_->preferences().preferences().lowestLatency()) link->setPlayoutDelay();
  }));
  subscriptions_.push_back(stream_->videoReady.listen([this] {
    // Worked out before the flags change. Video and still frames share it, so whichever comes
    // first counts as the first picture of the attempt and the other does not.
    const bool first = !videoShown_ && !stillPicture_;
    videoShown_ = true;
    pictureArrived(first);
  }));
  subscriptions_.push_back(stream_->stillFrames.listen([this](const std::vector<std::uint8_t>& picture) {
    const bool first = !videoShown_ && !stillPicture_;
    stillPicture_ = picture;
    pictureWatch_->stillArrived(picture);
    pictureArrived(first);
  }));
}

// Each picture ends the waiting and clears the problem, but the work under `first` is done once
// per attempt, since retryStream is what clears both picture marks.
void ViewerSession::pictureArrived(bool first) {
  pictureWait_.cancel();
  if (first) {
    pictureWaitPaused_ = false;
    phoneBusy_ = false;
    busyKind_.reset();
    loaderNote_.reset();
    app_->viewerSupport().viewerPictured();
    clipboard_->firstPicture();
    telemetry_->pictureDrawn();
    if (timeOpening_ && app_->phones().deviceOrNull(deviceId_)) {
      // Cleared at once so that one attempt gives one measurement. It is already false if wake()
      // had to wait for the phone.
      timeOpening_ = false;
      const auto elapsed = clock_.monotonicNow() - openStartedAt_;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
      OpenSteps steps = openStepsMs();
      debugLog("viewer[open]", "steps " + stepsText(steps));
      const bool again = telemetry_->reopening();
      const std::string expected =
          estimate_ && estimate_->expected ? std::to_string(estimate_->expected->count()) : std::string("-");
      debugLog("viewer[open]", "picture after " + std::to_string(ms) + " ms, expected " + expected + " ms" +
                                   (again ? " (reconnect)" : "") + (stream_->warmAge() ? " (loaded ahead)" : ""));
      telemetry_->firstPicture(ms, std::move(steps));
      const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
      // Only an opening without a warmed stream is recorded, because a head start would pull later
      // estimates for the region too low. The `again` flag is passed along so that a reconnect can
      // be told from a fresh opening.
      if (!stream_->warmAge() && phone && !phone->region.code.empty()) {
        app_->api().openTimes().record(phone->region.code, elapsed, again);
      }
    }
  }
  problem_.reset();
  opening_ = false;
  reconnecting_ = false;
  notify();
}

// Gives the steps of this attempt in milliseconds since openStartedAt_, earliest first. Known
// steps are added in opening order and the rest after them; the stable sort then keeps that order
// on a tie, so socket at 300 stays ahead of answer at 300.
std::vector<std::pair<std::string, long long>> ViewerSession::openStepsMs() const {
  std::vector<std::pair<std::string, long long>> steps;
  if (!stream_) return steps;
  // Steps reached in the same millisecond keep the order an opening goes through.
  static const std::vector<std::string> kOrder = {"session", "socket", "answer", "applied", "ice", "track", "frame"};
  auto reached = stream_->openSteps();
  auto keep = [&](const std::string& name, MonotonicTime at) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - openStartedAt_).count();
    // A step reached before this attempt began gives a negative time and is dropped, and so is one
    // later than 120000 ms.
    if (ms >= 0 && ms <= kStepWindowMs) steps.emplace_back(name, ms);
  };
  for (const std::string& name : kOrder) {
    if (auto found = reached.find(name); found != reached.end()) keep(name, found->second);
  }
  for (const auto& [name, at] : reached) {
    if (std::find(kOrder.begin(), kOrder.end(), name) == kOrder.end()) keep(name, at);
  }
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return steps;
}

void ViewerSession::onPhoneBusy(const std::string& code) {
  // Once a picture is on screen the phone has answered, and a late busy message must not bring the
  // loader note back.
  if (videoShown_ || stillPicture_) return;
  phoneBusy_ = true;
  busyKind_ = code;
  // A running wait is replaced by a full busy wait counted from now. If none is running, for
  // instance because it is paused, armPictureWait() picks the longer time later through
  // phoneBusy_.
  if (pictureWait_.pending()) {
    pictureWaitLength_ = kBusyWait;
    pictureWait_ = clock_.startTimer(kBusyWait, [this] { pictureWaitOver(); });
  }
  loaderNote_ = busyTexts(code).loaderNote;
  notify();
}

// A hidden picture does not count against the stream: the wait is only marked as paused, and
// setPictureHidden() arms it when the picture shows again. Busy outranks retried when the length
// is chosen.
void ViewerSession::armPictureWait() {
  pictureWait_.cancel();
  pictureWaitPaused_ = false;
  if (away_ || covered_) {
    pictureWaitPaused_ = true;
    return;
  }
  pictureWaitLength_ = phoneBusy_ ? kBusyWait : mediaRetried_ ? kPictureWaitRetried : kPictureWait;
  pictureWait_ = clock_.startTimer(pictureWaitLength_, [this] { pictureWaitOver(); });
}

void ViewerSession::pictureWaitOver() {
  if (videoShown_ || stillPicture_) return;
  // The first silence is retried without a message. mediaRetried_ is not cleared by retryStream,
  // so a second silence ends in a problem, as does the first one on a busy phone.
  if (mediaRetried_ || phoneBusy_) {
    // Named by the wait that ran: 20 s after the silent retry, 135 s while the phone was busy.
    debugLog("viewer[media]", "nothing delivered within " + std::to_string(pictureWaitLength_.count()) + "s");
    opening_ = false;
    reconnecting_ = false;
    problem_ = phoneBusy_ ? busyTexts(busyKind_.value_or("")).problem : "The stream connected but sent no picture";
    notify();
    return;
  }
  mediaRetried_ = true;
  debugLog("viewer[media]", "silent for 8s, retrying once");
  // Must be cleared first: opening_ stays set until a picture comes, and retryStream would
  // otherwise take this unasked call for a duplicate and return.
  opening_ = false;
  retryStream("no picture within 8s", false, false, true);
}

void ViewerSession::lifecycleChanged(AppLifecycle state) {
  if (!stream_) return;
  switch (state) {
    case AppLifecycle::hidden:
    case AppLifecycle::paused:
      // The last screen and the clipboard are asked for before the picture is reported hidden,
      // because the gateway may be told to pause it by that report.
      recovery_->wentAway();
      spawn("viewer", "last screen on hiding", pictureWatch_->keepLastScreen(), alive_.token());
      clipboard_->readOnLeaving();
      setPictureHidden(true, std::nullopt);
      return;
    case AppLifecycle::inactive:
      // This state occurs on the way back as well as on the way out, and away() tells the two
      // apart.
      if (recovery_->away()) cameBack();
      spawn("viewer", "last screen on leaving", pictureWatch_->keepLastScreen(), alive_.token());
      clipboard_->readOnLeaving();
      return;
    case AppLifecycle::resumed:
      cameBack();
      return;
    case AppLifecycle::detached:
      return;
  }
}

void ViewerSession::cameBack() {
  // Comes before the early return, so the picture is shown again even when the recovery never
  // counted the app as away.
  setPictureHidden(false, std::nullopt);
  if (!recovery_->away()) return;
  spawn("viewer", "fingerprint recheck", fingerprints_->recheck(), alive_.token());
  // The pointer is a parameter and not a capture: a coroutine lambda's captures live in the
  // closure, which is gone once this function returns, while parameters are kept in the
  // coroutine's own frame. The other spawned lambdas in this class follow the same rule.
  auto refresh = [](api::CloudPhoneApi* api) -> Task<void> {
    try {
      co_await api->ensureFreshAccess();
    } catch (const std::exception&) {
      // the next request refreshes it anyway
    }
  };
  spawn("viewer", "fresh access on return", refresh(&app_->api()), alive_.token());
  recovery_->cameBack();
}

void ViewerSession::resumed() {
  keyboard_->askSync();
  spawn("viewer", "fingerprint state", fingerprints_->connected(), alive_.token());
  api::GatewayConnection* link = stream_->link();
  // Sends the present visibility again after a resume. As in setPictureHidden(), it goes only to a
  // link that reports both the pausing and the fresh keyframe.
  if (link && link->pausesHidden() && link->freshKeyframe()) link->setVisibility(!pictureHidden());
}

// The picture is hidden when the app is away or the view is covered, and an empty argument leaves
// that half unchanged. Only a change of the combined state is acted on: covering a viewer that is
// already away sends nothing, and coming back while still covered keeps it hidden.
void ViewerSession::setPictureHidden(std::optional<bool> away, std::optional<bool> covered) {
  const bool before = away_ || covered_;
  if (away) away_ = *away;
  if (covered) covered_ = *covered;
  const bool now = away_ || covered_;
  if (before == now) return;
  debugLog("viewer[visibility]", std::string("picture ") + (now ? "hidden" : "shown"));
  // The time already waited is not kept; on return armPictureWait() starts a full wait.
  if (now && pictureWait_.pending()) {
    pictureWait_.cancel();
    pictureWaitPaused_ = true;
  } else if (!now && pictureWaitPaused_) {
    armPictureWait();
  }
  api::GatewayConnection* link = stream_ ? stream_->link() : nullptr;
  if (link && link->pausesHidden() && link->freshKeyframe()) link->setVisibility(!now);
}

// ---- Sound -----------------------------------------------------------------------------------------------------------

bool ViewerSession::mutedForThisDevice() const {
  return app_ && app_->preferences().preferences().mutedFor(deviceId_);
}

void ViewerSession::soundArrived() {
  // Applied on each arrival, since sound that comes with a new attempt does not know the stored
  // choice. The toast below is limited to once per session by hearingChecked_.
  stream_->setAudioMuted(mutedForThisDevice());
  audioArrived_ = true;
  notify();
  if (hearingChecked_) return;
  hearingChecked_ = true;
  // The media volume of this platform is unknown: only the phone's own mute is told.
  if (mutedForThisDevice()) toasts.emit(ViewerToast{ViewerToast::Kind::soundOff, "Sound is off for this phone"});
}

void ViewerSession::toggleAudio() {
  const bool muted = !mutedForThisDevice();
  // Before any sound has arrived there is nothing to mute, and soundArrived() applies the
  // preference later.
  if (stream_ && audioArrived_) stream_->setAudioMuted(muted);
  notify();
  if (!app_) return;
  auto change = [](AppState* app, std::string id, bool muted) -> Task<void> {
    try {
      co_await app->preferences().updatePreferences([&](models::Preferences& p) { p.setMuted(id, muted); });
    } catch (const std::exception&) {
      // the store puts the preference back itself; the session keeps what the user chose
    }
  };
  spawn("viewer", "sound preference", change(app_, deviceId_, muted), alive_.token());
}

void ViewerSession::rememberPasted(const std::string& whole) {
  // What went in is never brought back as if copied on the phone: each line, and the whole text.
  std::set<std::string> pasted{whole};
  // The bound includes size() so that the last line is taken even without a line break. "a\nb"
  // stores "a\nb", "a" and "b"; "a\n" also stores an empty last line.
  for (std::size_t start = 0; start <= whole.size();) {
    const std::size_t end = std::min(whole.find('\n', start), whole.size());
    pasted.insert(whole.substr(start, end - start));
    start = end + 1;
  }
  clipboard_->pasted(std::move(pasted));
}

void ViewerSession::pasteText(const std::string& text) {
  if (!stream_ || text.empty()) return;
  api::GatewayConnection* link = stream_->link();
  const api::PastePlan plan = api::planPaste(text, link && link->pasteText());
  std::string whole;
  // The text is rebuilt from the planned messages and not taken from the input, because the plan
  // may have cut it. A message without a text field stands for a line break.
  for (const api::StreamInput& message : plan.messages) {
    auto piece = message.json().find("text");
    whole += piece != message.json().end() ? piece->get<std::string>() : std::string("\n");
  }
  // Remembered before sending, so the phone's clipboard report cannot arrive ahead of the record.
  rememberPasted(whole);
  for (const api::StreamInput& message : plan.messages) sendInput(message.json());
  if (plan.cut) toasts.emit(ViewerToast{ViewerToast::Kind::notice, std::string(api::kPasteCutNotice)});
}

// Sends the text as one message and returns true, or returns false with nothing sent when the link
// is missing, does not take pasted text, or the message is too large.
bool ViewerSession::sendWholePaste(const std::string& text) {
  api::GatewayConnection* link = stream_ ? stream_->link() : nullptr;
  if (!link || !link->pasteText()) return false;
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops only a carriage return that stands before a line feed: "a\r\nb" becomes "a\nb", and a
    // lone one is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines.push_back(text[i]);
  }
  const api::StreamInput message = api::StreamInput::text(lines, true);
  // Measured on the serialised message, since JSON escaping adds bytes: a line feed takes two.
  if (message.json().dump().size() > api::kPasteMessageBytes) return false;
  rememberPasted(lines);
  sendInput(message.json());
  return true;
}

// Typed text, keys and pastes all leave through here, which is what lets the clipboard see each
// text before it goes. False means there is no stream or the stream did not take the message.
bool ViewerSession::sendInput(const nlohmann::ordered_json& message) {
  // Typed text with characters beyond plain ASCII is remembered, so the phone's clipboard never echoes it back.
  if (clipboard_ && message.value("type", "") == "text") {
    if (auto text = message.find("text"); text != message.end() && text->is_string()) {
      clipboard_->typed(text->get<std::string>());
    }
  }
  return stream_ && stream_->sendInput(message);
}

// ---- Picture quality --------------------------------------------------------------------------------------------

bool ViewerSession::canPickQuality() const {
  // Only the owner's own phone qualifies: one shared by somebody else is refused here, before the
  // service would answer 403.
  if (!app_) return false;
  const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
  return phone && !phone->sharedFrom && app_->phones().serviceCarriesStream();
}

std::optional<StreamQualityChoice> ViewerSession::qualityInEffect() const {
  // The level reported by the gateway wins over the phone's stored setting, which may differ from
  // what is really being sent.
  if (telemetry_ && telemetry_->gatewayQuality()) return telemetry_->gatewayQuality();
  const CloudPhone* phone = app_ ? app_->phones().deviceOrNull(deviceId_) : nullptr;
  return phone ? phone->stream.quality : std::nullopt;
}

void ViewerSession::pickQuality(StreamQualityChoice choice) {
  if (!app_) return;
  if (choice == StreamQualityChoice::automatic) telemetry_->pickedAuto();
  auto change = [](ViewerSession* self, AliveWatch alive, StreamQualityChoice choice) -> Task<void> {
    std::optional<std::string> refused;
    try {
      co_await self->app_->viewerSupport().setStreamQualityMode(self->deviceId_, choice);
    } catch (const api::ApiException& error) {
      refused = error.status() == 403 ? "This phone's owner sets what it streams at" : "Couldn't change the quality";
    } catch (const std::exception&) {
      refused = "Couldn't change the quality";
    }
    // The session may have been destroyed during the wait, so `alive` is checked before `self` is
    // used for the toast.
    if (refused && alive) self->toasts.emit(ViewerToast{ViewerToast::Kind::qualityRefused, *refused});
  };
  // Not cut off when the viewer closes: the choice is saved either way.
  spawn("viewer", "picture quality", change(this, alive_.watch(), choice));
}

void ViewerSession::startInSaver() {
  if (!app_) return;
  auto saver = [](ViewerSession* self, AliveWatch alive) -> Task<void> {
    try {
      co_await self->app_->viewerSupport().setStreamQualityMode(self->deviceId_, StreamQualityChoice::dataSaver);
    } catch (const std::exception& error) {
      debugLog("viewer[quality]", std::string("saver refused (") + error.what() + ")");
    }
    // Retries even if the saver was refused, and as an asked retry, so it also gets out of a hold.
    if (alive) self->retry("start in saver", true);
  };
  spawn("viewer", "start in data saver", saver(this, alive_.watch()));
}

// ---- The loading view -------------------------------------------------------------------------------------------

const ViewerSession::LoaderEstimate& ViewerSession::openEstimate() {
  // The estimate is worked out once per attempt and then kept until retryStream clears it, so the
  // loading view does not jump when latency figures change. An empty estimate is kept in the same
  // way for a phone that is not up.
  if (estimate_) return *estimate_;
  estimate_ = LoaderEstimate{};
  const CloudPhone* phone = app_ ? app_->phones().deviceOrNull(deviceId_) : nullptr;
  if (!phone || !isUp(*phone)) return *estimate_;
  const std::string& region = phone->region.code;
  // Stays empty when the region has no measured latency, and the estimate is then asked for
  // without a round trip.
  std::optional<int> roundTrip;
  const auto& latency = app_->catalogue().regionLatency();
  if (auto found = latency.find(region); found != latency.end() && found->second.ms) {
    roundTrip = static_cast<int>(*found->second.ms);
  }
  const bool again = telemetry_->reopening();
  const auto estimate = app_->api().openTimes().estimate(region, roundTrip, again);
  debugLog("viewer[open]", "expecting " + (estimate ? std::to_string(estimate->count()) : std::string("-")) +
                               " ms in " + region + (again ? " (reconnect)" : ""));
  // Time already spent by a warmed stream is taken into account here, so the view receives what
  // remains and not the full opening.
  const OpenEstimate warm = estimateAfterWarmup(estimate, stream_->warmAge(), recovery_->iceUp());
  estimate_->expected = warm.remaining;
  estimate_->floor = warm.floor;
  estimate_->shown = warm.shown;
  return *estimate_;
}

// ---- Maintenance -----------------------------------------------------------------------------------------------------

void ViewerSession::checkMaintenance() {
  // Armed again before anything else, so the early returns below cannot end the checks.
  maintenanceTimer_ = clock_.startTimer(kMaintenanceEvery, [this] { checkMaintenance(); });
  const CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
  if (!phone || !phone->maintenance) return;
  const Instant now = clock_.now();
  if (phone->maintenance->activeAt(now)) {
    // A session already held keeps its message, and the maintenance note does not replace it.
    if (!held_) hold(models::maintenanceNote(*phone, now));
    return;
  }
  // Before maintenance begins, maintenanceWarned_ decides whether a warning is due; most ticks may
  // well give no text and then nothing is shown.
  if (auto text = maintenanceWarned_.due(*phone->maintenance, phone->name, now)) {
    toasts.emit(ViewerToast{ViewerToast::Kind::maintenance, *text});
  }
}

}  // namespace zelvo::viewer
