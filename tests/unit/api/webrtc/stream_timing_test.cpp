/*
 * Feeds hand-made WebRTC stats reports to readTiming and checks the figures it derives: buffering,
 * decoding, rates, losses, round trip, A/V offset, path and codec. TimingCounters carries the
 * totals of one reading to the next, so both readings of a case must share one object and the
 * second must have the later time. Averages and rates that cannot be worked out stay empty rather
 * than zero. The smaller tests at the end cover the label, the codec name and perUnit, the
 * division behind the averages.
 */
#include "core/api/webrtc/stream_timing.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using Reports = StatsReports;

// The fixed id makes two readings describe the same stream, so their counters can be compared.
Reports video(Reports fields) {
  fields["type"] = "inbound-rtp";
  fields["kind"] = "video";
  fields["id"] = "in-video";
  return fields;
}
Reports audio(Reports fields) {
  fields["type"] = "inbound-rtp";
  fields["kind"] = "audio";
  fields["id"] = "in-audio";
  return fields;
}
// Succeeded and nominated, so it is selected even without a transport report. The readings in the
// table hold no reports for its two candidate ids.
Reports pair(Reports fields) {
  fields["type"] = "candidate-pair";
  fields["id"] = "pair-1";
  fields["state"] = "succeeded";
  fields["nominated"] = true;
  fields["localCandidateId"] = "local-1";
  fields["remoteCandidateId"] = "remote-1";
  return fields;
}
// Reports by id, as a reading gives them.
Reports reading(std::initializer_list<Reports> reports) {
  Reports all = Reports::object();
  for (const auto& report : reports) all[report["id"].get<std::string>()] = report;
  return all;
}

// One table row. The check runs after both readings, so it sees the counters as the second one
// left them.
struct TwoReadings {
  const char* name;
  Reports first;
  Reports second;
  std::chrono::milliseconds between;
  std::function<void(const StreamTiming& first, const StreamTiming& second, const TimingCounters&)> check;
};

