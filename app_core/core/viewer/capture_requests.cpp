/*
 * Answers the phone's requests for this computer's microphone and camera, from the gateway's event
 * to the state sent back. Both kinds meet in onCaptureRequest, which takes a turn, gets the user's
 * answer, starts or stops the device in the media session and reports through sendState. The turn
 * numbers, remembered answers and open questions are shared by coroutines that overlap at their
 * waits. After a wait a coroutine checks that the object still lives before it touches members,
 * and an open request also checks that its turn, session and link are current before it starts a
 * device or reports.
 */
#include "core/viewer/capture_requests.h"

#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/host_capture.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/failure_text.h"

namespace zelvo::viewer {

namespace {

constexpr const char* kAppName = "Zelvo Cloud";
constexpr const char* kThisComputer = "this computer";

bool sameCamera(const api::CameraRequest& a, const api::CameraRequest& b) {
  // The frame rate is left out: a request differing only in it is the same camera.
  return a.isOpen == b.isOpen && a.facing == b.facing && a.width == b.width && a.height == b.height;
}

}  // namespace

const CaptureTexts& captureTexts(Capture kind) {
  static const CaptureTexts mic{"mic", "microphone", "Microphone", "microphone", "Microphone on"};
  static const CaptureTexts camera{"camera", "camera", "Camera", "camera", "Camera on"};
  return kind == Capture::mic ? mic : camera;
}

// A missing phone name falls back to "your phone": for the camera the message then reads "An app
// on your phone is opening its camera. Let it see through this computer's camera?"
CaptureQuestion captureQuestion(Capture kind, const std::optional<std::string>& phoneName) {
  const CaptureTexts& texts = captureTexts(kind);
  const std::string noun = texts.noun;
  const std::string name = phoneName.value_or("your phone");
  CaptureQuestion question{kind, "Use your " + noun + "?", {}, {}, "Allow " + noun, "Not now"};
  const std::string verb = kind == Capture::camera ? "see" : "hear";
  question.message = "An app on " + name + " is opening its " + noun + ". Let it " + verb + " through " +
                     kThisComputer + "'s " + noun + "?";
  question.note = "Only while that app has the " + noun + " open. \"" + texts.title +
                  " on\" shows at the top the whole time, and a tap on it turns the " + noun + " off.";
  return question;
}

// The type of a held exception can only be learned by throwing it again, so the pointer must not
// be null.
bool isPermissionFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const api::CaptureRefused&) {
    return true;
  } catch (...) {
    return false;
  }
}

CaptureRequests::CaptureRequests(CaptureHost host) : host_(std::move(host)) {}

CaptureRequests::~CaptureRequests() { dispose(); }

void CaptureRequests::dispose() {
  disposed_ = true;
  micWatch_.disconnect();
  cameraWatch_.disconnect();
}

void CaptureRequests::listenTo(api::GatewayConnection& link) {
  if (disposed_) return;
  micWatch_ = link.micRequests.listen([this](bool open) {
    spawn("viewer[mic]", "request", onMicRequest(open), alive_.token());
  });
  cameraWatch_ = link.cameraRequests.listen([this](const api::CameraRequest& request) {
    spawn("viewer[camera]", "request", onCameraRequest(request), alive_.token());
  });
}

bool CaptureRequests::isOn(Capture kind) const {
  api::WebRtcSession* media = host_.media ? host_.media() : nullptr;
  if (!media) return false;
  return kind == Capture::mic ? media->isMicOn() : media->isCameraOn();
}

int CaptureRequests::turn(Capture kind) const {
  auto found = captureTurns_.find(kind);
  return found == captureTurns_.end() ? 0 : found->second;
}

// A kind without an entry starts at 0, so its first turn is 1 and turn() reports 0 until then.
int CaptureRequests::nextCaptureTurn(Capture kind) { return ++captureTurns_[kind]; }

void CaptureRequests::sendState(api::GatewayConnection& link, Capture kind, std::string state,
                                std::optional<std::string> reason) {
  if (kind == Capture::mic) {
    link.sendMicState(std::move(state), std::move(reason));
  } else {
    link.sendCameraState(std::move(state), std::move(reason));
  }
}

void CaptureRequests::changed() {
  if (!disposed_ && host_.changed) host_.changed();
}

Task<void> CaptureRequests::onMicRequest(bool open) {
  std::function<Task<bool>(api::WebRtcSession&)> start = [](api::WebRtcSession& media) { return media.startMic(); };
  co_await onCaptureRequest(Capture::mic, open, std::move(start));
}

