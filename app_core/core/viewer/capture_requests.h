#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/api/gateway/gateway_records.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/viewer_toast.h"

namespace zelvo::api {
class GatewayConnection;
class WebRtcSession;
}  // namespace zelvo::api

namespace zelvo::viewer {

// The two devices of this computer the phone may ask for.
enum class Capture { mic, camera };

struct CaptureTexts {
  const char* name;       // in the log: "mic", "camera"
  const char* noun;       // "microphone", "camera"
  const char* title;      // "Microphone", "Camera"
  const char* reasonKey;  // completes the "no_" reason of "unavailable"
  const char* chipLabel;  // "Microphone on", "Camera on"
};
const CaptureTexts& captureTexts(Capture kind);

// The question put to the user when the phone first asks for a device in a viewing.
struct CaptureQuestion {
  Capture kind;
  std::string title;
  std::string message;
  std::string note;
  std::string confirmLabel;
  std::string cancelLabel;
};
CaptureQuestion captureQuestion(Capture kind, const std::optional<std::string>& phoneName);

// A device the system (or its portal) refused to this program, as opposed to one that could not start.
bool isPermissionFailure(const std::exception_ptr& failure);

struct CaptureHost {
  // The media session and signalling link of the current attempt (null between attempts).
  std::function<api::WebRtcSession*()> media;
  std::function<api::GatewayConnection*()> link;
  // The question; true only when the user allowed the device. Without one, nothing is allowed.
  std::function<Task<bool>(Capture)> ask;
  std::function<void()> changed;
  std::function<void(ViewerToast)> toast;
};

// The phone's requests for this computer's microphone and camera while it is viewed: the user is asked once per
// viewing and kind, the device starts or stops in the media session, the gateway hears the outcome, and per-kind
// turns keep an older request whose question or start is still awaited from acting after a newer one or a stop.
// The answers, the turns and the camera guard live as long as the viewer; reconnections keep them.
class CaptureRequests {
 public:
  explicit CaptureRequests(CaptureHost host);
  ~CaptureRequests();
  CaptureRequests(const CaptureRequests&) = delete;
  CaptureRequests& operator=(const CaptureRequests&) = delete;

  // Takes the requests of `link` (the current attempt's), in place of the previous link's.
  void listenTo(api::GatewayConnection& link);

  [[nodiscard]] Task<void> onMicRequest(bool open);
  [[nodiscard]] Task<void> onCameraRequest(api::CameraRequest request);
  // A tap on a device's chip.
  [[nodiscard]] Task<void> stopCapture(Capture kind);
  // Nothing more is asked, started or sent.
  void dispose();

  // Whether the media session sends the device now (what the chips show).
  bool isOn(Capture kind) const;
  // The user's answer in this viewing: none until asked.
  std::optional<bool> asking(Capture kind) const { return kind == Capture::mic ? micAsking_ : cameraAsking_; }
  int turn(Capture kind) const;
  const std::optional<api::CameraRequest>& cameraRequest() const { return cameraRequest_; }
  bool captureStopped() const { return captureStopped_; }

 private:
  [[nodiscard]] Task<void> onCaptureRequest(Capture kind, bool open, std::function<Task<bool>(api::WebRtcSession&)> start);
  int nextCaptureTurn(Capture kind);
  void sendState(api::GatewayConnection& link, Capture kind, std::string state,
                 std::optional<std::string> reason = std::nullopt);
  void changed();

  CaptureHost host_;
  std::optional<bool> micAsking_;
  std::optional<bool> cameraAsking_;
  std::map<Capture, int> captureTurns_;
  // The open question of each kind: a request meanwhile waits for the same answer rather than asking again.
  std::map<Capture, Future<bool>> questions_;
  std::optional<api::CameraRequest> cameraRequest_;
  bool captureStopped_ = false;
  bool disposed_ = false;
  ScopedConnection micWatch_;
  ScopedConnection cameraWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
