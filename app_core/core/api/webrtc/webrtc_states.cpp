/*
 * Turns the two connection state enums into the words used in the log, and stops the build if
 * their end values drift from the library's. The casts elsewhere depend on that numbering, while
 * the names depend only on the enumerators. Both functions return views of string literals, so
 * callers may keep them.
 */
#include "core/api/webrtc/webrtc_states.h"

#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/webrtc/webrtc.h>

namespace zelvo::api {

// The enums mirror webrtcbin's values one for one, so the adapter converts by cast.
static_assert(static_cast<int>(PeerConnectionState::closed) == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED);
static_assert(static_cast<int>(PeerConnectionState::failed) == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED);
static_assert(static_cast<int>(IceConnectionState::closed) == GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED);
// Order matters here: failed (4) comes before disconnected (5), whereas in PeerConnectionState
// disconnected (3) comes before failed (4).
static_assert(static_cast<int>(IceConnectionState::completed) == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED);

std::string_view stateName(PeerConnectionState state) {
  switch (state) {
    case PeerConnectionState::fresh:
      return "new";
    case PeerConnectionState::connecting:
      return "connecting";
    case PeerConnectionState::connected:
      return "connected";
    case PeerConnectionState::disconnected:
      return "disconnected";
    case PeerConnectionState::failed:
      return "failed";
    case PeerConnectionState::closed:
      return "closed";
  }
  // Reached only by a number outside the enum, which a cast can produce; with no default case the
  // compiler can still warn of an unhandled enumerator.
  return "?";
}

std::string_view stateName(IceConnectionState state) {
  switch (state) {
    case IceConnectionState::fresh:
      return "new";
    case IceConnectionState::checking:
      return "checking";
    case IceConnectionState::connected:
      return "connected";
    case IceConnectionState::completed:
      return "completed";
    case IceConnectionState::failed:
      return "failed";
    case IceConnectionState::disconnected:
      return "disconnected";
    case IceConnectionState::closed:
      return "closed";
  }
  return "?";
}

}  // namespace zelvo::api
