#pragma once

// libnice's agent under a webrtcbin: the few settings the app changes from libnice's defaults.

#include <gst/gst.h>

namespace zelvo::api {

// libnice's agent behind `webrtc`'s ICE object, with a reference the caller drops; null where the libraries hide it.
GObject* niceAgentOf(GstElement* webrtc);

// Connectivity checks 5 ms apart instead of libnice's 20 ms: with the few candidates of a receiver, checks and
// nomination took 60-70 ms even on one machine. 5 ms is the least pace ICE allows.
void paceIceChecks(GstElement* webrtc);
// Back to libnice's own pace once connected: its check timer keeps the pace for as long as any pair is still being
// checked, which can be the whole stream, and at 5 ms kept waking the ICE thread for nothing.
void relaxIceChecks(GstElement* webrtc);

// No port mappings asked of the local router (UPnP IGD). The peer is reached through the service's STUN and TURN
// servers, as browsers do; the mapping search binds ports of its own on every interface and runs a thread of its own.
void askNoPortMapping(GstElement* webrtc);

}  // namespace zelvo::api
