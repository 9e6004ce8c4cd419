#pragma once

// The steps an open of the app's stream reached, in a round's result.

#include "frame_meter.h"

namespace zelvo {
class PhoneStream;
}  // namespace zelvo

namespace zelvo::bench {

// The stream's own steps and its media's (DTLS, first video RTP, first decoded picture), in milliseconds after the
// meter's open. The first picture is the meter's.
void addOpenSteps(RoundResult& result, const FrameMeter& meter, PhoneStream& stream);

}  // namespace zelvo::bench
