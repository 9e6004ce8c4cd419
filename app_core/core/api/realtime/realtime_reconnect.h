#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace zelvo::api {

// What the realtime channel does after a connection ended with a close code and reason.
struct CloseOutcome {
  enum class Next { revoked, atOnce, afterBackoff };
  Next next = Next::afterBackoff;
  bool forceRefresh = false;            // ask the token source for a refreshed token next
  std::optional<bool> tokenInUrl;       // the new authentication mode; none: unchanged
  bool acknowledgeFirstMessage = false;  // the service asked for first-message authentication
  std::chrono::seconds closeDelay{0};   // the least the back-off waits

  bool operator==(const CloseOutcome&) const = default;
};

// Facts of the connection that just ended.
struct EndedConnection {
  std::optional<int> code;
  std::string_view reason;  // as the service sent it; compared without letter case
  bool tokenWasInUrl = false;
  bool frameArrived = false;
  bool authOkSeen = false;
};

CloseOutcome closeOutcome(const EndedConnection& ended);

// The back-off before attempt number `attempt` (0 first): 1, 2, 4, 8, 16 s, then 30 s for good.
std::chrono::seconds backoffBase(int attempt);

// The wait itself: the larger of the close delay and the base, plus `jitter`.
std::chrono::microseconds backoffWait(int attempt, std::chrono::seconds closeDelay, std::chrono::milliseconds jitter);

// A uniformly random 0 to 249 ms, so that many clients dropped at once do not come back at once.
std::chrono::milliseconds backoffJitter();

}  // namespace zelvo::api
