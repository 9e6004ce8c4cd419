// A conversation's row line over the phone list of a signed-in app state of the service double.
#include "core/support/support_row_line.h"

#include <gtest/gtest.h>

#include "integration/state/app_state_fixture.h"
#include "core/state/app_state.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

class SupportRowLineTest : public test::AppStateFixture {};

// The row line is the ticket's own line plus a suffix. A listed phone gives its name, whatever the
// category; otherwise the category is named, except for other, which adds nothing.
TEST_F(SupportRowLineTest, NamesTheListedPhoneElseTheCategoryExceptOther) {
  signInDemo();
  // Until the list is loaded, ph_test would look like a phone no longer listed and the first two
  // rows would fail.
  ASSERT_TRUE(test::runLoopUntil([&] { return state->phones().devicesLoaded(); }));
  // One instant serves both the ticket's age and the line, so now - 5h reads as exactly "5h".
  const Instant now = time.clock.now();
  const struct {
    const char* name;
    models::SupportCategory category;
    std::optional<std::string> deviceId;
    std::string extra;
  } cases[] = {
      {"a listed phone", models::SupportCategory::device, "ph_test", " · Test bench"},
      {"a listed phone wins over the category other", models::SupportCategory::other, "ph_test", " · Test bench"},
      {"a phone no longer listed", models::SupportCategory::streaming, "ph_gone", " · Streaming"},
      {"no phone", models::SupportCategory::refund, std::nullopt, " · Refund"},
      {"other about a phone no longer listed", models::SupportCategory::other, "ph_gone", ""},
      {"other about no phone", models::SupportCategory::other, std::nullopt, ""},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    models::SupportTicket ticket{.id = "tk",
                                 .subject = "Frozen",
                                 .status = models::SupportStatus::waitingAdmin,
                                 .category = one.category,
                                 .deviceId = one.deviceId,
                                 .updatedAt = now - 5h};
    const std::string line = supportRowLine(state->phones(), ticket, now);
    EXPECT_EQ(line, ticket.line(now) + one.extra);
    // The line above is compared with the ticket's own text, so this fixed start catches a change
    // that both would share.
    EXPECT_TRUE(line.starts_with("Waiting on us · 5h")) << line;
    EXPECT_EQ(supportRowAccent(ticket, line), 0u);
  }
}

// The accent is the length of the leading text to highlight: 14 for "Waiting on you", and 0 for
// none.
TEST_F(SupportRowLineTest, OnlyAConversationWaitingOnTheUserStartsWithTheAccent) {
  const Instant now = time.clock.now();
  models::SupportTicket waiting{.id = "tk", .status = models::SupportStatus::waitingUser};
  const std::string line = supportRowLine(state->phones(), waiting, now);
  EXPECT_EQ(line, "Waiting on you");
  EXPECT_EQ(supportRowAccent(waiting, line), std::string("Waiting on you").size());
  // The status alone is not enough: a line that does not start with the waiting text gets no
  // accent.
  EXPECT_EQ(supportRowAccent(waiting, "Open"), 0u);
  models::SupportTicket solved{.id = "tk", .status = models::SupportStatus::solved};
  EXPECT_EQ(supportRowAccent(solved, supportRowLine(state->phones(), solved, now)), 0u);
}

}  // namespace
}  // namespace zelvo
