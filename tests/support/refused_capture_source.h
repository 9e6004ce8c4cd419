#pragma once

namespace zelvo::test {

// Registers "zelvorefusedsrc": a capture source that the system refuses, in words that do not say so ("The portal
// said no"): only the kind of error tells. Once per process; GStreamer must be initialised.
void registerRefusedCaptureSource();

}  // namespace zelvo::test
