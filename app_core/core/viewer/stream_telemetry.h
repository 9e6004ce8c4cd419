#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/gateway/gateway_connection.h"
#include "core/api/webrtc/webrtc_session.h"
#include "core/models/stream_quality_choice.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/viewer/adaptive_quality.h"
#include "core/viewer/stream_stats.h"
#include "core/viewer/viewer_toast.h"

namespace zelvo {
class AppState;
}

namespace zelvo::viewer {

// What the telemetry needs of the viewer it serves; each is asked at the moment it is needed.
struct TelemetryHost {
  std::function<api::WebRtcSession*()> media;
  std::function<api::GatewayConnection*()> link;
  // The app is hidden or another route covers the viewer.
  std::function<bool()> hidden;
  std::function<void()> changed;
  std::function<void(ViewerToast)> toast;
};

// The stream's health while a phone is shown: a statistics reading every 2 s (and 1 s after the peer connects,
// and when asked), the pill's latency smoothed over 10 s and graded, the "client_stats" report to the gateway with
// the attempt's first-picture facts, automatic quality steps in Auto, the gateway's own level, and the slow-link
// watch with its note. GTK-free; all waits on the injected clock. Without an app state nothing is stepped or saved.
class StreamTelemetry {
 public:
  static constexpr std::chrono::seconds kEvery{2};
  static constexpr std::chrono::seconds kAfterConnected{1};
  static constexpr std::chrono::seconds kSyncEvery{30};
  static constexpr std::chrono::seconds kNoteFor{5};
  static constexpr std::chrono::seconds kNoteSpacing{180};
  static constexpr int kInitialPillMs = 24;

  StreamTelemetry(AppState* app, std::string deviceId, TelemetryHost host, Clock& clock);
  ~StreamTelemetry();
  StreamTelemetry(const StreamTelemetry&) = delete;
  StreamTelemetry& operator=(const StreamTelemetry&) = delete;

  // ---- From the viewer's flows ----
  // An opening: the reading timer (re)starts, the round trips of earlier openings go, auto quality starts afresh.
  void opening();
  // A new attempt: its first-picture facts reset; `automatic` for a reconnect the viewer made by itself, with why.
  void newAttempt(bool automatic, std::optional<std::string> why);
  // The peer connection came up: a reading 1 s later.
  void connected();
  // The first picture of an attempt, timed or not (one that had to wake the phone is not): the next report says it
  // was drawn.
  void pictureDrawn();
  // The first picture of a timed attempt: its facts go out with the next report.
  void firstPicture(long long ms, OpenSteps steps);
  // One reading now (the tray opened).
  void readNow();
  // A round trip of the gateway's heartbeat: it feeds the pill while the readings have none.
  void heartbeat(std::chrono::microseconds roundTrip);
  // The gateway announced a level of its own.
  void gatewayLevel(StreamQualityChoice level, const std::string& reason);
  // The user picked a mode: Auto starts the stepping afresh.
  void pickedAuto();
  // The user swiped the slow-link note away: no further note in this viewer.
  void dismissNote();
  // One reading; the timers run this.
  Task<void> readTiming();
  // What one reading brings about: the pill, the report, the quality step and the slow-link watch. `session`
  // only tells readings of one media session from another's.
  void took(api::StreamTiming reading, int moves, std::optional<std::string> rttSource, const void* session);

  // ---- Read by the viewer ----
  const std::optional<api::StreamTiming>& timing() const { return timing_; }
  int pillMs() const { return pillMs_; }
  // The pill holds a round trip of this opening.
  bool measured() const { return rttSamples_.size() > 0; }
  int rttMs() const { return rttMs_; }
  models::ConnectionQuality linkQuality() const { return linkQuality_; }
  double movesPerSecond() const { return movesPerSecond_; }
  const std::string& rttSource() const { return rttSource_; }
  bool slowLink() const { return slowLink_.on(); }
  bool slowLinkNoteOn() const { return noteOn_; }
  int slowLinkNotes() const { return notes_; }
  std::optional<StreamQualityChoice> gatewayQuality() const { return gatewayQuality_; }
  const AdaptiveQuality* adaptive() const { return adaptive_.get(); }
  bool adaptDone() const { return adaptDone_; }
  std::string openKind() const { return openKindOf(reopening_, openStepsReport_); }
  bool reopening() const { return reopening_; }

 private:
  void armReading();
  void takeLatency(int ms);
  void logSync(const api::StreamTiming& timing);
  void report(api::GatewayConnection& link);
  Task<void> adapt(api::StreamTiming timing);
  void noteSlowLink();
  bool mayStep() const;
  std::optional<StreamQualityChoice> ownQuality() const;
  void notify() {
    if (host_.changed) host_.changed();
  }

  AppState* app_;
  std::string deviceId_;
  TelemetryHost host_;
  Clock& clock_;
  std::optional<api::StreamTiming> timing_;
  int pillMs_ = kInitialPillMs;
  int rttMs_ = kInitialPillMs;
  LatencyMedian rttSamples_;
  std::string rttSource_ = "ws ping";
  models::ConnectionQuality linkQuality_ = models::ConnectionQuality::excellent;
  double movesPerSecond_ = 0;
  std::optional<MonotonicTime> lastReadAt_;
  const void* lastReadMedia_ = nullptr;
  MonotonicTime openedAt_;
  std::optional<MonotonicTime> syncLoggedAt_;
  Timer statsTimer_;
  Timer connectedTimer_;
  std::optional<std::string> reconnectWhy_;
  std::optional<long long> firstRenderMs_;
  bool pictureRendered_ = false;
  bool firstRenderSent_ = false;
  std::optional<OpenSteps> openStepsReport_;
  bool reopening_ = false;
  std::unique_ptr<AdaptiveQuality> adaptive_;
  bool adaptDone_ = false;
  SlowLinkWatch slowLink_;
  bool noteOn_ = false;
  bool noteClosed_ = false;
  int notes_ = 0;
  std::optional<MonotonicTime> notedAt_;
  Timer noteTimer_;
  std::optional<StreamQualityChoice> gatewayQuality_;
  AliveGuard alive_;
};

// The easing toast's text.
std::string easedText(StreamQualityChoice level);
// Whether `level` lies further down the ladder than `than`.
bool leaner(StreamQualityChoice level, StreamQualityChoice than);

}  // namespace zelvo::viewer
