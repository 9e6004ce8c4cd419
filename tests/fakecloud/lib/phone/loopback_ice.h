#pragma once

#include <gst/gst.h>

#include <string_view>

namespace zelvo::fakecloud {

// Keeps a webrtcbin's ICE on 127.0.0.1: only the loopback address is gathered, no TCP candidates, and no STUN or
// TURN server is ever set, and no port mapping is asked of a router. Left alone, libnice picks other interfaces (an
// IPv6 link-local pair, for one).
void keepIceOnLoopback(GstElement* webrtc);

// True when an ICE candidate line names 127.0.0.1 as its connection address.
bool isLoopbackCandidate(std::string_view candidate);

// Moves this process into a network of its own with loopback alone in it, so a browser (which gathers on every
// interface but loopback unless told otherwise) can reach nothing but 127.0.0.1. Call it before any thread exists:
// threads made later inherit it. Needs the right to make namespaces (root); false when it could not.
bool isolateOnLoopback();

// The one address of the private network below, and its prefix length.
inline constexpr const char* kPrivateAddress = "10.47.0.1";
inline constexpr int kPrivatePrefix = 24;

// Like isolateOnLoopback, with a private network beside loopback: a pair of virtual Ethernet interfaces, one
// holding kPrivateAddress (IPv4 only), and the default route into the pair. Browsers gather on it, so browser pages
// reach each other where they cannot on loopback alone; nothing outside the namespace is reachable from it (nothing
// answers behind the pair). Same conditions as above.
bool isolateOnPrivateNetwork();

// Where the address of an ICE candidate line lies.
enum class CandidateNetwork { loopback, privateNetwork };
bool isCandidateIn(std::string_view candidate, CandidateNetwork network);

}  // namespace zelvo::fakecloud
