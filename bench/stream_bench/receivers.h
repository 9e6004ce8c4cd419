#pragma once

// The two receivers the benchmark compares, each run in a process of its own so that its CPU time and peak memory
// are its own. Both sign in before the clock starts and feed the same FrameMeter.

#include <string>

#include "frame_meter.h"

namespace zelvo::bench {

// How a phone is opened: cold; warmed, as a press on the phone's tile warms it (link and media parked, the offer
// made); or promoted, as the phone's details warm it (a background stream session connected and negotiated, then
// made the foreground one). Only our receiver warms.
enum class OpenKind { cold, warmed, promoted };

struct ReceiverPlan {
  std::string apiOrigin;
  std::string phoneId;
  OpenKind open = OpenKind::cold;
  MeterPlan meter;
};

// The app's own path: a PhoneStream (stream session, GatewayConnection and WebRtcSession) into a FrameSink.
RoundResult runOurs(const ReceiverPlan& plan);
// A minimal receiver on plain libsoup and webrtcbin, no app layers.
RoundResult runBaseline(const ReceiverPlan& plan);

}  // namespace zelvo::bench
