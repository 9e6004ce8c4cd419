#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/time.h"

namespace zelvo::api {

// The video codecs the client may ask the gateway for, in declaration order (which is also the order of the
// probe's lists).
enum class VideoCodec { av1, h265, h264 };

inline constexpr VideoCodec kAllVideoCodecs[] = {VideoCodec::av1, VideoCodec::h265, VideoCodec::h264};

// Wire name: the offer's "video_codec", the stored decision and the probe's lists.
std::string_view codecWireName(VideoCodec codec);
// Shown in logs and in the developer settings.
std::string_view codecLabel(VideoCodec codec);
// The subtype after the first "/" (the whole text without one), any case: av1/av1x, h265/hevc, h264.
std::optional<VideoCodec> videoCodecFromMime(std::string_view mimeType);
// Exact wire name; anything else is none.
std::optional<VideoCodec> parseVideoCodec(std::optional<std::string_view> wireName);

// Kinds of host a probe describes; the decision rule goes by declaration position. This platform only reports
// `other`; the three kinds before it exist for their positions.
enum class CodecHost { kind0, kind1, kind2, other };
std::string_view codecHostName(CodecHost host);

// One codec the receiver can take, as a media library lists it.
struct CodecCapability {
  std::string mimeType;  // "video/H264"
  int clockRate = 90000;
  std::optional<int> channels;
  std::optional<std::string> sdpFmtpLine;  // "packetization-mode=1;profile-level-id=42e01f"
  // RTCP feedback the receiver asks for: "nack", "nack pli", "ccm fir", "goog-remb", "transport-cc".
  std::vector<std::string> rtcpFeedback;

  bool operator==(const CodecCapability&) const = default;
};

// What the receiver was found to decode.
struct CodecProbe {
  CodecHost host = CodecHost::other;
  std::set<VideoCodec> listed;
  std::set<VideoCodec> hardware;
  std::optional<int> cores;
  nlohmann::ordered_json details = nlohmann::ordered_json::object();

  // {"host", "listed", "hardware", "cores" when known, "details" when not empty}.
  nlohmann::ordered_json toJson() const;
};

// One decision as kept under "video_codec_choice".
struct StoredCodecChoice {
  static constexpr int kCurrentRule = 2;

  VideoCodec codec = VideoCodec::h264;
  int rule = kCurrentRule;
  std::string app;
  Instant at{};
  nlohmann::ordered_json probe = nlohmann::ordered_json::object();

  // {"codec", "rule", "app", "at" (UTC, closing "Z"), "probe"}.
  nlohmann::ordered_json toJson() const;
  // None for none, an empty or malformed text, a missing or unknown codec, or a missing rule.
  static std::optional<StoredCodecChoice> tryParse(std::optional<std::string_view> text);
};

// The decision rule, by the declaration position of the probe's host.
VideoCodec decideVideoCodec(const CodecProbe& probe);

// Retransmission and error-correction payloads: rtx, red, ulpfec, flexfec….
bool isRepairOrFec(std::string_view mimeType);

// The preference list: the chosen codec's entries, then H.264's when the choice is another codec, then the repair
// entries stripped to MIME type, clock rate and a non-empty fmtp line. None when neither codec is listed.
std::optional<std::vector<CodecCapability>> orderVideoCodecs(const std::vector<CodecCapability>& capabilities,
                                                             VideoCodec chosen);

}  // namespace zelvo::api
