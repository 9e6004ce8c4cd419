/*
 * Translates codec preference entries into GStreamer caps and sets them on a webrtcbin
 * transceiver. One filter, offeredCodecs, decides which entries survive; both the caps builder and
 * the setter's return value go through it, so the reported list matches the caps structures one
 * for one. Each surviving entry gets the next payload number, its fmtp parameters and feedback
 * flags as fields, and finally the shared header extension. GStreamer is initialised before caps
 * are created, and a failure there is thrown, not returned as empty caps.
 */
#include "core/api/video_codec_caps.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/api/video_codec_receiver.h"
#include "core/util/trim.h"

namespace zelvo::api {

namespace {

// Counterpart of the lowercase matching used elsewhere: RTP caps carry encoding names in capitals,
// so "video/h264" yields "H264".
std::string upperSubtype(const std::string& mimeType) {
  const auto slash = mimeType.find('/');
  std::string subtype = slash == std::string::npos ? mimeType : mimeType.substr(slash + 1);
  std::transform(subtype.begin(), subtype.end(), subtype.begin(), [](char c) { return g_ascii_toupper(c); });
  return subtype;
}

std::string lowerText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return g_ascii_tolower(c); });
  return text;
}

// Names that survive the caps' text form: a letter, then letters, digits, "-", "_" or ".".
bool isFieldName(const std::string& name) {
  // The empty test must come first, because front() on an empty string is undefined.
  if (name.empty() || !g_ascii_isalpha(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.'; });
}

// "a=1;b=x" -> a=(string)1, b=(string)x. Parts without "=" or with an empty name are skipped.
void addFmtp(GstStructure* structure, const std::string& line) {
  std::string_view rest = line;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    // Without a further semicolon, end is npos and substr takes all that remains; rest then
    // becomes empty and ends the loop.
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Splits at the first equals sign only, so "key=ab==" keeps "ab==" as its value.
    const auto equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    // Copied into strings because the view pieces are not null-terminated, which the c_str() calls
    // below require.
    const std::string name(trimWhitespace(part.substr(0, equals)));
    const std::string value(trimWhitespace(part.substr(equals + 1)));
    if (!isFieldName(name)) continue;
    // Values stay text even when they look numeric: "packetization-mode=1" sets the string "1". If
    // a name occurs twice, the later value replaces the earlier one.
    gst_structure_set(structure, name.c_str(), G_TYPE_STRING, value.c_str(), nullptr);
  }
}

// "nack pli" -> rtcp-fb-nack-pli=true, as GStreamer's SDP helpers name feedback.
void addFeedback(GstStructure* structure, const std::string& feedback) {
  std::string name = "rtcp-fb-" + lowerText(std::string(trimWhitespace(feedback)));
  std::replace(name.begin(), name.end(), ' ', '-');
  // The bare prefix is itself a valid field name, so blank feedback needs its own test or it would
  // set a meaningless flag.
  if (name == "rtcp-fb-" || !isFieldName(name)) return;
  gst_structure_set(structure, name.c_str(), G_TYPE_BOOLEAN, TRUE, nullptr);
}

}  // namespace

std::vector<CodecCapability> offeredCodecs(const std::vector<CodecCapability>& preferences) {
  std::vector<CodecCapability> offered;
  for (const auto& codec : preferences) {
    if (isRepairOrFec(codec.mimeType)) continue;
    // Counts kept entries only, so skipped repair entries use up no numbers. The 32nd entry gets
    // 96 + 31 = 127; the next would be 128 and stops the list.
    if (kFirstDynamicPayload + static_cast<int>(offered.size()) > 127) break;
    offered.push_back(codec);
  }
  return offered;
}

// Changes the structures in place, so the caps must be writable, meaning no one else holds a
// reference. Both callers here pass caps they have just created. Empty caps are left as they are.
void addTransportWideCc(GstCaps* caps) {
  const std::string field = "extmap-" + std::to_string(kTransportWideCcId);
  for (guint index = 0; index < gst_caps_get_size(caps); ++index) {
    gst_structure_set(gst_caps_get_structure(caps, index), field.c_str(), G_TYPE_STRING, kTransportWideCcUri, nullptr);
  }
}

CapsPtr capsWithTransportWideCc(const char* text) {
  if (!ensureGstreamer()) throw std::runtime_error("GStreamer could not be initialised");
  CapsPtr caps(gst_caps_from_string(text));
  // GStreamer answers unparsable text with null, which must be caught before the structures are
  // touched.
  if (!caps) throw std::invalid_argument(std::string("not caps: ") + text);
  addTransportWideCc(caps.get());
  return caps;
}

CapsPtr codecPreferenceCaps(const std::vector<CodecCapability>& preferences) {
  if (!ensureGstreamer()) throw std::runtime_error("GStreamer could not be initialised");
  CapsPtr caps(gst_caps_new_empty());
  int payload = kFirstDynamicPayload;
  for (const auto& codec : offeredCodecs(preferences)) {
    const auto slash = codec.mimeType.find('/');
    // An entry without a slash is taken as video, in step with upperSubtype, which then uses the
    // whole text as the encoding name.
    const std::string media = slash == std::string::npos ? "video" : lowerText(codec.mimeType.substr(0, slash));
    // The numbering matches the limit in offeredCodecs: the first entry gets 96, the second 97.
    // The structure copies its strings, so the temporaries may die after the call.
    GstStructure* structure =
        gst_structure_new("application/x-rtp", "media", G_TYPE_STRING, media.c_str(), "encoding-name", G_TYPE_STRING,
                          upperSubtype(codec.mimeType).c_str(), "payload", G_TYPE_INT, payload++, "clock-rate",
                          G_TYPE_INT, codec.clockRate, nullptr);
    if (codec.channels) {
      gst_structure_set(structure, "encoding-params", G_TYPE_STRING, std::to_string(*codec.channels).c_str(), nullptr);
    }
    if (codec.sdpFmtpLine) addFmtp(structure, *codec.sdpFmtpLine);
    for (const auto& feedback : codec.rtcpFeedback) addFeedback(structure, feedback);
    // The caps take ownership of the structure here, so it is not freed separately.
    gst_caps_append_structure(caps.get(), structure);
  }
  addTransportWideCc(caps.get());
  return caps;
}

std::vector<CodecCapability> setCodecPreferences(GstWebRTCRTPTransceiver* transceiver,
                                                 const std::vector<CodecCapability>& preferences) {
  if (transceiver == nullptr) throw std::invalid_argument("no video transceiver");
  const CapsPtr caps = codecPreferenceCaps(preferences);
  // The property setter does not take over our reference; CapsPtr still releases it on return.
  g_object_set(transceiver, "codec-preferences", caps.get(), nullptr);
  return offeredCodecs(preferences);
}

}  // namespace zelvo::api
