#include "core/viewer/stream_telemetry.h"

#include "core/api/api_exception.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/webrtc/open_times.h"
#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::viewer {

namespace {

std::string msOrNull(const std::optional<std::chrono::milliseconds>& value) {
  return value ? std::to_string(value->count()) : std::string("null");
}

int ladderPlace(StreamQualityChoice level) {
  return level == StreamQualityChoice::automatic ? static_cast<int>(StreamQualityChoice::high)
                                                 : static_cast<int>(level);
}

}  // namespace

std::string easedText(StreamQualityChoice level) {
  return "Picture eased to " + std::string(labelOf(level)) + " for your connection";
}

bool leaner(StreamQualityChoice level, StreamQualityChoice than) { return ladderPlace(level) > ladderPlace(than); }

StreamTelemetry::StreamTelemetry(AppState* app, std::string deviceId, TelemetryHost host, Clock& clock)
    : app_(app), deviceId_(std::move(deviceId)), host_(std::move(host)), clock_(clock),
      openedAt_(clock.monotonicNow()) {}

StreamTelemetry::~StreamTelemetry() {
  statsTimer_.cancel();
  connectedTimer_.cancel();
  noteTimer_.cancel();
}

std::optional<StreamQualityChoice> StreamTelemetry::ownQuality() const {
  const models::CloudPhone* phone = app_ ? app_->phones().deviceOrNull(deviceId_) : nullptr;
  return phone ? phone->stream.quality : std::nullopt;
}

void StreamTelemetry::opening() {
  rttSamples_.clear();
  rttSource_ = "ws ping";
  openedAt_ = clock_.monotonicNow();
  lastReadAt_.reset();
  lastReadMedia_ = nullptr;
  adaptive_ = std::make_unique<AdaptiveQuality>(ownQuality());
  adaptDone_ = false;
  armReading();
}

void StreamTelemetry::armReading() {
  statsTimer_ = clock_.startTimer(kEvery, [this] {
    armReading();
    readNow();
  });
}

void StreamTelemetry::newAttempt(bool automatic, std::optional<std::string> why) {
  openStepsReport_.reset();
  firstRenderMs_.reset();
  pictureRendered_ = false;
  firstRenderSent_ = false;
  reopening_ = automatic;
  if (automatic && why) reconnectWhy_ = std::move(why);
  slowLink_.reset();
}

void StreamTelemetry::connected() {
  connectedTimer_.cancel();
  connectedTimer_ = clock_.startTimer(kAfterConnected, [this] { readNow(); });
}

void StreamTelemetry::pictureDrawn() { pictureRendered_ = true; }

void StreamTelemetry::firstPicture(long long ms, OpenSteps steps) {
  pictureRendered_ = true;
  firstRenderMs_ = ms;
  openStepsReport_ = std::move(steps);
}

void StreamTelemetry::readNow() { spawn("viewer", "stream statistics", readTiming(), alive_.token()); }

void StreamTelemetry::heartbeat(std::chrono::microseconds roundTrip) {
  if ((timing_ && timing_->roundTrip) || rttSource_ != "ws ping") return;
  takeLatency(static_cast<int>(wholeMs(roundTrip)));
  notify();
}

void StreamTelemetry::takeLatency(int ms) {
  rttMs_ = ms;
  pillMs_ = rttSamples_.add(clock_.monotonicNow(), ms);
  linkQuality_ = latencyGrade(pillMs_);
  const models::CloudPhone* phone = app_ ? app_->phones().deviceOrNull(deviceId_) : nullptr;
  if (phone && !phone->region.code.empty()) app_->api().openTimes().notePing(phone->region.code, pillMs_);
}

void StreamTelemetry::logSync(const api::StreamTiming& timing) {
  auto line = syncLine(timing);
  if (!line) return;
  const MonotonicTime now = clock_.monotonicNow();
  if (syncLoggedAt_ && now - *syncLoggedAt_ < kSyncEvery) return;
  syncLoggedAt_ = now;
  debugLog("viewer[audio]", *line);
}

