/*
 * Turns the instants recorded by a stream and its media session into entries of the result's step
 * map, rebased on the meter's open.
 */
#include "open_steps.h"

#include "core/api/webrtc/webrtc_session.h"
#include "core/stream/phone_stream.h"

namespace zelvo::bench {

void addOpenSteps(RoundResult& result, const FrameMeter& meter, PhoneStream& stream) {
  // Counts are taken as microseconds: an instant 2500 before the open gives -2.5.
  const auto at = [&](MonotonicTime instant) { return meter.msAfterOpen(instant.time_since_epoch().count()); };
  for (const auto& [step, instant] : stream.openSteps()) {
    if (step != "frame") result.steps[step] = at(instant);
  }
  if (api::WebRtcSession* media = stream.media()) {
    // An instant not reached leaves its key out, not zero.
    if (auto connected = media->connectedAt()) result.steps["dtls"] = at(*connected);
    if (auto decoded = media->firstDecodedAt()) result.steps["decoded"] = at(*decoded);
    if (auto packet = media->firstVideoPacketAt()) result.steps["rtp"] = at(*packet);
  }
}

}  // namespace zelvo::bench
