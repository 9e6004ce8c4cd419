/*
 * Pins the reconnect rules as plain input and output: closeOutcome maps how a connection ended to
 * when and how the next attempt is made, and the backoff functions give the wait before it. No
 * socket is opened.
 */
#include "core/api/realtime/realtime_reconnect.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using Next = CloseOutcome::Next;

// The reason text decides along with the code, and its case does not matter. A 4401 with an
// unspecific reason is retried at once only when none of the three flags is set; with any one of
// them it waits for the backoff.
TEST(RealtimeReconnect, CloseCodesDecideTheNextAttempt) {
  struct Case {
    const char* name;
    EndedConnection ended;
    CloseOutcome expected;
  };
  const Case cases[] = {
      {"revoked, any case", {4401, "Session REVOKED"}, {Next::revoked}},
      {"first message asked", {4401, "first message required", true}, {Next::atOnce, false, false, true}},
      {"authentication failed", {4401, "Authentication failed", true, true, true}, {Next::afterBackoff}},
      {"bare 4401 after the address form", {4401, "unauthorized", true}, {Next::afterBackoff, true, false}},
      {"bare 4401 after a frame", {4401, "", false, true}, {Next::afterBackoff, true, false}},
      {"bare 4401 once acknowledged", {4401, "", false, false, true}, {Next::afterBackoff, true, false}},
      {"bare 4401 to a silent first message", {4401, "unauthorized"}, {Next::atOnce, false, true}},
      {"token expired", {1001, "Token Expired"}, {Next::atOnce, true}},
      {"going away otherwise", {1001, "bye"}, {Next::afterBackoff}},
      {"try again later", {1013, ""}, {Next::afterBackoff, false, std::nullopt, false, 30s}},
      {"no code", {std::nullopt, ""}, {Next::afterBackoff}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(closeOutcome(c.ended), c.expected);
  }
}

TEST(RealtimeReconnect, BackoffDoublesToThirtySecondsAndAddsJitter) {
  // Attempt 5 would double to 32 s and is capped at 30 s. The wait is the larger of base and close
  // delay, plus jitter: attempt 3 has a base of 8 s, so no delay and 10 ms give 8010 ms.
  const std::chrono::seconds bases[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
  for (int attempt = 0; attempt < 8; ++attempt) EXPECT_EQ(backoffBase(attempt), bases[attempt]) << attempt;
  EXPECT_EQ(backoffWait(0, 30s, 249ms), 30249ms) << "the close delay wins over a short base";
  EXPECT_EQ(backoffWait(3, 0s, 10ms), 8010ms);
  for (int i = 0; i < 500; ++i) {
    const auto jitter = backoffJitter();
    ASSERT_GE(jitter, 0ms);
    ASSERT_LE(jitter, 249ms);
  }
}

}  // namespace
}  // namespace zelvo::api