TEST(ReadTiming, FiguresOverTwoReadings) {
  const Reports firstVideo = video({{"jitterBufferDelay", 2.0},
                                    {"jitterBufferTargetDelay", 1.0},
                                    {"jitterBufferEmittedCount", 40},
                                    {"totalDecodeTime", 0.2},
                                    {"framesDecoded", 40},
                                    {"bytesReceived", 10000},
                                    {"freezeCount", 2},
                                    {"totalFreezesDuration", 0.5},
                                    {"pliCount", 3},
                                    {"packetsLost", 4}});
  const TwoReadings cases[] = {
      {"the first reading averages over the whole stream; differences start at the second",
       reading({firstVideo}),
       reading({video({{"jitterBufferDelay", 3.0},
                       {"jitterBufferTargetDelay", "1.6"},
                       {"jitterBufferEmittedCount", 60},
                       {"totalDecodeTime", 0.3},
                       {"framesDecoded", 60},
                       {"bytesReceived", 135000},
                       {"freezeCount", 3},
                       {"totalFreezesDuration", 0.75},
                       {"pliCount", 5},
                       {"packetsLost", 10}})}),
       1000ms,
       [](const StreamTiming& first, const StreamTiming& second, const TimingCounters&) {
         // With no earlier reading the totals are divided as they stand: 2.0 s of delay over 40
         // frames is 50 ms, and 0.2 s of decoding over 40 frames is 5 ms.
         EXPECT_EQ(first.videoBuffer, 50ms);
         EXPECT_EQ(first.videoTarget, 25ms);
         EXPECT_EQ(first.decode, 5ms);
         // The 2 freezes, 3 key frame requests and 4 lost packets counted so far only become the
         // base for the next reading.
         EXPECT_EQ(first.freezes, 0);
         EXPECT_EQ(first.keyframeRequests, 0);
         EXPECT_EQ(first.lost, 0);
         EXPECT_EQ(first.frozenFor, 0us);
         EXPECT_FALSE(first.kbps);
         EXPECT_FALSE(first.fps);
         // Only what was added since the first reading counts: (3.0 - 2.0) s over 60 - 40 frames
         // is 50 ms. The target arrives as the text "1.6" and is still read as a number: 0.6 s
         // over 20 frames is 30 ms.
         EXPECT_EQ(second.videoBuffer, 50ms);
         EXPECT_EQ(second.videoTarget, 30ms);
         EXPECT_EQ(second.decode, 5ms);
         // 20 more frames in one second, and 125000 more bytes, which are 1000000 bits.
         EXPECT_EQ(second.fps, 20.0);
         EXPECT_EQ(second.kbps, 1000.0);
         EXPECT_EQ(second.freezes, 1);
         EXPECT_EQ(second.frozenFor, 250ms);
         EXPECT_EQ(second.keyframeRequests, 2);
         EXPECT_EQ(second.lost, 6);
         // The 50 ms in the buffer and the 5 ms of decoding.
         EXPECT_EQ(second.visible(), 55ms);
       }},
      {"the same emitted count gives no buffer figures",
       reading({firstVideo}),
       reading({firstVideo}),
       1000ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters&) {
         // No frame came out in between, so an average would divide by zero. The frame rate is
         // left empty as well, while unchanged bytes over a full second are a real rate of 0.
         EXPECT_FALSE(second.videoBuffer);
         EXPECT_FALSE(second.videoTarget);
         EXPECT_FALSE(second.decode);
         EXPECT_FALSE(second.fps);
         EXPECT_EQ(second.kbps, 0.0);
       }},
      {"counters that went down are a new stream",
       reading({firstVideo}),
       reading({video({{"jitterBufferDelay", 0.5},
                       {"jitterBufferEmittedCount", 10},
                       {"freezeCount", 0},
                       {"pliCount", 1},
                       {"packetsLost", 0}})}),
       1000ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters& counters) {
         // The emitted count fell from 40 to 10, so the new totals are used whole: 0.5 s over 10
         // frames is 50 ms. Counts that fell give 0, not a negative number, and the stored
         // pliCount moves down to 1 so that the next reading compares with the new stream.
         EXPECT_EQ(second.videoBuffer, 50ms);
         EXPECT_EQ(second.freezes, 0);
         EXPECT_EQ(second.keyframeRequests, 0);
         EXPECT_EQ(second.lost, 0);
         EXPECT_EQ(counters.lastPliCount, 1.0);
       }},
      {"a reading 0.2 s after the previous one computes no rates",
       reading({firstVideo}),
       reading({video({{"framesDecoded", 50}, {"bytesReceived", 20000}})}),
       200ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters&) {
         // Frames and bytes did grow, by 10 and 10000; only the short interval holds the rates
         // back.
         EXPECT_FALSE(second.kbps);
         EXPECT_FALSE(second.fps);
       }},
      {"a reported frame rate is taken as it is",
       reading({video({{"framesPerSecond", 29.5}})}),
       reading({video({{"framesPerSecond", "bad"}})}),
       1000ms,
       [](const StreamTiming& first, const StreamTiming& second, const TimingCounters&) {
         // Text that is no number counts as missing, and there is no framesDecoded to work out a
         // rate from.
         EXPECT_EQ(first.fps, 29.5);
         EXPECT_FALSE(second.fps);
       }},
      {"playout times 40 ms apart are the A/V offset; 20 s apart are none",
       reading({video({{"estimatedPlayoutTimestamp", 5040}}), audio({{"estimatedPlayoutTimestamp", 5000}})}),
       reading({video({{"estimatedPlayoutTimestamp", 25000}}), audio({{"estimatedPlayoutTimestamp", 5000}})}),
       1000ms,
       [](const StreamTiming& first, const StreamTiming& second, const TimingCounters&) {
         // Video minus audio: 5040 - 5000. In the second reading the two are 20000 ms apart, which
         // is dropped as an offset and so leaves nothing to measure drift with.
         EXPECT_EQ(first.avOffset, 40ms);
         EXPECT_FALSE(first.avDrift);
         EXPECT_FALSE(second.avOffset);
         EXPECT_FALSE(second.avDrift);
       }},
      {"an offset from 40 ms to 100 ms in two minutes drifts 30 ms per minute",
       reading({video({{"estimatedPlayoutTimestamp", 5040}}), audio({{"estimatedPlayoutTimestamp", 5000}})}),
       reading({video({{"estimatedPlayoutTimestamp", 9100}}), audio({{"estimatedPlayoutTimestamp", 9000}})}),
       120000ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters&) {
         // The offset is now 9100 - 9000 = 100 ms, which is 60 ms more than at first, spread over
         // two minutes.
         EXPECT_EQ(second.avOffset, 100ms);
         EXPECT_EQ(second.avDrift, 30.0);
       }},
      {"before a minute has passed there is no drift",
       reading({video({{"estimatedPlayoutTimestamp", 5040}}), audio({{"estimatedPlayoutTimestamp", 5000}})}),
       reading({video({{"estimatedPlayoutTimestamp", 9100}}), audio({{"estimatedPlayoutTimestamp", 9000}})}),
       59999ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters&) { EXPECT_FALSE(second.avDrift); }},
      {"audio figures: jitter and buffers",
       reading({audio({{"jitter", 0.004},
                       {"jitterBufferDelay", 4.8},
                       {"jitterBufferTargetDelay", 2.4},
                       {"jitterBufferEmittedCount", 48000}})}),
       reading({audio({{"jitterBufferDelay", 9.6}, {"jitterBufferEmittedCount", 96000}})}),
       1000ms,
       [](const StreamTiming& first, const StreamTiming& second, const TimingCounters&) {
         // Reports give seconds, and audio counts samples instead of frames: 4.8 s over 48000
         // samples is 100 us. The second reading has the same average from its growth, but no
         // target total and therefore no target.
         EXPECT_EQ(first.audioJitter, 4ms);
         EXPECT_EQ(first.audioBuffer, 100us);
         EXPECT_EQ(first.audioTarget, 50us);
         EXPECT_EQ(second.audioBuffer, 100us);
         EXPECT_FALSE(second.audioTarget);
         EXPECT_FALSE(second.videoBuffer);
       }},
      {"a pair with no current round trip averages its totals",
       reading({pair({{"currentRoundTripTime", 0}, {"totalRoundTripTime", 1.0}, {"responsesReceived", 10}})}),
       reading({pair({{"currentRoundTripTime", 0}, {"totalRoundTripTime", 1.5}, {"responsesReceived", 20}})}),
       1000ms,
       [](const StreamTiming& first, const StreamTiming& second, const TimingCounters& counters) {
         // A current value of 0 counts as not measured. The average needs growth between two
         // readings: (1.5 - 1.0) s over 20 - 10 responses is 50 ms.
         EXPECT_FALSE(first.roundTrip);
         EXPECT_EQ(second.roundTrip, 50ms);
         EXPECT_EQ(counters.rttSource, "ice avg");
         // No candidate report says relay, so the path counts as direct.
         EXPECT_EQ(second.path, "direct");
       }},
      {"a measured round trip is held for less than 20 s",
       reading({pair({{"currentRoundTripTime", 0.03}, {"availableIncomingBitrate", 2500000}})}),
       reading({pair({})}),
       10000ms,
       [](const StreamTiming& first, const StreamTiming& second, const TimingCounters& counters) {
         // The second reading brings no round trip of its own and repeats the one from 10 s
         // before, with its source unchanged.
         EXPECT_EQ(first.roundTrip, 30ms);
         EXPECT_EQ(first.availableKbps, 2500.0);
         EXPECT_EQ(second.roundTrip, 30ms);
         EXPECT_EQ(counters.rttSource, "ice");
       }},
      {"20 s after the measured round trip there is none",
       reading({pair({{"currentRoundTripTime", 0.03}})}),
       reading({pair({})}),
       20000ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters& counters) {
         // Exactly 20 s is already too old, and the source is cleared together with the value.
         EXPECT_FALSE(second.roundTrip);
         EXPECT_FALSE(counters.rttSource);
       }},
      {"no selected pair leaves the path and round trip unknown",
       reading({pair({{"currentRoundTripTime", 0.03}})}),
       reading({video({})}),
       1000ms,
       [](const StreamTiming&, const StreamTiming& second, const TimingCounters& counters) {
         // The held 30 ms is only 1 s old, yet it is dropped as soon as the pair is gone.
         EXPECT_FALSE(second.roundTrip);
         EXPECT_FALSE(second.path);
         EXPECT_FALSE(counters.rttSource);
       }},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    // Made anew for each case; totals left from another case would pass for an earlier reading of
    // this stream.
    TimingCounters counters;
    const MonotonicTime start{1000s};
    const StreamTiming first = readTiming(sample.first, counters, start);
    const StreamTiming second = readTiming(sample.second, counters, start + sample.between);
    sample.check(first, second, counters);
  }
}

