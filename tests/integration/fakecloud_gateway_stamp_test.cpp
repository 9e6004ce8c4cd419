/*
 * Tests the fake phone's small helpers without a server or a main loop: writing and reading a
 * stamp in a picture, the age of a stamp, finding codecs in an SDP offer, and filtering ICE
 * candidates. Most of them run a table of cases, with SCOPED_TRACE naming the row that failed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "phone/frame_stamp.h"
#include "phone/loopback_ice.h"
#include "phone/offered_codecs.h"

namespace zelvo::fakecloud {
namespace {

using namespace std::chrono_literals;

struct Plane {
  int width;
  int height;
  int stride;
  std::vector<std::uint8_t> luma;

  // The stride is 16 bytes wider than the picture, so code that mixes up stride and width reads
  // the wrong pixels: 720x1280 gives a stride of 736 and 942080 bytes. The stride is declared
  // before the luma because the buffer size is computed from it.
  Plane(int w, int h, std::uint8_t fill) : width(w), height(h), stride(w + 16), luma(stride * h, fill) {}
};

TEST(FrameStamp, SurvivesNoiseAndRefusesPicturesWithoutOne) {
  // Covers no bits set, all bits set, the two outermost bits and a mixed pattern.
  for (const std::uint32_t stamp : {0U, 1U, 0x80000001U, 0xDEADBEEFU, 0xFFFFFFFFU}) {
    SCOPED_TRACE(stamp);
    Plane plane(720, 1280, 128);
    writeStamp(plane.luma.data(), plane.stride, plane.width, plane.height, stamp);
    // Coding noise: every pixel off by up to ±40.
    for (std::size_t i = 0; i < plane.luma.size(); ++i) {
      // The remainder runs from 0 to 80, so the offset runs from -40 to 40. Pixel 1 gives 7919 %
      // 81 = 62, an offset of +22. The noise is the same in every run, so a failure can be
      // repeated.
      const int noisy = plane.luma[i] + static_cast<int>((i * 7919U) % 81U) - 40;
      plane.luma[i] = static_cast<std::uint8_t>(std::clamp(noisy, 0, 255));
    }
    EXPECT_EQ(readStamp(plane.luma.data(), plane.stride, plane.width, plane.height), stamp);
  }

  Plane grey(720, 1280, 128);
  // Zero is a valid stamp, as the loop above shows, so a missing one must come back as nullopt and
  // not as 0.
  EXPECT_EQ(readStamp(grey.luma.data(), grey.stride, grey.width, grey.height), std::nullopt);
  // Too narrow for blocks that survive coding: nothing is written, nothing is read.
  Plane narrow(96, 64, 128);
  writeStamp(narrow.luma.data(), narrow.stride, narrow.width, narrow.height, 5);
  // Compares the whole buffer, including the padding beyond the picture's width.
  EXPECT_EQ(narrow.luma, std::vector<std::uint8_t>(narrow.luma.size(), 128));
  EXPECT_EQ(readStamp(narrow.luma.data(), narrow.stride, narrow.width, narrow.height), std::nullopt);
}

TEST(FrameStamp, AgeWrapsAcrossTheThirtyTwoBitBoundary) {
  const std::int64_t beforeWrap = (std::int64_t{1} << 32) * kStampUnitMicros - 300;  // stamp 0xFFFFFFFD
  const std::uint32_t stamp = stampFromMicros(beforeWrap);
  EXPECT_EQ(stamp, 0xFFFFFFFDU);
  // The later time lies 2200 µs past the wrap, so its stamp is a small number while the written
  // one is near the maximum. Only a difference taken modulo 2^32 gives the true age.
  EXPECT_EQ(stampAge(stamp, beforeWrap + 2500), 2500us);
  EXPECT_EQ(stampAge(stamp, beforeWrap), 0us);
}

struct CodecCase {
  const char* name;
  std::string sdp;
  std::optional<int> h264;
  std::optional<int> opus;
};

// Puts the session lines in front of the media sections, which must bring their own CRLF line
// ends.
std::string offer(const std::string& sections) {
  return "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n" + sections;
}

TEST(OfferedCodecs, TakesThePayloadTypesTheOfferUses) {
  // Payload type 96 comes first but has packetization mode 0, so the expected 102 shows that the
  // mode decides and not the order.
  const std::string video =
      "m=video 9 UDP/TLS/RTP/SAVPF 96 102\r\n"
      "a=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=0\r\n"
      "a=rtpmap:102 H264/90000\r\na=fmtp:102 packetization-mode=1;profile-level-id=42e01f\r\n";
  // The two audio rows differ only in "a=bundle-only": with it, port 0 still offers the section,
  // without it the section is rejected. The lower-case row also shows that a lone H264 entry is
  // taken without packetization mode 1.
  const CodecCase cases[] = {
      {"packetization mode 1 preferred", offer(video), 102, std::nullopt},
      {"bundled audio with port 0",
       offer(video + "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\na=bundle-only\r\na=rtpmap:111 OPUS/48000/2\r\n"), 102, 111},
      {"rejected audio section", offer(video + "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n"), 102,
       std::nullopt},
      {"VP8 only", offer("m=video 9 UDP/TLS/RTP/SAVPF 97\r\na=rtpmap:97 VP8/90000\r\n"), std::nullopt, std::nullopt},
      {"lower-case names", offer("m=video 9 RTP/AVP 120\r\na=rtpmap:120 h264/90000\r\n"), 120, std::nullopt},
      {"not SDP", "hello", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OfferedCodecs found = findOfferedCodecs(c.sdp);
    EXPECT_EQ(found.h264, c.h264);
    EXPECT_EQ(found.opus, c.opus);
  }
}

TEST(LoopbackIce, KeepsOnlyCandidatesOn127001) {
  EXPECT_TRUE(isLoopbackCandidate("candidate:1 1 UDP 2015364095 127.0.0.1 53552 typ host"));
  EXPECT_FALSE(isLoopbackCandidate("candidate:2 1 UDP 2015363583 192.168.1.4 53552 typ host"));
  EXPECT_FALSE(isLoopbackCandidate("candidate:3 1 UDP 2015363327 fe80::1 53552 typ host"));
  EXPECT_FALSE(isLoopbackCandidate("candidate:4 1 UDP 127.0.0.1"));
  EXPECT_FALSE(isLoopbackCandidate(""));
}

// What the relay passes: loopback for the interop test, the private network alone for the benchmark's pages.
TEST(LoopbackIce, RelayedCandidatesStayInTheirNetwork) {
  const auto line = [](const char* address) {
    return std::string("candidate:1 1 udp 2113937151 ") + address + " 40242 typ host generation 0";
  };
  struct Case {
    std::string candidate;
    bool loopback;
    bool privateNetwork;
  };
  const std::vector<Case> cases = {
      {line("127.0.0.1"), true, false},
      {line("127.0.1.1"), true, false},
      {line("::1"), true, false},
      {line(kPrivateAddress), false, true},
      {line("10.47.0.200"), false, true},
      {line("10.47.1.1"), false, false},
      {line("10.0.0.1"), false, false},
      {line("192.168.1.4"), false, false},
      {line("fe80::1"), false, false},
      {line("host.local"), false, false},
      {"candidate:4 1 UDP 10.47.0.1", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.candidate);
    EXPECT_EQ(isCandidateIn(c.candidate, CandidateNetwork::loopback), c.loopback);
    EXPECT_EQ(isCandidateIn(c.candidate, CandidateNetwork::privateNetwork), c.privateNetwork);
  }
}

}  // namespace
}  // namespace zelvo::fakecloud