Task<void> CaptureRequests::onCameraRequest(api::CameraRequest request) {
  if (disposed_) co_return;
  // The same camera asked for again is only answered: "live" while it runs, or "stopped" when the
  // user turned it off, so a repeat can't undo that tap. If neither holds, as after a failed
  // start, the request goes on like a new one.
  if (request.isOpen && cameraRequest_ && sameCamera(request, *cameraRequest_)) {
    api::GatewayConnection* link = host_.link ? host_.link() : nullptr;
    if (isOn(Capture::camera)) {
      if (link) link->sendCameraState("live");
      co_return;
    }
    if (captureStopped_) {
      if (link) link->sendCameraState("stopped", "user");
      co_return;
    }
  }
  // A close forgets the camera, so the next open counts as new even with the same size and facing,
  // and the user's earlier stop no longer holds it back.
  cameraRequest_ = request.isOpen ? std::optional<api::CameraRequest>(request) : std::nullopt;
  captureStopped_ = false;
  std::function<Task<bool>(api::WebRtcSession&)> start = [request](api::WebRtcSession& media) {
    return media.startCamera(request);
  };
  const bool opens = request.isOpen;
  co_await onCaptureRequest(Capture::camera, opens, std::move(start));
}

Task<void> CaptureRequests::onCaptureRequest(Capture kind, bool open,
                                             std::function<Task<bool>(api::WebRtcSession&)> start) {
  auto alive = alive_.watch();
  api::WebRtcSession* media = host_.media ? host_.media() : nullptr;
  api::GatewayConnection* link = host_.link ? host_.link() : nullptr;
  if (disposed_ || !media || !link) co_return;
  const CaptureTexts& texts = captureTexts(kind);
  // Closing takes a turn too, which puts an open request still waiting for its answer or start out
  // of date.
  const int ours = nextCaptureTurn(kind);
  // The session and link of this moment may be gone after any wait: they are used only while still current.
  auto current = [&] {
    // alive has to be tested first, since the other tests read members.
    return alive && !disposed_ && turn(kind) == ours && host_.media() == media && host_.link() == link;
  };

  if (!open) {
    if (kind == Capture::mic) {
      co_await media->stopMic();
    } else {
      co_await media->stopCamera();
    }
    if (!alive || disposed_) co_return;
    if (host_.link() == link) sendState(*link, kind, "stopped");
    changed();
    co_return;
  }

  std::optional<bool>& remembered = kind == Capture::mic ? micAsking_ : cameraAsking_;
  bool allowed = false;
  if (remembered) {
    allowed = *remembered;
  } else if (auto pending = questions_.find(kind); pending != questions_.end()) {
    // The future is copied because the asker erases the map entry before it completes the answer.
    Future<bool> answer = pending->second;
    allowed = co_await answer;
    if (!alive) co_return;
  } else {
    Completer<bool> answered;
    // Entered before the wait, so that a second request arriving meanwhile finds the question and
    // shares its answer.
    questions_.emplace(kind, answered.future());
    if (host_.ask) {
      try {
        Task<bool> question = host_.ask(kind);
        allowed = co_await std::move(question);
      } catch (const Cancelled&) {
        throw;
      } catch (...) {
        // A question that could not be put is a question not answered "Allow".
        allowed = false;
      }
    }
    if (!alive) co_return;
    // The question is removed and the answer stored before the waiters are released. With turns 1
    // and 2 both waiting on "Allow", turn 1 ends at the check below and turn 2 opens the device.
    questions_.erase(kind);
    remembered = allowed;
    answered.complete(allowed);
  }
  if (!current()) co_return;

  if (!allowed) {
    sendState(*link, kind, "denied", "declined");
    co_return;
  }

  std::exception_ptr failure;
  bool live = false;
  try {
    Task<bool> starting = start(*media);
    live = co_await std::move(starting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive || disposed_) co_return;
  if (failure) {
    if (!current()) co_return;
    const bool permission = isPermissionFailure(failure);
    debugLog("viewer[" + std::string(texts.name) + "]", "could not open (" + failureText(failure) + ")");
    std::string told;
    if (permission) {
      sendState(*link, kind, "denied", "permission");
      told = std::string(texts.title) + " blocked. Allow " + kAppName + " to use the " + texts.noun +
             " in your settings, then try again";
    } else {
      sendState(*link, kind, "unavailable", "no_" + std::string(texts.reasonKey));
      told = std::string("This device's ") + texts.noun + " couldn't start";
    }
    if (host_.toast) host_.toast(ViewerToast{ViewerToast::Kind::captureFailed, std::move(told)});
  } else if (live && current()) {
    sendState(*link, kind, "live");
  }
  // Reached also when the start returned false, or went live after a newer turn took over; no
  // state was sent then, but what isOn() reports may have changed.
  changed();
}

Task<void> CaptureRequests::stopCapture(Capture kind) {
  auto alive = alive_.watch();
  if (disposed_) co_return;
  // Taken before the device stops, so an open request still waiting can't start it again
  // afterwards.
  nextCaptureTurn(kind);
  if (kind == Capture::camera) captureStopped_ = true;
  api::WebRtcSession* media = host_.media ? host_.media() : nullptr;
  if (media) {
    if (kind == Capture::mic) {
      co_await media->stopMic();
    } else {
      co_await media->stopCamera();
    }
    if (!alive || disposed_) co_return;
  }
  // The link is looked up after the wait, because a reconnection may have replaced it while the
  // device was stopping.
  if (api::GatewayConnection* link = host_.link ? host_.link() : nullptr) sendState(*link, kind, "stopped", "user");
  changed();
}

}  // namespace zelvo::viewer
