#include "core/api/video_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::api {
namespace {

using namespace std::chrono;

CodecCapability cap(std::string mime, std::optional<std::string> fmtp = std::nullopt,
                    std::vector<std::string> feedback = {}) {
  return {std::move(mime), 90000, std::nullopt, std::move(fmtp), std::move(feedback)};
}

std::vector<std::string> mimes(const std::vector<CodecCapability>& list) {
  std::vector<std::string> out;
  for (const auto& entry : list) out.push_back(entry.mimeType);
  return out;
}

TEST(VideoCodec, MapsMimeTypesAndWireNames) {
  struct Case {
    const char* mime;
    std::optional<VideoCodec> codec;
  };
  const Case cases[] = {
      {"video/AV1", VideoCodec::av1},   {"video/Av1X", VideoCodec::av1},
      {"video/H265", VideoCodec::h265}, {"video/hevc", VideoCodec::h265},
      {"video/H264", VideoCodec::h264}, {"h264", VideoCodec::h264},
      {"HEVC", VideoCodec::h265},       {"video/VP8", std::nullopt},
      {"video/", std::nullopt},         {"", std::nullopt},
      {"video/h264/x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mime);
    EXPECT_EQ(videoCodecFromMime(c.mime), c.codec);
  }

  for (VideoCodec codec : kAllVideoCodecs) EXPECT_EQ(parseVideoCodec(codecWireName(codec)), codec);
  EXPECT_EQ(parseVideoCodec("H264"), std::nullopt) << "wire names match exactly";
  EXPECT_EQ(parseVideoCodec("hevc"), std::nullopt);
  EXPECT_EQ(parseVideoCodec(std::nullopt), std::nullopt);
  EXPECT_EQ(codecLabel(VideoCodec::h265), "H.265");
}

TEST(VideoCodec, DecisionRuleGoesByTheHostsPosition) {
  using enum VideoCodec;
  struct Case {
    const char* name;
    CodecHost host;
    std::set<VideoCodec> listed;
    std::set<VideoCodec> hardware;
    std::optional<int> cores;
    VideoCodec expected;
  };
  const Case cases[] = {
      {"this platform: everything listed", CodecHost::other, {av1, h265, h264}, {av1, h265}, 16, h264},
      {"pos 0: h265 in hardware", CodecHost::kind0, {av1, h265, h264}, {h265, av1}, std::nullopt, h265},
      {"pos 0: av1 in hardware", CodecHost::kind0, {av1, h265, h264}, {av1}, std::nullopt, av1},
      {"pos 2: listed without hardware", CodecHost::kind2, {av1, h265, h264}, {}, 8, h264},
      {"pos 2: hardware but not listed", CodecHost::kind2, {h264}, {h265, av1}, 8, h264},
      {"pos 1: h265 listed", CodecHost::kind1, {h265, h264}, {}, std::nullopt, h265},
      {"pos 1: av1 with 4 cores", CodecHost::kind1, {av1, h264}, {}, 4, av1},
      {"pos 1: av1 with 3 cores", CodecHost::kind1, {av1, h264}, {}, 3, h264},
      {"pos 1: av1, cores unknown", CodecHost::kind1, {av1, h264}, {}, std::nullopt, h264},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodecProbe probe{c.host, c.listed, c.hardware, c.cores};
    EXPECT_EQ(decideVideoCodec(probe), c.expected);
  }
}

TEST(VideoCodec, PreferenceListKeepsTheChosenCodecThenH264ThenRepairEntries) {
  const std::vector<CodecCapability> receiver = {
      cap("video/VP8", std::nullopt, {"nack"}),
      cap("video/H264", "packetization-mode=1", {"nack", "nack pli"}),
      cap("video/rtx", "apt=96"),
      cap("video/AV1"),
      cap("video/H265"),
      cap("video/H264", "packetization-mode=0"),
      CodecCapability{"video/red", 90000, 2, std::string(""), {"nack"}},
      cap("video/ulpfec"),
      cap("video/flexfec-03", "repair-window=10000000"),
  };

  const auto h264 = orderVideoCodecs(receiver, VideoCodec::h264);
  ASSERT_TRUE(h264);
  EXPECT_EQ(mimes(*h264), (std::vector<std::string>{"video/H264", "video/H264", "video/rtx", "video/red",
                                                    "video/ulpfec", "video/flexfec-03"}));
  EXPECT_EQ((*h264)[0], receiver[1]) << "codec entries are taken whole";
  // Repair entries: MIME type, clock rate and a non-empty fmtp line only.
  EXPECT_EQ((*h264)[2], (CodecCapability{"video/rtx", 90000, std::nullopt, "apt=96", {}}));
  EXPECT_EQ((*h264)[3], (CodecCapability{"video/red", 90000, std::nullopt, std::nullopt, {}}));

  const auto h265 = orderVideoCodecs(receiver, VideoCodec::h265);
  ASSERT_TRUE(h265);
  EXPECT_EQ(mimes(*h265), (std::vector<std::string>{"video/H265", "video/H264", "video/H264", "video/rtx", "video/red",
                                                    "video/ulpfec", "video/flexfec-03"}));

  // A chosen codec the receiver does not list falls back to H.264 alone.
  const std::vector<CodecCapability> noH265 = {cap("video/H264"), cap("video/VP9"), cap("video/rtx")};
  EXPECT_EQ(mimes(*orderVideoCodecs(noH265, VideoCodec::h265)), (std::vector<std::string>{"video/H264", "video/rtx"}));

  EXPECT_EQ(orderVideoCodecs({cap("video/VP8"), cap("video/rtx")}, VideoCodec::av1), std::nullopt);
  EXPECT_EQ(orderVideoCodecs({cap("video/H265")}, VideoCodec::h264), std::nullopt) << "h264 alone, no fallback";

  for (const char* repair : {"video/rtx", "video/RED", "ULPFEC", "video/flexfec", "video/FlexFEC-03"}) {
    EXPECT_TRUE(isRepairOrFec(repair)) << repair;
  }
  for (const char* codec : {"video/H264", "video/redx", "video/fec", "video/"})
    EXPECT_FALSE(isRepairOrFec(codec)) << codec;
}

TEST(VideoCodec, StoredDecisionJsonHasExactlyItsKeysInOrder) {
  CodecProbe probe;
  probe.listed = {VideoCodec::h264, VideoCodec::av1};
  StoredCodecChoice choice{VideoCodec::h264, 2, "1.13.39", Instant(sys_days(2026y / 3 / 4) + 5h + 6min + 7s + 8ms),
                           probe.toJson()};
  EXPECT_EQ(choice.toJson().dump(), R"({"codec":"h264","rule":2,"app":"1.13.39","at":"2026-03-04T05:06:07.008Z",)"
                                    R"("probe":{"host":"other","listed":["av1","h264"],"hardware":[]}})");

  probe.cores = 8;
  probe.hardware = {VideoCodec::h265};
  probe.details["decoder"] = "avdec_h264";
  EXPECT_EQ(
      probe.toJson().dump(),
      R"({"host":"other","listed":["av1","h264"],"hardware":["h265"],"cores":8,"details":{"decoder":"avdec_h264"}})");
}

TEST(VideoCodec, ParsesStoredDecisions) {
  const auto epoch = Instant{};
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<VideoCodec> codec;
    int rule = 0;
    std::string app;
    Instant at{};
  };
  const Case cases[] = {
      {"whole", R"({"codec":"h265","rule":2,"app":"1.2","at":"2026-03-04T05:06:07.008Z","probe":{"host":"other"}})",
       VideoCodec::h265, 2, "1.2", Instant(sys_days(2026y / 3 / 4) + 5h + 6min + 7s + 8ms)},
      {"offset instant", R"({"codec":"h264","rule":2,"at":"2026-03-04T07:06:07+02:00"})", VideoCodec::h264, 2, "",
       Instant(sys_days(2026y / 3 / 4) + 5h + 6min + 7s)},
      {"bad instant reads as epoch", R"({"codec":"h264","rule":2,"app":"x","at":"yesterday"})", VideoCodec::h264, 2,
       "x", epoch},
      {"old rule", R"({"codec":"av1","rule":1})", VideoCodec::av1, 1, "", epoch},
      {"fractional rule", R"({"codec":"av1","rule":2.0})", VideoCodec::av1, 2, "", epoch},
      {"none", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"damaged", R"({"codec":"h264",)", std::nullopt},
      {"array", R"(["h264"])", std::nullopt},
      {"unknown codec", R"({"codec":"vp8","rule":2})", std::nullopt},
      {"no rule", R"({"codec":"h264"})", std::nullopt},
      {"rule as text", R"({"codec":"h264","rule":"2"})", std::nullopt},
      {"rule out of range", R"({"codec":"h264","rule":1e30})", std::nullopt},
      {"app of the wrong kind", R"({"codec":"h264","rule":2,"app":7})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = StoredCodecChoice::tryParse(c.text);
    ASSERT_EQ(parsed.has_value(), c.codec.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->codec, *c.codec);
    EXPECT_EQ(parsed->rule, c.rule);
    EXPECT_EQ(parsed->app, c.app);
    EXPECT_EQ(parsed->at, c.at);
  }
  EXPECT_EQ(StoredCodecChoice::tryParse(R"({"codec":"h264","rule":2,"probe":[1]})")->probe,
            nlohmann::ordered_json::object());
}

}  // namespace
}  // namespace zelvo::api
