/*
 * Decides from a close code and reason how the channel goes on, and computes how long it waits.
 * The functions keep no state; the channel holds the attempt count and the authentication mode and
 * passes them in.
 */
#include "core/api/realtime/realtime_reconnect.h"

#include <glib.h>

#include <algorithm>
#include <string>

#include "core/util/ascii_text.h"

namespace zelvo::api {
namespace {

constexpr int kRevokedOrUnauthorized = 4401;
constexpr int kGoingAway = 1001;
constexpr int kTryAgainLater = 1013;
constexpr std::chrono::seconds kTryAgainLaterDelay{30};
constexpr std::chrono::seconds kBackoffCap{30};
constexpr int kJitterMs = 250;

// `what` must be lower case, since only the reason has been lowered.
bool mentions(const std::string& lowerReason, std::string_view what) {
  return lowerReason.find(what) != std::string::npos;
}

}  // namespace

CloseOutcome closeOutcome(const EndedConnection& ended) {
  using Next = CloseOutcome::Next;
  const std::string reason = asciiLower(ended.reason);
  if (ended.code == kRevokedOrUnauthorized) {
    // The order matters: a specific reason decides first, and the state of the connection counts
    // only when the reason says nothing.
    if (mentions(reason, "revoked")) return {Next::revoked};
    if (mentions(reason, "first message")) return {Next::atOnce, false, false, true};
    if (mentions(reason, "authentication")) return {Next::afterBackoff};
    // The token itself is the likely problem: refresh it and go back to first-message mode. The
    // back-off keeps the two modes from alternating without pause.
    if (ended.tokenWasInUrl || ended.frameArrived || ended.authOkSeen) return {Next::afterBackoff, true, false};
    // Nothing came back to a first message: this service may want the token in the address.
    return {Next::atOnce, false, true};
  }
  if (ended.code == kGoingAway && mentions(reason, "token expired")) return {Next::atOnce, true};
  if (ended.code == kTryAgainLater) return {Next::afterBackoff, false, std::nullopt, false, kTryAgainLaterDelay};
  return {Next::afterBackoff};
}

std::chrono::seconds backoffBase(int attempt) {
  // The shift is clamped to 5, so a high or negative attempt cannot overflow it; 1 << 5 is 32,
  // which the cap turns into 30.
  return std::min(std::chrono::seconds(1LL << std::clamp(attempt, 0, 5)), kBackoffCap);
}

std::chrono::microseconds backoffWait(int attempt, std::chrono::seconds closeDelay, std::chrono::milliseconds jitter) {
  // With attempt 2 and a close delay of 30 s the delay wins over the base of 4 s; the jitter is
  // added on top, so a wait may exceed the cap.
  return std::max(closeDelay, backoffBase(attempt)) + jitter;
}

std::chrono::milliseconds backoffJitter() { return std::chrono::milliseconds(g_random_int_range(0, kJitterMs)); }

}  // namespace zelvo::api
