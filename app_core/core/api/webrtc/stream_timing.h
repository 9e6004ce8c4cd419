#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/clock.h"

namespace zelvo::api {

using Micros = std::chrono::microseconds;
// Statistics reports by id, in the order of the reading; each report an object with its "type" and fields.
using StatsReports = nlohmann::ordered_json;

// One reading of the media statistics; "none" is an empty optional: the statistics did not allow the figure.
struct StreamTiming {
  std::optional<std::string> codec;
  std::optional<std::string> decoderImplementation;
  std::optional<bool> powerEfficientDecoder;
  std::optional<Micros> videoTarget;
  std::optional<Micros> audioTarget;
  std::optional<Micros> roundTrip;
  std::optional<Micros> videoBuffer;
  std::optional<Micros> decode;
  // "direct", "relay UDP" or "relay TCP".
  std::optional<std::string> path;
  std::optional<double> fps;
  int freezes = 0;
  Micros frozenFor{0};
  int keyframeRequests = 0;
  int lost = 0;
  std::optional<Micros> audioBuffer;
  // Video playout time minus audio playout time.
  std::optional<Micros> avOffset;
  std::optional<Micros> audioJitter;
  // Change of `avOffset` in ms per minute since the session's first offset.
  std::optional<double> avDrift;
  std::optional<double> kbps;
  std::optional<double> availableKbps;

  // "H264 hw", "H264 <decoder>", "H264 sw" or the codec alone.
  std::optional<std::string> codecLabel() const;
  // The delay the user sees: round trip + video buffer + decode, unknown parts as 0; none when all are unknown.
  std::optional<Micros> visible() const;
  // Average per unit over the interval since the previous reading (or the whole stream at first).
  static std::optional<Micros> perUnit(std::optional<double> lastTotal, std::optional<double> lastCount, double total,
                                       double count);
};

struct PairTotals {
  std::string pairId;
  double totalRoundTrip = 0;
  double responses = 0;
};

struct HeldRoundTrip {
  std::string pairId;
  Micros roundTrip{0};
  MonotonicTime at;
};

// The counters of the previous reading that make most figures differences; all none at first.
struct TimingCounters {
  std::optional<double> lastVideoBufferTotal, lastVideoTargetTotal, lastVideoEmitted;
  std::optional<double> lastAudioBufferTotal, lastAudioTargetTotal, lastAudioEmitted;
  std::optional<double> lastDecodeTotal, lastFramesDecoded;
  std::optional<MonotonicTime> lastFramesAt;
  std::optional<double> lastBytesReceived;
  std::optional<MonotonicTime> lastBytesAt;
  std::optional<double> lastFreezeCount, lastFreezeTotal, lastPliCount, lastPacketsLost;
  std::optional<Micros> firstAvOffset;
  std::optional<MonotonicTime> firstAvOffsetAt;
  std::optional<PairTotals> lastPairTotals;
  std::optional<HeldRoundTrip> heldRtt;
  // "ice" or "ice avg" when the last round trip came from the pair statistics.
  std::optional<std::string> rttSource;
};

// A statistics value as a number: a number, or a text that parses as one; else none.
std::optional<double> statsNumber(const StatsReports& report, std::string_view key);
// The text after the first "/" of a MIME type, in upper case; none for none, "" or an empty remainder.
std::optional<std::string> streamCodecName(const std::optional<std::string>& mimeType);
// Video minus audio playout (ms) when both are above 0 and at most 10 s apart.
std::optional<Micros> avSyncOffset(std::optional<double> audioPlayout, std::optional<double> videoPlayout);
// ms per minute since the first offset, once at least a whole minute has passed.
std::optional<double> avSyncDrift(Micros elapsed, std::optional<Micros> firstOffset, std::optional<Micros> offset);
// The selected candidate pair of statistics reports indexed by id, or null.
const StatsReports* selectedPair(const StatsReports& reports);

// Turns one set of statistics reports (an object of report id to report) into a reading, updating `counters`.
StreamTiming readTiming(const StatsReports& reports, TimingCounters& counters, MonotonicTime now);

}  // namespace zelvo::api
