#pragma once

#include <gst/gst.h>

#include <memory>
#include <vector>

#include "core/api/video_codec.h"

typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;

namespace zelvo::api {

struct CapsDeleter {
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
using CapsPtr = std::unique_ptr<GstCaps, CapsDeleter>;

// The preference list in webrtcbin's terms: each codec entry becomes one caps structure, in order, as
// "application/x-rtp, media, encoding-name=<SUBTYPE>, payload, clock-rate", then its fmtp parameters as text fields
// and its feedback as rtcp-fb-… flags; payload types from 96 on, never past 127 (the list stops there). Empty caps
// when no codec is listed.
// Repair and error-correction entries are left out: webrtcbin 1.22 picks their payload types itself and gives them
// numbers the second listed codec already uses (do-nack and fec-type both do), which breaks the offer.
// Every entry also maps the transport-wide sequence number extension (below).
CapsPtr codecPreferenceCaps(const std::vector<CodecCapability>& preferences);
// The entries of `preferences` that codecPreferenceCaps keeps, in order: what the offer really carries.
std::vector<CodecCapability> offeredCodecs(const std::vector<CodecCapability>& preferences);

// The transport-wide sequence number header extension. webrtcbin offers "transport-cc" feedback on its own, but a
// libwebrtc sender gets that feedback only when this extension is agreed too; without it, it judges the link from
// receiver reports alone and raises its rate slowly. The same id in every section, as the bundle shares it.
inline constexpr const char* kTransportWideCcUri =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
inline constexpr int kTransportWideCcId = 3;
// Maps the extension in every structure of `caps` ("extmap-3", webrtcbin's form of an "a=extmap" line).
void addTransportWideCc(GstCaps* caps);
// Fixed caps from their text form, with the extension mapped.
CapsPtr capsWithTransportWideCc(const char* text);

inline constexpr int kFirstDynamicPayload = 96;

// Sets the transceiver's codec-preferences; gives the entries that were set (offeredCodecs).
std::vector<CodecCapability> setCodecPreferences(GstWebRTCRTPTransceiver* transceiver,
                                                 const std::vector<CodecCapability>& preferences);

}  // namespace zelvo::api
