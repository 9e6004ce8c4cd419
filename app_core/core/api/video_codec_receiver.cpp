/*
 * Works out which video codecs can be received by checking a fixed table against the GStreamer
 * elements installed here. receiverCodecs walks the table in order and keeps the rows whose
 * elements the given check finds. The default check starts GStreamer when needed, and a failed
 * start makes every element count as absent, so the list comes out empty instead of an error.
 */
#include "core/api/video_codec_receiver.h"

#include <gst/gst.h>

#include <algorithm>

namespace zelvo::api {

namespace {

const std::vector<std::string> kVideoFeedback = {"nack", "nack pli", "ccm fir"};

ReceivableCodec video(std::string mimeType, std::optional<std::string> fmtp, std::vector<std::string> decoders,
                      std::string depayloader) {
  return {CodecCapability{std::move(mimeType), 90000, std::nullopt, std::move(fmtp), kVideoFeedback},
          std::move(decoders), std::move(depayloader)};
}

// No decoders are named, which receiverCodecs takes as nothing to decode, so the element alone
// decides.
ReceivableCodec repair(std::string mimeType, std::string element) {
  return {CodecCapability{std::move(mimeType), 90000, std::nullopt, std::nullopt, {}}, {}, std::move(element)};
}

}  // namespace

// H264 has one row per packetization mode, both with the same elements, so both are listed or
// neither.
const std::vector<ReceivableCodec>& receivableVideoCodecs() {
  // avdec_h264 first: openh264dec drops streams that repeat SPS/PPS with each key frame. AV1 has no RTP
  // depayloader on Debian 12, so it is listed only where one is installed.
  static const std::vector<ReceivableCodec> codecs = {
      video("video/H264", "level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f",
            {"avdec_h264", "openh264dec"}, "rtph264depay"),
      video("video/H264", "level-asymmetry-allowed=1;packetization-mode=0;profile-level-id=42e01f",
            {"avdec_h264", "openh264dec"}, "rtph264depay"),
      video("video/VP8", std::nullopt, {"vp8dec", "avdec_vp8"}, "rtpvp8depay"),
      video("video/VP9", std::nullopt, {"vp9dec", "avdec_vp9"}, "rtpvp9depay"),
      video("video/H265", std::nullopt, {"avdec_h265"}, "rtph265depay"),
      video("video/AV1", std::nullopt, {"dav1ddec", "av1dec", "avdec_av1"}, "rtpav1depay"),
      repair("video/rtx", "rtprtxreceive"),
      repair("video/red", "rtpreddec"),
      repair("video/ulpfec", "rtpulpfecdec"),
  };
  return codecs;
}

// gst_init_check reports a failed start as false, where gst_init would end the program.
bool ensureGstreamer() { return gst_is_initialized() || gst_init_check(nullptr, nullptr, nullptr); }

bool isElementInstalled(const std::string& factory) {
  if (!ensureGstreamer()) return false;
  GstElementFactory* found = gst_element_factory_find(factory.c_str());
  if (found == nullptr) return false;
  gst_object_unref(found);
  return true;
}

std::vector<CodecCapability> receiverCodecs(std::string_view kind, const ElementCheck& installed) {
  std::vector<CodecCapability> listed;
  if (kind != "video") return listed;
  for (const auto& codec : receivableVideoCodecs()) {
    // any_of is false for an empty list, so repair rows need the first test; for H264, openh264dec
    // alone is enough.
    const bool decodes = codec.decoders.empty() || std::any_of(codec.decoders.begin(), codec.decoders.end(), installed);
    if (decodes && installed(codec.depayloader)) listed.push_back(codec.capability);
  }
  return listed;
}

}  // namespace zelvo::api