TEST(ReadTiming, PathCodecAndSelectedPair) {
  // Both pairs are nominated and succeeded and pair-2 stands first, so only the transport's
  // selectedCandidatePairId can make pair-1 the selected one.
  Reports reports = reading({video({{"codecId", "codec-1"},
                                    {"decoderImplementation", ""},
                                    {"powerEfficientDecoder", false}}),
                             {{"type", "codec"}, {"id", "codec-1"}, {"mimeType", "video/h264"}},
                             {{"type", "local-candidate"}, {"id", "local-1"}, {"candidateType", "relay"},
                              {"relayProtocol", "tls"}, {"protocol", "udp"}},
                             {{"type", "remote-candidate"}, {"id", "remote-1"}, {"candidateType", "host"}},
                             {{"type", "candidate-pair"}, {"id", "pair-2"}, {"state", "succeeded"},
                              {"nominated", "true"}, {"localCandidateId", "none"}},
                             pair({}),
                             {{"type", "transport"}, {"id", "transport-1"}, {"selectedCandidatePairId", "pair-1"}}});
  TimingCounters counters;
  StreamTiming timing = readTiming(reports, counters, MonotonicTime{1s});
  EXPECT_EQ(timing.codec, "H264");
  // An empty name counts as no name, so the label below falls back on powerEfficientDecoder, where
  // false gives sw.
  EXPECT_FALSE(timing.decoderImplementation);
  EXPECT_EQ(timing.codecLabel(), "H264 sw");
  // The relay's own protocol decides, not the candidate's udp: tls runs over TCP.
  EXPECT_EQ(timing.path, "relay TCP");
  // There are neither buffer nor decode totals to add up.
  EXPECT_FALSE(timing.visible());

  reports["local-1"]["relayProtocol"] = "udp";
  EXPECT_EQ(readTiming(reports, counters, MonotonicTime{2s}).path, "relay UDP");
  // Without a transport naming it, the first nominated succeeded pair wins.
  reports.erase("transport-1");
  // pair-2 wins by its place and not by its id, so the reports have to keep the order in which
  // they were added. Its nominated flag is the text "true", which counts like the boolean.
  EXPECT_EQ(selectedPair(reports)->at("id"), "pair-2");
  // The local candidate id of pair-2 matches no report, so the relay candidate, still among the
  // reports, has no say.
  EXPECT_EQ(readTiming(reports, counters, MonotonicTime{3s}).path, "direct");
}

