/*
 * Picks out of an SDP offer the payload type numbers for H.264 and Opus. It walks the rtpmap
 * attributes of each section that is not rejected, and for video also consults the fmtp attributes
 * to prefer one packetization mode. Text that does not parse gives a result with both numbers
 * empty, the same as an offer without these codecs.
 */
#include "phone/offered_codecs.h"

#include <gst/sdp/sdp.h>

#include <cstdlib>
#include <string_view>

namespace zelvo::fakecloud {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// "96 H264/90000" → 96 when the encoding matches.
std::optional<int> payloadFor(std::string_view rtpmap, std::string_view encoding) {
  const auto space = rtpmap.find(' ');
  if (space == std::string_view::npos || !startsWithNoCase(rtpmap.substr(space + 1), encoding)) {
    return std::nullopt;
  }
  const std::string number(rtpmap.substr(0, space));
  char* end = nullptr;
  // The whole word must be a number, and RTP payload types have 7 bits, hence 0 to 127.
  const long pt = std::strtol(number.c_str(), &end, 10);
  if (end == number.c_str() || *end != '\0' || pt < 0 || pt > 127) {
    return std::nullopt;
  }
  return static_cast<int>(pt);
}

bool hasPacketizationMode1(const GstSDPMedia* media, int pt) {
  // The trailing space keeps payload type 9 from matching the parameters of 96.
  const std::string prefix = std::to_string(pt) + " ";
  for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
    const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, i);
    if (g_strcmp0(attribute->key, "fmtp") == 0 && attribute->value != nullptr &&
        std::string_view(attribute->value).starts_with(prefix) &&
        std::string_view(attribute->value).find("packetization-mode=1") != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

OfferedCodecs findOfferedCodecs(const std::string& sdp) {
  OfferedCodecs found;
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
    return found;
  }
  for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message, m);
    const std::string_view kind = gst_sdp_media_get_media(media) ? gst_sdp_media_get_media(media) : "";
    // Port 0 rejects a section, unless it rides on the bundle ("a=bundle-only", as max-bundle offers write it).
    if (gst_sdp_media_get_port(media) == 0 && gst_sdp_media_get_attribute_val(media, "bundle-only") == nullptr) {
      continue;
    }
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, i);
      if (g_strcmp0(attribute->key, "rtpmap") != 0 || attribute->value == nullptr) {
        continue;
      }
      if (kind == "video") {
        // The slash ends the encoding name, so "H264-SVC/90000" does not match.
        const auto pt = payloadFor(attribute->value, "H264/");
        // The first H.264 entry stands until one with packetization-mode=1 replaces it. With 96
        // lacking it and 98 and 102 having it, 96 is taken first, 98 replaces it and 102 changes
        // nothing.
        if (pt && (!found.h264 || (!hasPacketizationMode1(media, *found.h264) && hasPacketizationMode1(media, *pt)))) {
          found.h264 = pt;
        }
      } else if (kind == "audio" && !found.opus) {
        found.opus = payloadFor(attribute->value, "OPUS/");
      }
    }
  }
  gst_sdp_message_free(message);
  return found;
}

}  // namespace zelvo::fakecloud
