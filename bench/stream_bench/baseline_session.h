#pragma once

// The baseline's session (plain libsoup, one webrtcbin, BGRx appsink) shared by the receiver that meters each
// picture as it reaches the main thread and the one that paints it first.

#include <gst/gst.h>

#include <functional>

#include "frame_meter.h"
#include "receivers.h"

namespace zelvo::bench {

// Takes each newest picture on the main thread; the sample is the receiver's only for the call (ref it to keep it).
using SampleHand = std::function<void(GstSample*)>;

// Signs in, starts `meter`'s clock, opens the phone and runs the loop until the meter is done; the meter's result
// with the open's steps. Throws on failure.
RoundResult runBaselineSession(const ReceiverPlan& plan, FrameMeter& meter, SampleHand hand);

// Feeds the sample's BGRx picture to `meter`; false when it cannot be read.
bool meterSample(FrameMeter& meter, GstSample* sample);

}  // namespace zelvo::bench
