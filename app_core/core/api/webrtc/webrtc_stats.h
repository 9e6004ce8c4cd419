#pragma once

#include <gst/gst.h>

#include <map>
#include <optional>
#include <string>

#include "core/api/webrtc/stream_timing.h"

namespace zelvo::api {

// What the session knows of its incoming streams that webrtcbin's statistics (GStreamer 1.22) lack or get wrong.
struct StreamFacts {
  // "audio" or "video" per RTP ssrc, from the clock rate of the pad that carries it.
  std::map<std::uint32_t, std::string> kindBySsrc;
  // The video's encoding name ("H264") once its pad appeared.
  std::optional<std::string> videoEncoding;
  // Pictures out of the video decoder, counted after it.
  std::optional<int> framesDecoded;
};

// "audio" for 48 kHz, "video" for 90 kHz, else none.
std::optional<std::string> kindForClockRate(int clockRate);

// The reply of webrtcbin's "get-stats" as reports by id, their field names in camelCase and enums by their nick.
StatsReports reportsFromStats(const GstStructure* stats);

// Corrects what the library reports wrongly and adds what it lacks: each inbound stream's kind by its ssrc (with
// bundling every stream says "audio"), the decoded picture count, the video codec, and candidate-pair sides that
// name the local and remote candidates the wrong way round. What nobody measured stays absent.
void completeReports(StatsReports& reports, const StreamFacts& facts);

}  // namespace zelvo::api
