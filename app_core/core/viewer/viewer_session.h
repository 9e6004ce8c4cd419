#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/desktop/app_lifecycle.h"
#include "core/input/clipboard_machine.h"
#include "core/stream/phone_stream.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/capture_requests.h"
#include "core/viewer/fingerprint_prompts.h"
#include "core/viewer/phone_keyboard.h"
#include "core/viewer/picture_watch.h"
#include "core/viewer/stream_recovery.h"
#include "core/viewer/stream_telemetry.h"
#include "core/viewer/viewer_texts.h"
#include "core/viewer/viewer_toast.h"

namespace zelvo {
class AppState;
}

namespace zelvo::viewer {

class SessionAhead;

// The phone viewer's state and flows without a widget: waking the phone, opening its stream through a PhoneStream
// by the viewer's attempts (generations, failure table, busy wait, holds), the picture's arrival, the phone's sound,
// maintenance warnings and the order of the end. The screen draws from its getters and rebuilds on `changed`.
// Without an app state it never connects (the screen shows the drawn home screen). Main thread only.
class ViewerSession : private RecoveryHost {
 public:
  static constexpr std::chrono::seconds kWakeLimit{180};
  static constexpr std::chrono::seconds kMaintenanceEvery{5};
  static constexpr std::chrono::seconds kPictureWait{8};
  static constexpr std::chrono::seconds kPictureWaitRetried{20};
  static constexpr std::chrono::seconds kBusyWait{135};
  static constexpr std::chrono::seconds kReadyRetry{5};

  struct Options {
    std::optional<std::string> gatewayHint;
    api::WebRtcOptions media;
    PhoneWarmups* warmups = nullptr;
    // The stream session asked at the click that opened the phone; taken by the first attempt.
    std::shared_ptr<SessionAhead> sessionAhead;
  };

  ViewerSession(AppState* app, std::string deviceId, api::FrameSink& sink, Options options, Clock& clock);
  // The end, in order: timers, the app's count of open viewers, the stream, its session on the service (once) and
  // the phone's list picture refresh; nothing waits for the network.
  ~ViewerSession() override;
  ViewerSession(const ViewerSession&) = delete;
  ViewerSession& operator=(const ViewerSession&) = delete;

  // The viewer's first frame: counted open, maintenance watched, the stream opened.
  void start();
  // A new attempt; `asked` when the user asked for it (always a new stream session).
  void retry(std::string why, bool asked = false);
  // Stops with a message; no automatic retry.
  void hold(std::string message) override;
  void toggleAudio();
  // Sends one input message through the stream (dropped while the "input" channel is not open).
  bool sendInput(const nlohmann::ordered_json& message);
  // Hidden when the app is away or another route covers the viewer.
  void setPictureHidden(std::optional<bool> away, std::optional<bool> covered);
  // This computer's clipboard text for the phone: whole where the gateway pastes text, else typed.
  void pasteText(const std::string& text);
  // One message with the paste flag where the gateway pastes text and it fits; false when it must be typed.
  bool sendWholePaste(const std::string& text);
  // Writes this computer's clipboard (set by the screen); the callback gets the error, or none.
  std::function<void(const std::string&, std::function<void(std::optional<std::string>)>)> writeHostClipboard;
  // The app's window went out of sight, lost its focus or came back.
  void lifecycleChanged(AppLifecycle state);

  const std::string& deviceId() const { return deviceId_; }
  bool hasService() const { return stream_ != nullptr; }
  bool opening() const override { return opening_; }
  bool reconnecting() const { return reconnecting_; }
  bool held() const override { return held_; }
  const std::optional<std::string>& problem() const { return problem_; }
  const std::optional<std::string>& loaderNote() const { return loaderNote_; }
  bool phoneBusy() const { return phoneBusy_; }
  bool videoShown() const { return videoShown_; }
  const std::optional<std::vector<std::uint8_t>>& stillPicture() const { return stillPicture_; }
  bool audioArrived() const { return audioArrived_; }
  bool mutedForThisDevice() const;
  bool pictureHidden() const { return away_ || covered_; }
  bool timeOpening() const { return timeOpening_; }
  // Milliseconds from the attempt's start to each open step it reached, in order; steps outside 0..120 s are left out.
  std::vector<std::pair<std::string, long long>> openStepsMs() const;
  PhoneStream* stream() { return stream_.get(); }
  // Without an app state, none.
  StreamRecovery* recovery() { return recovery_.get(); }
  PictureWatch* pictureWatch() { return pictureWatch_.get(); }
  input::ClipboardMachine* clipboard() { return clipboard_.get(); }
  PhoneKeyboard* keyboard() { return keyboard_.get(); }
  // Without an app state, none.
  StreamTelemetry* telemetry() { return telemetry_.get(); }
  const StreamTelemetry* telemetry() const { return telemetry_.get(); }
  // The phone's fingerprint requests; without an app state, none.
  FingerprintPrompts* fingerprints() { return fingerprints_.get(); }
  // The phone's requests for this computer's microphone and camera; without an app state, none.
  CaptureRequests* captures() { return captures_.get(); }
  // Puts the capture question to the user (set by the screen); true only when allowed. Unset, nothing is allowed.
  std::function<Task<bool>(CaptureQuestion)> askCapture;

