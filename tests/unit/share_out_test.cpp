/*
 * Checks how sharing a text over the method channel ends in a plain yes or no. The test serves the
 * send method on cloudphone/share itself: an answered call counts as shared, while a missing
 * handler, an error or a late answer does not. The timeout case steps a virtual clock instead of
 * waiting.
 */
#include "core/util/share_out.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/util/async/timer.h"
#include "core/util/method_channel.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;
using test::RunningTask;
using test::runTask;

TEST(ShareOut, NobodyServingTheChannelMeansNotShared) {
  SystemClock clock;
  MethodChannels channels;
  EXPECT_FALSE(runTask(ShareOut::text("https://zelvo.test/i/abc", channels, clock)));
}

TEST(ShareOut, AnAcceptedSendIsSharedWithTheFixedSubject) {
  SystemClock clock;
  MethodChannels channels;
  json received;
  auto served = channels.serveSync("cloudphone/share", "send", [&](const json& arguments) {
    received = arguments;
    return json(nullptr);
  });
  EXPECT_TRUE(runTask(ShareOut::text("https://zelvo.test/i/abc", channels, clock)));
  // The caller passes the text alone; ShareOut adds the subject, and an extra key would fail here
  // too.
  EXPECT_EQ(received, (json{{"text", "https://zelvo.test/i/abc"}, {"subject", "A phone was shared with you"}}));
}

TEST(ShareOut, AnErrorAnswerIsNotShared) {
  SystemClock clock;
  MethodChannels channels;
  auto served = channels.serveSync("cloudphone/share", "send",
                                   [](const json&) -> json { throw std::runtime_error("no share sheet"); });
  EXPECT_FALSE(runTask(ShareOut::text("x", channels, clock)));
}

TEST(ShareOut, GivesUpAfterTwoSeconds) {
  test::VirtualTime time;
  MethodChannels channels;
  auto served = channels.serve("cloudphone/share", "send", [&time](json) -> Task<json> {
    co_await sleepFor(std::chrono::hours(1), time.clock);
    co_return nullptr;
  });
  RunningTask sharing(ShareOut::text("x", channels, time.clock));
  // The handler sleeps an hour on this same clock. 1999 ms leaves the share pending, and the next
  // millisecond makes 2000 and ends it.
  time.clock.advance(std::chrono::milliseconds(1999));
  EXPECT_FALSE(sharing.done());
  time.clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(sharing.done());
  EXPECT_FALSE(sharing.result());
}

}  // namespace
}  // namespace zelvo
