/*
 * Checks the readers that pick single facts out of SDP text: congestion feedback, audio, ICE
 * candidates and the playout delay extension. Each test passes in plain text and compares the
 * answer, and the tables put the SDP in the trace so that a failing row can be told.
 */
#include "core/api/webrtc/sdp_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::api {
namespace {

// The order of the lines does not matter: nack comes first in the first case and last in its
// summary. A bare transport-cc needs both the rtcp-fb line and the extmap line, and letter case is
// ignored.
TEST(SdpFacts, CongestionFeedbackIsNamedInFixedOrder) {
  const struct {
    const char* sdp;
    const char* summary;
  } cases[] = {
      {"a=rtcp-fb:96 nack\r\na=rtcp-fb:96 transport-cc\r\n"
       "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n",
       "transport-cc+nack"},
      // What webrtcbin offers by itself: the feedback line without the extension a libwebrtc sender needs.
      {"a=rtcp-fb:96 nack\r\na=rtcp-fb:96 transport-cc\r\n", "transport-cc(feedback only, no extension)+nack"},
      {"a=extmap:5 http://www.ietf.org/id/draft-holmer-rmcat-TRANSPORT-WIDE-CC-extensions-01\n",
       "transport-cc(extension only, no feedback)"},
      // The words elsewhere than on their own lines do not count.
      {"a=fmtp:96 x=transport-cc\r\na=rtcp-fb:96 transport-wide-cc\r\n", "NONE"},
      {"a=rtcp-fb:96 NACK PLI\na=rtcp-fb:96 CCM FIR\na=rtcp-fb:96 goog-remb\n", "remb+fir+nack"},
      {"m=video 9 UDP/TLS/RTP/SAVPF 96\r\n", "NONE"},
      {"", "NONE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdp);
    EXPECT_EQ(congestionFeedbackSummary(c.sdp), c.summary);
  }
}

// A second audio section with port 9 does not make up for port 0 in the first. The port must be a
// number as a whole, so 9x is no port.
TEST(SdpFacts, AudioCountsOnlyWhenTheFirstAudioSectionHasAPort) {
  const struct {
    const char* sdp;
    bool audio;
  } cases[] = {
      {"v=0\r\nm=video 9 UDP 96\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", true},
      {"m=audio 0 UDP/TLS/RTP/SAVPF 111\r\nm=audio 9 UDP 111\r\n", false},
      {"m=audio 9x UDP 111\n", false},
      {"m=audio \n", false},
      {"m=video 9 UDP 96\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdp);
    EXPECT_EQ(hasAudio(c.sdp), c.audio);
  }
}

TEST(SdpFacts, CandidatesAndTheirTypes) {
  // Only lines that begin with a=candidate: count, so these four lines give 2.
  EXPECT_EQ(candidateLines("a=candidate:1 1 UDP 1 127.0.0.1 5000 typ host\r\n"
                           "a=end-of-candidates\r\na=candidate:2 1 UDP 1 127.0.0.1 5001 typ srflx\n"
                           " a=candidate:not at the start\n"),
            2);
  EXPECT_EQ(candidateType("candidate:1 1 UDP 2122 127.0.0.1 5000 typ host generation 0"), "host");
  EXPECT_EQ(candidateType("candidate:1 1 UDP 2122 10.0.0.1 5000 typ relay"), "relay");
  EXPECT_EQ(candidateType("candidate:1 1 UDP 2122 10.0.0.1 5000"), "?");
  EXPECT_TRUE(mentionsPlayoutDelay("a=extmap:3 http://www.webrtc.org/experiments/rtp-hdrext/PLAYOUT-DELAY"));
  EXPECT_FALSE(mentionsPlayoutDelay("a=extmap:3 urn:ietf:params:rtp-hdrext:toffset"));
}

}  // namespace
}  // namespace zelvo::api