// Without a codec there is no label. After the codec name, a power-efficient decoder shows as hw
// even when its name is known; otherwise the name is shown, and sw only when there is no name.
TEST(StreamTiming, CodecLabelAndName) {
  StreamTiming timing;
  EXPECT_FALSE(timing.codecLabel());
  timing.codec = "VP9";
  EXPECT_EQ(timing.codecLabel(), "VP9");
  timing.powerEfficientDecoder = false;
  EXPECT_EQ(timing.codecLabel(), "VP9 sw");
  timing.decoderImplementation = "libavcodec";
  EXPECT_EQ(timing.codecLabel(), "VP9 libavcodec");
  timing.powerEfficientDecoder = true;
  EXPECT_EQ(timing.codecLabel(), "VP9 hw");

  EXPECT_EQ(streamCodecName("video/h265"), "H265");
  EXPECT_EQ(streamCodecName("vp8"), "VP8");
  // Only the text up to the first slash is cut off.
  EXPECT_EQ(streamCodecName("video/x/y"), "X/Y");
  EXPECT_FALSE(streamCodecName(""));
  EXPECT_FALSE(streamCodecName("video/"));
  EXPECT_FALSE(streamCodecName(std::nullopt));
}

// The arguments are the earlier sum and count, then the current ones. Growth is divided by growth:
// (2.0 - 1.0) s over 8 - 4 units is 250 ms. With no earlier values the current ones are divided as
// they stand.
TEST(StreamTiming, PerUnit) {
  EXPECT_EQ(StreamTiming::perUnit(std::nullopt, std::nullopt, 1.0, 4), 250ms);
  EXPECT_EQ(StreamTiming::perUnit(1.0, 4, 2.0, 8), 250ms);
  EXPECT_FALSE(StreamTiming::perUnit(1.0, 4, 2.0, 4));
  // Reset counters: the current values stand as they are.
  EXPECT_EQ(StreamTiming::perUnit(5.0, 100, 0.3, 3), 100ms);
  EXPECT_FALSE(StreamTiming::perUnit(std::nullopt, std::nullopt, 1.0, 0));
  // The count grew from 4 to 8, so this is no reset, but the sum fell; the result is empty rather
  // than a negative time.
  EXPECT_FALSE(StreamTiming::perUnit(2.0, 4, 1.0, 8));
  // Without an earlier sum the current values stand alone: 1.0 s over 3, cut to whole
  // microseconds.
  EXPECT_EQ(StreamTiming::perUnit(std::nullopt, 4, 1.0, 3), Micros(333333));
}

}  // namespace
}  // namespace zelvo::api