  // ---- Picture quality ----
  // The user's choice of mode in the picker; refusals come back as toasts.
  void pickQuality(StreamQualityChoice choice);
  // The phone's quality may be changed here: own phone, a service that takes stream settings.
  bool canPickQuality() const;
  // "Start in Data saver" and "Try in Data saver": the mode to Data saver, then a new attempt as the user asked.
  void startInSaver();
  // The level in effect: the gateway's own, else the phone's stream setting.
  std::optional<StreamQualityChoice> qualityInEffect() const;

  // ---- The loading view ----
  // The attempt's expected remaining wait, worked out once per attempt (at the loading view's first build).
  struct LoaderEstimate {
    std::optional<std::chrono::milliseconds> expected;
    double floor = 0;
    bool shown = false;  // the warm phone was connected already: the view stands still
  };
  const LoaderEstimate& openEstimate();
  // Whether this attempt's loading view was built (its estimate made, even when it holds none).
  bool estimated() const { return estimate_.has_value(); }

  EventStream<> changed;
  EventStream<ViewerToast> toasts;

 private:
  Task<void> connectStream(std::optional<Future<api::ApiStreamSession>> ticket, bool retried, bool reuseLink = false);
  void retryStream(std::string why, bool asked, bool onSocket, bool reconnecting);
  void cameBack();
  // RecoveryHost
  bool pictureThere() const override { return videoShown_ || stillPicture_.has_value(); }
  bool problemShown() const override { return problem_.has_value(); }
  void openingOver() override { opening_ = false; }
  void reconnect(std::string why, bool onSocket) override { retryStream(std::move(why), false, onSocket, true); }
  void resumed() override;
  Task<bool> wake();
  void failed(std::exception_ptr error, bool retried);
  // A failed attempt that is not held: the next reconnect, the held "keeps dropping" once they ran out, or `problem`.
  void afterFailure(const std::string& why, std::string problem);
  void waitForReady();
  void subscribe();
  void makeKeyboard();
  void makeTelemetry();
  void makeFingerprints();
  void makeCaptures();
  Task<bool> askFor(Capture kind);
  void rememberPasted(const std::string& whole);
  void pictureArrived(bool first);
  void onPhoneBusy(const std::string& code);
  void armPictureWait();
  void pictureWaitOver();
  void soundArrived();
  void checkMaintenance();
  void notify() { changed.emit(); }

  AppState* app_;
  std::string deviceId_;
  Options options_;
  Clock& clock_;
  std::unique_ptr<PhoneStream> stream_;
  std::unique_ptr<StreamRecovery> recovery_;
  std::unique_ptr<PictureWatch> pictureWatch_;
  std::unique_ptr<input::ClipboardMachine> clipboard_;
  std::unique_ptr<PhoneKeyboard> keyboard_;
  std::unique_ptr<StreamTelemetry> telemetry_;
  std::unique_ptr<FingerprintPrompts> fingerprints_;
  std::unique_ptr<CaptureRequests> captures_;
  std::vector<ScopedConnection> subscriptions_;
  Completer<void> sessionSettled_;
  int attempt_ = 0;
  std::optional<LoaderEstimate> estimate_;
  bool started_ = false;
  bool opening_ = false;
  bool reconnecting_ = false;
  bool held_ = false;
  std::optional<std::string> problem_;
  std::optional<std::string> loaderNote_;
  bool phoneBusy_ = false;
  std::optional<std::string> busyKind_;
  bool videoShown_ = false;
  std::optional<std::vector<std::uint8_t>> stillPicture_;
  bool audioArrived_ = false;
  bool hearingChecked_ = false;
  bool mediaRetried_ = false;
  bool pictureWaitPaused_ = false;
  std::chrono::seconds pictureWaitLength_{0};
  bool away_ = false;
  bool covered_ = false;
  bool timeOpening_ = true;
  MonotonicTime openStartedAt_;
  Timer pictureWait_;
  Timer readyTimer_;
  Timer maintenanceTimer_;
  MaintenanceWarnings maintenanceWarned_;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
