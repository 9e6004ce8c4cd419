/*
 * Turns raw media statistics, many of them running totals, into the figures of one reading.
 * readTiming() finds the inbound video and audio reports and the selected candidate pair, and the
 * helpers subtract the totals kept in TimingCounters from the new ones. Stored totals have to be
 * read before they are moved on, so the order of steps inside the helpers matters. The same
 * TimingCounters has to be passed for successive readings of one session.
 */
#include "core/api/webrtc/stream_timing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

constexpr auto kHeldRoundTripAge = 20s;
// Seconds two readings must be apart before a rate is worked out; a shorter gap would magnify
// small counter steps into wild rates.
constexpr double kMinInterval = 0.2;
constexpr double kMaxAvOffsetMs = 10000;

Micros secondsToMicros(double seconds) { return Micros(std::llround(seconds * 1e6)); }

// Whole milliseconds since `since` as seconds; 0 without an earlier reading.
double secondsSince(std::optional<MonotonicTime> since, MonotonicTime now) {
  if (!since) return 0;
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now - *since).count()) / 1000;
}

std::optional<std::string> textOf(const StatsReports& report, std::string_view key) {
  const auto found = report.find(key);
  if (found == report.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

const StatsReports* reportNamed(const StatsReports& reports, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found = reports.find(*id);
  return found != reports.end() && found->is_object() ? &*found : nullptr;
}

bool isTrue(const StatsReports& report, std::string_view key) {
  const auto found = report.find(key);
  if (found == report.end()) return false;
  return (found->is_boolean() && found->get<bool>()) || (found->is_string() && found->get<std::string>() == "true");
}

const StatsReports* inbound(const StatsReports& reports, std::string_view kind) {
  for (const auto& report : reports) {
    if (!report.is_object() || textOf(report, "type") != "inbound-rtp") continue;
    if (textOf(report, "kind") == kind || textOf(report, "mediaType") == kind) return &report;
  }
  return nullptr;
}

// The growth of a counter since the previous reading (0 when unknown or reset); the previous value moves on.
int growth(const StatsReports& report, std::string_view key, std::optional<double>& last) {
  // A missing value leaves last alone, so 5, none, 8 yields 3 at the third reading; a drop from 8
  // to 2 yields 0 and counts on from 2.
  const auto value = statsNumber(report, key);
  int grown = 0;
  if (value && last && *value >= *last) grown = static_cast<int>(std::lround(*value - *last));
  if (value) last = value;
  return grown;
}

struct JitterFigures {
  std::optional<Micros> target;
  std::optional<Micros> buffer;
};

// Both totals are divided by the same emitted count. The target is worked out first because the
// buffer step moves lastEmitted, after which perUnit() would see no new units. Example: a delay
// total going from 10 to 13 s while the count goes from 100 to 160 gives 3 / 60 s, or 50 ms.
JitterFigures jitterBuffer(const StatsReports& report, std::optional<double>& lastTarget,
                           std::optional<double>& lastBuffer, std::optional<double>& lastEmitted) {
  JitterFigures figures;
  const auto emitted = statsNumber(report, "jitterBufferEmittedCount");
  if (const auto target = statsNumber(report, "jitterBufferTargetDelay"); target && emitted) {
    figures.target = StreamTiming::perUnit(lastTarget, lastEmitted, *target, *emitted);
    lastTarget = target;
  }
  if (const auto delay = statsNumber(report, "jitterBufferDelay"); delay && emitted) {
    figures.buffer = StreamTiming::perUnit(lastBuffer, lastEmitted, *delay, *emitted);
    lastBuffer = delay;
    lastEmitted = emitted;
  }
  return figures;
}

std::optional<double> readVideo(const StatsReports& reports, const StatsReports& video, TimingCounters& counters,
                                MonotonicTime now, StreamTiming& timing) {
  const auto jitter = jitterBuffer(video, counters.lastVideoTargetTotal, counters.lastVideoBufferTotal,
                                   counters.lastVideoEmitted);
  timing.videoTarget = jitter.target;
  timing.videoBuffer = jitter.buffer;

  const auto decodeTotal = statsNumber(video, "totalDecodeTime");
  const auto frames = statsNumber(video, "framesDecoded");
  // Has to run before lastFramesDecoded moves below, or the frame count would look unchanged and
  // no decode time would come out.
  if (decodeTotal && frames) {
    timing.decode = StreamTiming::perUnit(counters.lastDecodeTotal, counters.lastFramesDecoded, *decodeTotal, *frames);
  }
  timing.fps = statsNumber(video, "framesPerSecond");
  // Fallback when the report has no frame rate of its own: 300 to 360 frames in 2 s gives 30.
  if (!timing.fps && frames && counters.lastFramesDecoded) {
    const double seconds = secondsSince(counters.lastFramesAt, now);
    if (seconds > kMinInterval && *frames > *counters.lastFramesDecoded) {
      timing.fps = (*frames - *counters.lastFramesDecoded) / seconds;
    }
  }
  counters.lastFramesAt = now;
  if (frames) counters.lastFramesDecoded = frames;
  if (decodeTotal) counters.lastDecodeTotal = decodeTotal;

  const auto bytes = statsNumber(video, "bytesReceived");
  if (bytes && counters.lastBytesReceived && *bytes >= *counters.lastBytesReceived) {
    const double seconds = secondsSince(counters.lastBytesAt, now);
    // Bytes to kilobits per second: 250000 new bytes over 2 s give 1000.
    if (seconds > kMinInterval) timing.kbps = (*bytes - *counters.lastBytesReceived) * 8 / 1000 / seconds;
  }
  if (bytes) {
    counters.lastBytesReceived = bytes;
    counters.lastBytesAt = now;
  }

  timing.freezes = growth(video, "freezeCount", counters.lastFreezeCount);
  const auto frozen = statsNumber(video, "totalFreezesDuration");
  if (frozen && counters.lastFreezeTotal && *frozen >= *counters.lastFreezeTotal) {
    timing.frozenFor = secondsToMicros(*frozen - *counters.lastFreezeTotal);
  }
  if (frozen) counters.lastFreezeTotal = frozen;
  timing.keyframeRequests = growth(video, "pliCount", counters.lastPliCount);
  timing.lost = growth(video, "packetsLost", counters.lastPacketsLost);

  if (const auto* codec = reportNamed(reports, textOf(video, "codecId"))) {
    timing.codec = streamCodecName(textOf(*codec, "mimeType"));
  }
  if (auto name = textOf(video, "decoderImplementation"); name && !name->empty()) timing.decoderImplementation = name;
  if (const auto found = video.find("powerEfficientDecoder"); found != video.end() && found->is_boolean()) {
    timing.powerEfficientDecoder = found->get<bool>();
  }
  return statsNumber(video, "estimatedPlayoutTimestamp");
}

// Tries the pair's current value, then the average over the responses since the previous reading,
// then the last measured value if it is from the same pair and under 20 s old. Example: a total
// going from 1.2 to 1.5 s over responses 10 to 16 averages 50 ms.
std::optional<Micros> pairRoundTrip(const StatsReports& pair, TimingCounters& counters, MonotonicTime now) {
  const std::string id = textOf(pair, "id").value_or("");
  const auto previous = counters.lastPairTotals;
  const auto total = statsNumber(pair, "totalRoundTripTime");
  const auto responses = statsNumber(pair, "responsesReceived");
  counters.lastPairTotals.reset();
  if (total && responses) counters.lastPairTotals = PairTotals{id, *total, *responses};

  if (const auto current = statsNumber(pair, "currentRoundTripTime"); current && *current > 0) {
    counters.rttSource = "ice";
    counters.heldRtt = HeldRoundTrip{id, secondsToMicros(*current), now};
    return counters.heldRtt->roundTrip;
  }
  if (total && responses && previous && previous->pairId == id && *responses > previous->responses) {
    const double average = (*total - previous->totalRoundTrip) / (*responses - previous->responses);
    if (average > 0) {
      counters.rttSource = "ice avg";
      counters.heldRtt = HeldRoundTrip{id, secondsToMicros(average), now};
      return counters.heldRtt->roundTrip;
    }
  }
  // The stamp stays that of the measurement, so handing out the held value does not extend its 20
  // s.
  if (counters.heldRtt && counters.heldRtt->pairId == id && now - counters.heldRtt->at < kHeldRoundTripAge) {
    return counters.heldRtt->roundTrip;
  }
  counters.rttSource.reset();
  return std::nullopt;
}

std::string pathOf(const StatsReports& reports, const StatsReports& pair) {
  static const StatsReports kNone = StatsReports::object();
  const auto* local = reportNamed(reports, textOf(pair, "localCandidateId"));
  const auto* remote = reportNamed(reports, textOf(pair, "remoteCandidateId"));
  const auto& near = local != nullptr ? *local : kNone;
  const auto& far = remote != nullptr ? *remote : kNone;
  if (textOf(near, "candidateType") != "relay" && textOf(far, "candidateType") != "relay") return "direct";
  // The local relay protocol counts first, then the remote one, then the local candidate's plain
  // protocol; TLS is counted as TCP, and an unknown text ends as relay UDP.
  std::string protocol =
      textOf(near, "relayProtocol").value_or(textOf(far, "relayProtocol").value_or(textOf(near, "protocol").value_or("")));
  std::transform(protocol.begin(), protocol.end(), protocol.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool tcp = protocol.find("tcp") != std::string::npos || protocol.find("tls") != std::string::npos;
  return tcp ? "relay TCP" : "relay UDP";
}

}  // namespace

std::optional<std::string> StreamTiming::codecLabel() const {
  if (!codec) return std::nullopt;
  // Comparing an optional with true or false fails for none, so an unknown flag passes both tests
  // by and ends with the codec alone when no decoder is named. A true flag outranks the decoder
  // name.
  if (powerEfficientDecoder == true) return *codec + " hw";
  if (decoderImplementation && !decoderImplementation->empty()) return *codec + " " + *decoderImplementation;
  if (powerEfficientDecoder == false) return *codec + " sw";
  return codec;
}

std::optional<Micros> StreamTiming::visible() const {
  if (!roundTrip && !videoBuffer && !decode) return std::nullopt;
  return roundTrip.value_or(Micros(0)) + videoBuffer.value_or(Micros(0)) + decode.value_or(Micros(0));
}

// Takes seconds and returns microseconds. From 2.0 s over 100 units to 2.6 s over 160, the result
// is 0.6 / 60 s, or 10 ms. An unchanged count gives none, as does a total that went down while the
// count rose.
std::optional<Micros> StreamTiming::perUnit(std::optional<double> lastTotal, std::optional<double> lastCount,
                                            double total, double count) {
  if (lastTotal && lastCount) {
    if (count == *lastCount) return std::nullopt;
    // A count below the previous one is a new stream: its totals stand as they are.
    if (count > *lastCount) {
      total -= *lastTotal;
      count -= *lastCount;
    }
  }
  if (count <= 0 || total < 0) return std::nullopt;
  return secondsToMicros(total / count);
}

std::optional<double> statsNumber(const StatsReports& report, std::string_view key) {
  const auto found = report.find(key);
  if (found == report.end()) return std::nullopt;
  if (found->is_number()) return found->get<double>();
  if (!found->is_string()) return std::nullopt;
  const std::string text = found->get<std::string>();
  // strtod skips leading white space, so such text is turned away here to hold to the rule that
  // the whole text is a number.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Rejects trailing text such as 12ms, and inf, nan or values too large for a double.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> streamCodecName(const std::optional<std::string>& mimeType) {
  if (!mimeType || mimeType->empty()) return std::nullopt;
  const auto slash = mimeType->find('/');
  // video/h264 gives H264; a text without a slash is used whole.
  std::string name = slash == std::string::npos ? *mimeType : mimeType->substr(slash + 1);
  if (name.empty()) return std::nullopt;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

std::optional<Micros> avSyncOffset(std::optional<double> audioPlayout, std::optional<double> videoPlayout) {
  if (!audioPlayout || !videoPlayout || *audioPlayout <= 0 || *videoPlayout <= 0) return std::nullopt;
  // Input is in ms, output in microseconds: video 5040 and audio 5000 give 40000. A negative
  // result means the video time is the smaller.
  const double millis = *videoPlayout - *audioPlayout;
  if (std::abs(millis) > kMaxAvOffsetMs) return std::nullopt;
  return Micros(std::llround(millis * 1000));
}

std::optional<double> avSyncDrift(Micros elapsed, std::optional<Micros> firstOffset, std::optional<Micros> offset) {
  if (!firstOffset || !offset) return std::nullopt;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // Integer division: 59999 ms gives 0 and is too short, 60000 ms passes.
  if (millis / 60000 < 1) return std::nullopt;
  const auto change = std::chrono::duration_cast<std::chrono::milliseconds>(*offset).count() -
                      std::chrono::duration_cast<std::chrono::milliseconds>(*firstOffset).count();
  // A change of 30 ms after 90 s is 30 / 1.5, or 20 ms per minute.
  return static_cast<double>(change) / (static_cast<double>(millis) / 60000);
}

const StatsReports* selectedPair(const StatsReports& reports) {
  if (!reports.is_object()) return nullptr;
  for (const auto& report : reports) {
    if (!report.is_object() || textOf(report, "type") != "transport") continue;
    if (const auto* pair = reportNamed(reports, textOf(report, "selectedCandidatePairId"))) return pair;
  }
  // Used when no transport report names a pair that is present. Both the success state and a
  // nominated or selected flag are required, as checks can succeed on pairs that are not in use.
  for (const auto& report : reports) {
    if (!report.is_object() || textOf(report, "type") != "candidate-pair") continue;
    if (textOf(report, "state") == "succeeded" && (isTrue(report, "nominated") || isTrue(report, "selected"))) {
      return &report;
    }
  }
  return nullptr;
}

StreamTiming readTiming(const StatsReports& reports, TimingCounters& counters, MonotonicTime now) {
  StreamTiming timing;
  // Returns before any counter is touched, so an unusable set does not disturb the next
  // difference.
  if (!reports.is_object()) return timing;
  std::optional<double> videoPlayout;
  if (const auto* video = inbound(reports, "video")) videoPlayout = readVideo(reports, *video, counters, now, timing);

  std::optional<double> audioPlayout;
  if (const auto* audio = inbound(reports, "audio")) {
    const auto jitter = jitterBuffer(*audio, counters.lastAudioTargetTotal, counters.lastAudioBufferTotal,
                                     counters.lastAudioEmitted);
    timing.audioTarget = jitter.target;
    timing.audioBuffer = jitter.buffer;
    audioPlayout = statsNumber(*audio, "estimatedPlayoutTimestamp");
    if (const auto seconds = statsNumber(*audio, "jitter")) timing.audioJitter = secondsToMicros(*seconds);
  }

  timing.avOffset = avSyncOffset(audioPlayout, videoPlayout);
  // Set once and then kept as the base of the drift, so counters carried into another session
  // would measure against the old base.
  if (timing.avOffset && !counters.firstAvOffset) {
    counters.firstAvOffset = timing.avOffset;
    counters.firstAvOffsetAt = now;
  }
  if (counters.firstAvOffsetAt) {
    timing.avDrift = avSyncDrift(now - *counters.firstAvOffsetAt, counters.firstAvOffset, timing.avOffset);
  }

  const auto* pair = selectedPair(reports);
  if (pair == nullptr) {
    // Only the source name is cleared; heldRtt stays, so the same pair coming back within 20 s can
    // still supply its last round trip.
    counters.rttSource.reset();
    return timing;
  }
  timing.roundTrip = pairRoundTrip(*pair, counters, now);
  timing.path = pathOf(reports, *pair);
  if (const auto available = statsNumber(*pair, "availableIncomingBitrate")) timing.availableKbps = *available / 1000;
  return timing;
}

}  // namespace zelvo::api
