#pragma once

#include <gst/gst.h>

#include <string_view>

namespace zelvo::fakecloud {

// Keeps a webrtcbin's ICE on 127.0.0.1: only the loopback address is gathered, no TCP candidates, and no STUN or
// TURN server is ever set. Left alone, libnice picks other interfaces (an IPv6 link-local pair, for one).
void keepIceOnLoopback(GstElement* webrtc);

// True when an ICE candidate line names 127.0.0.1 as its connection address.
bool isLoopbackCandidate(std::string_view candidate);

// Moves this process into a network of its own with loopback alone in it, so a browser (which gathers on every
// interface but loopback unless told otherwise) can reach nothing but 127.0.0.1. Call it before any thread exists:
// threads made later inherit it. Needs the right to make namespaces (root); false when it could not.
bool isolateOnLoopback();

}  // namespace zelvo::fakecloud
