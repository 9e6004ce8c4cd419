/*
 * Checks both ends of codec negotiation with GStreamer: which codecs this machine can receive, and
 * how a preference list becomes caps for a transceiver. receiverCodecs asks a predicate whether an
 * element factory is installed, so most cases run against a made-up set of names and one against
 * the real registry. Repair and error correction entries can be listed as received, but they are
 * left out of the caps and of the offered codecs.
 */
#include "core/api/video_codec_caps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/api/video_codec_receiver.h"

namespace zelvo::api {
namespace {

// gst_caps_to_string returns a new string owned by the caller, so it is copied and then freed with
// g_free.
std::string capsText(const GstCaps* caps) {
  gchar* text = gst_caps_to_string(caps);
  std::string result = text;
  g_free(text);
  return result;
}

// Payload numbers count up from 96 in list order, so H264 gets 96 and H265 gets 97. In the format
// parameters, "bad" has no value and "=x" no key, so both are dropped. Each feedback entry becomes
// a boolean field with dashes for spaces: "nack pli" turns into rtcp-fb-nack-pli.
TEST(VideoCodecCaps, TurnsThePreferenceListIntoTransceiverCaps) {
  const std::vector<CodecCapability> preferences = {
      {"video/H264",
       90000,
       std::nullopt,
       "packetization-mode=1; profile-level-id=42e01f;bad;=x",
       {"nack", "nack pli", "ccm fir"}},
      {"video/H265", 90000, std::nullopt, std::nullopt, {}},
      {"video/rtx", 90000, std::nullopt, std::nullopt, {}},
      {"video/red", 90000, std::nullopt, std::nullopt, {}},
      {"video/flexfec-03", 90000, std::nullopt, "repair-window=10000000", {}},
  };
  EXPECT_EQ(capsText(codecPreferenceCaps(preferences).get()),
            "application/x-rtp, media=(string)video, encoding-name=(string)H264, payload=(int)96, "
            "clock-rate=(int)90000, packetization-mode=(string)1, profile-level-id=(string)42e01f, "
            "rtcp-fb-nack=(boolean)true, rtcp-fb-nack-pli=(boolean)true, rtcp-fb-ccm-fir=(boolean)true, "
            "extmap-3=(string)http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01; "
            "application/x-rtp, media=(string)video, encoding-name=(string)H265, payload=(int)97, "
            "clock-rate=(int)90000, "
            "extmap-3=(string)http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01");
  // EMPTY is how GStreamer prints caps without any structure, as opposed to ANY.
  EXPECT_EQ(capsText(codecPreferenceCaps({}).get()), "EMPTY");

  const auto offered = offeredCodecs(preferences);
  ASSERT_EQ(offered.size(), 2U) << "repair entries are not offered";
  EXPECT_EQ(offered[0], preferences[0]);
  EXPECT_EQ(offered[1], preferences[1]);
}

TEST(VideoCodecReceiver, ListsOnlyCodecsWithADecoderAndADepayloader) {
  const auto installedIn = [](std::set<std::string> installed) {
    // Captures the set by value, because the returned predicate outlives the parameter it is
    // copied from.
    return [installed](const std::string& factory) { return installed.contains(factory); };
  };
  struct Case {
    const char* name;
    std::set<std::string> installed;
    std::vector<std::string> mimes;
  };
  // A codec needs a decoder and its depayloader. The first row has dav1ddec but no rtpav1depay, so
  // AV1 is missing; in the second, avdec_h265 has no depayloader, while openh264dec is enough for
  // H264. H264 is listed twice, as two separate capabilities.
  const Case cases[] = {
      {"debian 12",
       {"avdec_h264", "rtph264depay", "avdec_h265", "rtph265depay", "vp8dec", "rtpvp8depay", "dav1ddec",
        "rtprtxreceive", "rtpreddec", "rtpulpfecdec"},
       {"video/H264", "video/H264", "video/VP8", "video/H265", "video/rtx", "video/red", "video/ulpfec"}},
      {"decoder without depayloader", {"avdec_h265", "openh264dec", "rtph264depay"}, {"video/H264", "video/H264"}},
      {"depayloader without decoder", {"rtpav1depay", "rtph265depay"}, {}},
      {"any one decoder", {"av1dec", "rtpav1depay"}, {"video/AV1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> mimes;
    for (const auto& codec : receiverCodecs("video", installedIn(c.installed))) mimes.push_back(codec.mimeType);
    EXPECT_EQ(mimes, c.mimes);
  }
  EXPECT_TRUE(receiverCodecs("audio", installedIn({"avdec_h264", "rtph264depay"})).empty());
}

TEST(VideoCodecReceiver, ThisMachineReceivesH264) {
  // The packages the app depends on decode H.264; the registry must say so.
  const auto listed = receiverCodecs("video");
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front().mimeType, "video/H264");
  EXPECT_FALSE(isElementInstalled("no-such-element-anywhere"));
}

}  // namespace
}  // namespace zelvo::api
