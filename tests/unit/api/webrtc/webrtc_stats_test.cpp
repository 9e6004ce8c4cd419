/*
 * Builds a statistics structure like webrtcbin's and follows it through two steps:
 * reportsFromStats turns it into reports keyed by id with camelCase names, then completeReports
 * corrects and fills them from StreamFacts. The second step has to come before readTiming, which
 * relies on the right kind and on the codec's mimeType. The macro below must be defined before the
 * GStreamer WebRTC header is included, since that header warns about its unstable API otherwise.
 */
#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include "core/api/webrtc/webrtc_stats.h"

#include <gst/webrtc/webrtc.h>
#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

// The caller owns the structure until it is passed to put(). The id is both its name and a field,
// and put() files it under the field.
GstStructure* report(const char* id, GstWebRTCStatsType type) {
  return gst_structure_new(id, "id", G_TYPE_STRING, id, "type", GST_TYPE_WEBRTC_STATS_TYPE, type, nullptr);
}

// Takes over inner: setting the field stores a copy, so the original is freed here and must not be
// used afterwards.
void put(GstStructure* stats, GstStructure* inner) {
  gst_structure_set(stats, gst_structure_get_string(inner, "id"), GST_TYPE_STRUCTURE, inner, nullptr);
  gst_structure_free(inner);
}

// The shape webrtcbin 1.22 gives: dashed names, every bundled stream called "audio", the pair's sides swapped.
StatsReports libraryReading() {
  gst_init(nullptr, nullptr);
  GstStructure* stats = gst_structure_new_empty("application/x-webrtc-stats");
  GstStructure* video = report("in-1", GST_WEBRTC_STATS_INBOUND_RTP);
  gst_structure_set(video, "ssrc", G_TYPE_UINT, 1111u, "kind", G_TYPE_STRING, "audio", "bytes-received", G_TYPE_UINT64,
                    G_GUINT64_CONSTANT(5000), "codec-id", G_TYPE_STRING, "codec-1", nullptr);
  put(stats, video);
  GstStructure* sound = report("in-2", GST_WEBRTC_STATS_INBOUND_RTP);
  gst_structure_set(sound, "ssrc", G_TYPE_UINT, 2222u, "kind", G_TYPE_STRING, "audio", "jitter", G_TYPE_DOUBLE, 0.002,
                    nullptr);
  put(stats, sound);
  // The facts in the second test leave out ssrc 3333, so nothing can tell what this stream is.
  GstStructure* stray = report("in-3", GST_WEBRTC_STATS_INBOUND_RTP);
  gst_structure_set(stray, "ssrc", G_TYPE_UINT, 3333u, "kind", G_TYPE_STRING, "audio", nullptr);
  put(stats, stray);
  put(stats, report("codec-1", GST_WEBRTC_STATS_CODEC));
  GstStructure* local = report("cand-l", GST_WEBRTC_STATS_LOCAL_CANDIDATE);
  gst_structure_set(local, "candidate-type", G_TYPE_STRING, "host", "port", G_TYPE_UINT, 5000u, nullptr);
  put(stats, local);
  put(stats, report("cand-r", GST_WEBRTC_STATS_REMOTE_CANDIDATE));
  GstStructure* pair = report("pair-1", GST_WEBRTC_STATS_CANDIDATE_PAIR);
  // cand-r is reported as a remote candidate but stands here as the local one; completeReports has
  // to swap the two back.
  gst_structure_set(pair, "local-candidate-id", G_TYPE_STRING, "cand-r", "remote-candidate-id", G_TYPE_STRING,
                    "cand-l", "nominated", G_TYPE_BOOLEAN, TRUE, nullptr);
  put(stats, pair);
  StatsReports reports = reportsFromStats(stats);
  gst_structure_free(stats);
  return reports;
}

TEST(WebRtcStats, LibraryReportsBecomeReportsById) {
  const StatsReports reports = libraryReading();
  ASSERT_EQ(reports.size(), 7u);
  EXPECT_EQ(reports["in-1"]["type"], "inbound-rtp");
  EXPECT_EQ(reports["in-1"]["bytesReceived"], 5000);
  EXPECT_EQ(reports["in-1"]["codecId"], "codec-1");
  EXPECT_EQ(reports["cand-l"]["candidateType"], "host");
  EXPECT_EQ(reports["cand-l"]["port"], 5000);
  EXPECT_EQ(reports["pair-1"]["type"], "candidate-pair");
  EXPECT_EQ(reports["pair-1"]["nominated"], true);
  // Sorted by id, cand-l would come first; the reports keep the order of the structure instead.
  EXPECT_EQ(reports.begin().key(), "in-1");
}

TEST(WebRtcStats, StreamsAreToldApartBySsrcAndWhatIsMissingIsAddedOrLeftOut) {
  StatsReports reports = libraryReading();
  StreamFacts facts;
  // The library called 1111 audio; the facts overrule it.
  facts.kindBySsrc = {{1111u, "video"}, {2222u, "audio"}};
  facts.videoEncoding = "H264";
  facts.framesDecoded = 42;
  completeReports(reports, facts);

  EXPECT_EQ(reports["in-1"]["kind"], "video");
  EXPECT_EQ(reports["in-1"]["framesDecoded"], 42);
  // The codec report came without a mimeType. It is put together from the stream's kind and the
  // encoding, and found through the stream's codecId.
  EXPECT_EQ(reports[reports["in-1"]["codecId"].get<std::string>()]["mimeType"], "video/H264");
  EXPECT_EQ(reports["in-2"]["kind"], "audio");
  EXPECT_FALSE(reports["in-2"].contains("framesDecoded"));
  // A stream nobody can place has no kind rather than a wrong one.
  EXPECT_FALSE(reports["in-3"].contains("kind"));
  EXPECT_EQ(reports["pair-1"]["localCandidateId"], "cand-l");
  EXPECT_EQ(reports["pair-1"]["remoteCandidateId"], "cand-r");

  TimingCounters counters;
  const StreamTiming timing = readTiming(reports, counters, MonotonicTime{std::chrono::seconds(1)});
  EXPECT_EQ(timing.codec, "H264");
  EXPECT_EQ(timing.audioJitter, std::chrono::milliseconds(2));
  EXPECT_EQ(counters.lastFramesDecoded, 42.0);
}

TEST(WebRtcStats, KindFromClockRate) {
  // RTP video normally runs on a 90000 Hz clock and Opus on 48000; a rate of 8000 gets no answer
  // rather than a guess.
  EXPECT_EQ(kindForClockRate(48000), "audio");
  EXPECT_EQ(kindForClockRate(90000), "video");
  EXPECT_FALSE(kindForClockRate(8000));
}

}  // namespace
}  // namespace zelvo::api
