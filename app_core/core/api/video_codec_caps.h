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
CapsPtr codecPreferenceCaps(const std::vector<CodecCapability>& preferences);

inline constexpr int kFirstDynamicPayload = 96;

// Sets the transceiver's codec-preferences.
void setCodecPreferences(GstWebRTCRTPTransceiver* transceiver, const std::vector<CodecCapability>& preferences);

}  // namespace zelvo::api