Task<void> StreamTelemetry::readTiming() {
  const AliveWatch alive = alive_.watch();
  api::WebRtcSession* media = host_.media ? host_.media() : nullptr;
  if (!media) co_return;
  std::optional<api::StreamTiming> reading = co_await media->readTiming();
  if (!alive || !reading) co_return;
  // The media session may have been replaced (and freed) meanwhile; only the current one is asked further.
  const bool same = host_.media && host_.media() == media;
  took(std::move(*reading), same ? media->takeSentMoves() : 0, same ? media->rttSource() : std::nullopt, media);
}

void StreamTelemetry::took(api::StreamTiming reading, int moves, std::optional<std::string> rttSource,
                           const void* session) {
  if (reading.path && (!timing_ || timing_->path != reading.path)) {
    debugLog("viewer[webrtc]", "media path " + *reading.path);
  }
  logSync(reading);
  const std::string source = rttSource.value_or("ws ping");
  if (source != rttSource_) {
    debugLog("viewer[latency]", "pill now from " + source);
    rttSource_ = source;
  }

  // Moves per second of real time since this session's previous reading (readings also come off the beat).
  const MonotonicTime now = clock_.monotonicNow();
  const MonotonicTime since = lastReadMedia_ == session && lastReadAt_ ? *lastReadAt_ : openedAt_;
  const double seconds = std::chrono::duration<double>(now - since).count();
  movesPerSecond_ = seconds > 0 ? moves / seconds : 0;
  lastReadAt_ = now;
  lastReadMedia_ = session;
  timing_ = std::move(reading);
  if (timing_->roundTrip) takeLatency(static_cast<int>(wholeMs(*timing_->roundTrip)));
  notify();

  if (api::GatewayConnection* link = host_.link ? host_.link() : nullptr) report(*link);

  // A level sent is saved even when the viewer closes meanwhile.
  spawn("viewer", "automatic quality", adapt(*timing_));

  if (!host_.hidden || !host_.hidden()) {
    std::optional<std::chrono::milliseconds> rtt;
    if (timing_->roundTrip) rtt = std::chrono::duration_cast<std::chrono::milliseconds>(*timing_->roundTrip);
    if (slowLink_.add(timing_->lost, rtt)) {
      noteSlowLink();
      return;
    }
  }
  if (!slowLink_.on() && noteOn_) {
    noteOn_ = false;
    notify();
  }
}

void StreamTelemetry::report(api::GatewayConnection& link) {
  ClientStatsFacts facts;
  facts.sentAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now().time_since_epoch()).count();
  facts.timing = &*timing_;
  facts.rttSource = rttSource_;
  facts.pillMs = pillMs_;
  facts.movesPerSecond = movesPerSecond_;
  facts.reconnectWhy = reconnectWhy_;
  facts.firstRenderSent = firstRenderSent_;
  facts.pictureRendered = pictureRendered_;
  facts.firstRenderMs = firstRenderMs_;
  facts.openSteps = openStepsReport_;
  facts.clientVersion = std::string(api::ClientIdentity::appVersion);
  facts.openKind = openKind();
  const bool taken = link.canSend();
  link.sendClientStats(clientStatsPayload(facts));
  // A message the link could neither send nor queue is lost: what it carried goes out with a later one.
  if (!taken) return;
  reconnectWhy_.reset();
  if (pictureRendered_) firstRenderSent_ = true;
}

bool StreamTelemetry::mayStep() const {
  if (!app_ || !adaptive_ || adaptDone_) return false;
  if (host_.hidden && host_.hidden()) return false;
  api::GatewayConnection* link = host_.link ? host_.link() : nullptr;
  if (link && link->qualityFromGateway()) return false;
  if (app_->viewerSupport().streamQualityMode(deviceId_) != StreamQualityChoice::automatic) return false;
  const models::CloudPhone* phone = app_->phones().deviceOrNull(deviceId_);
  return phone && !phone->sharedFrom && app_->phones().serviceCarriesStream();
}

