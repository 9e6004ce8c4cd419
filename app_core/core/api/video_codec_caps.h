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

// A preference list in webrtcbin's terms. The codecs become one caps structure each, in order, with payload types
// from 96 on; webrtcbin writes the repair payloads itself (with their "apt" links), so rtx, red and ulpfec entries
// turn into the transceiver's switches instead. flexfec has no receiver here and is left out.
struct TransceiverCodecs {
  CapsPtr caps;
  bool nack = false;    // "rtx" listed: the transceiver's do-nack
  bool redFec = false;  // "red" or "ulpfec" listed: fec-type ulp-red
};

inline constexpr int kFirstDynamicPayload = 96;

// Each codec entry as "application/x-rtp, media=video, encoding-name=<SUBTYPE>, payload, clock-rate", then its
// fmtp parameters as text fields and its feedback as rtcp-fb-… flags. Empty caps when no codec is listed; payload
// types past 127 are never written (the list stops there).
TransceiverCodecs transceiverCodecs(const std::vector<CodecCapability>& preferences);

// Sets codec-preferences, do-nack and fec-type on the transceiver.
void setCodecPreferences(GstWebRTCRTPTransceiver* transceiver, const std::vector<CodecCapability>& preferences);

}  // namespace zelvo::api
