#pragma once

// webrtcbin's library API is marked unstable in GStreamer 1.22; we accept that for the service double.
#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/webrtc/webrtc.h>