Task<void> StreamTelemetry::adapt(api::StreamTiming timing) {
  if (!mayStep()) co_return;
  const AliveWatch alive = alive_.watch();
  std::optional<std::chrono::milliseconds> rtt;
  if (timing.roundTrip) rtt = std::chrono::duration_cast<std::chrono::milliseconds>(*timing.roundTrip);
  const std::optional<StreamQualityChoice> level =
      adaptive_->add(LinkSample{.at = clock_.monotonicNow(), .rtt = rtt, .lost = timing.lost});
  if (!level) co_return;
  const std::optional<StreamQualityChoice> own = ownQuality();
  const StreamQualityChoice ceiling =
      own && *own != StreamQualityChoice::automatic ? *own : StreamQualityChoice::high;
  const bool eases = leaner(*level, ceiling);
  debugLog("viewer[quality]", "automatic -> " + std::string(wireOf(*level)) + " (rtt " + msOrNull(rtt) +
                                  " ms, floor " + msOrNull(adaptive_->floor()) + " ms, " +
                                  std::to_string(timing.lost) + " lost)");
  api::StreamSettingsChange change;
  change.quality = std::string(wireOf(*level));
  try {
    co_await app_->phones().updateDeviceStream(deviceId_, std::move(change));
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    debugLog("viewer[quality]", "refused (" + refusal.code() + "), automatic off");
    adaptDone_ = true;
    co_return;
  }
  if (!alive || !eases) co_return;
  if (host_.toast) host_.toast(ViewerToast{ViewerToast::Kind::eased, easedText(*level)});
}

void StreamTelemetry::gatewayLevel(StreamQualityChoice level, const std::string& reason) {
  if (level == StreamQualityChoice::automatic) return;
  debugLog("viewer[quality]", "gateway -> " + std::string(wireOf(level)) + " (" + reason + ")");
  const std::optional<StreamQualityChoice> previous = gatewayQuality_;
  gatewayQuality_ = level;
  notify();
  if (!previous && app_) {
    auto release = [](AppState* app, std::string id) -> Task<void> {
      try {
        co_await app->viewerSupport().releaseQualityCeiling(std::move(id));
      } catch (const std::exception&) {
        // the gateway's level holds either way
      }
    };
    spawn("viewer", "quality ceiling", release(app_, deviceId_), alive_.token());
  }
  if (leaner(level, previous.value_or(StreamQualityChoice::high)) && (reason == "loss" || reason == "latency")) {
    if (host_.toast) host_.toast(ViewerToast{ViewerToast::Kind::eased, easedText(level)});
  }
}

void StreamTelemetry::pickedAuto() {
  adaptive_ = std::make_unique<AdaptiveQuality>(ownQuality());
  adaptDone_ = false;
}

void StreamTelemetry::noteSlowLink() {
  const MonotonicTime now = clock_.monotonicNow();
  if (noteClosed_ || (notedAt_ && now - *notedAt_ < kNoteSpacing)) return;
  std::optional<std::chrono::milliseconds> rtt;
  if (timing_ && timing_->roundTrip) rtt = std::chrono::duration_cast<std::chrono::milliseconds>(*timing_->roundTrip);
  debugLog("viewer[link]", "slow on this side (rtt " + msOrNull(rtt) + " ms)");
  notedAt_ = now;
  noteOn_ = true;
  ++notes_;
  notify();
  noteTimer_.cancel();
  noteTimer_ = clock_.startTimer(kNoteFor, [this] {
    noteOn_ = false;
    notify();
  });
}

void StreamTelemetry::dismissNote() {
  noteTimer_.cancel();
  noteOn_ = false;
  noteClosed_ = true;
  ++notes_;
  notify();
}

}  // namespace zelvo::viewer
