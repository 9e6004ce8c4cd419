// Reconnect attempts after a dropped stream: the back-off table, the close-code rules and the give-up.

#include <gtest/gtest.h>

#include <regex>

#include "core/api/webrtc/stream_reconnector.h"
#include "core/util/debug_log.h"
#include "core/util/virtual_clock.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

// The count of attempts already made picks the row: zero or less means no wait, and from four on
// the range stays the same.
TEST(ReconnectBackoff, DrawsEachDelayInsideItsRowOfTheTable) {
  struct Row {
    int attempts;
    std::chrono::milliseconds low, high;
  };
  const Row rows[] = {{-1, 0ms, 0ms},       {0, 0ms, 0ms},        {1, 500ms, 1000ms}, {2, 2000ms, 4000ms},
                      {3, 4000ms, 8000ms},  {4, 5000ms, 10000ms}, {9, 5000ms, 10000ms}};
  ReconnectBackoff backoff;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.attempts);
    // Each starts at the opposite end of the range, so that the draws pull them apart.
    auto least = row.high, most = row.low;
    for (int i = 0; i < 400; ++i) {
      auto delay = backoff.delayAfter(row.attempts);
      least = std::min(least, delay);
      most = std::max(most, delay);
    }
    EXPECT_GE(least, row.low);
    EXPECT_LE(most, row.high);
    // For the 500 to 1000 ms row the smallest draw must be below 626 ms and the largest above 874
    // ms. With 400 even draws, missing a quarter of the range is practically impossible. The extra
    // 1 ms lets the strict comparison hold for the rows whose range is empty.
    EXPECT_LT(least, row.low + (row.high - row.low) / 4 + 1ms) << "drawn across the range, not pinned";
    EXPECT_GT(most, row.high - (row.high - row.low) / 4 - 1ms);
  }
  for (int i = 0; i < 200; ++i) {
    auto away = backoff.goingAway();
    EXPECT_GE(away, 250ms);
    EXPECT_LE(away, 1000ms);
  }
}

class Reconnecting : public ::testing::Test {
 protected:
  // The delay of the attempt just logged.
  std::chrono::milliseconds lastDelay() const {
    static const std::regex kAttempt(R"(attempt (\d+) in (\d+) ms)");
    std::smatch match;
    // Searched from the end, because older attempts stay in the log and only the newest delay
    // counts.
    for (auto line = log.rbegin(); line != log.rend(); ++line) {
      if (std::regex_search(*line, match, kAttempt)) return std::chrono::milliseconds(std::stoi(match[2]));
    }
    ADD_FAILURE() << "no attempt logged";
    return 0ms;
  }
  // Lets the scheduled attempt run.
  void fire() {
    // Advancing by exactly the logged delay proves both that the log tells the truth and that the
    // attempt runs once. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    int before = calls;
    clock.advance(lastDelay());
    ASSERT_EQ(calls, before + 1);
  }

  VirtualClock clock;
  int calls = 0;
  StreamReconnector reconnector{[this](const std::string&) { ++calls; }, clock};
  std::vector<std::string> log;
  // Declared after the log, so it is destroyed first and its lambda does not outlive the vector it
  // appends to.
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) { log.push_back(line); });
};

TEST_F(Reconnecting, EightAttemptsFollowTheTableThenTheSeriesEnds) {
  ASSERT_TRUE(reconnector.dropped("ice failed"));
  EXPECT_EQ(lastDelay(), 0ms) << "the first attempt runs at once";
  EXPECT_EQ(log.back(), "viewer[reconnect]: attempt 1 in 0 ms (ice failed)");
  fire();
  const std::pair<std::chrono::milliseconds, std::chrono::milliseconds> expected[] = {
      {500ms, 1000ms}, {2000ms, 4000ms}, {4000ms, 8000ms}, {5000ms, 10000ms},
      {5000ms, 10000ms}, {5000ms, 10000ms}, {5000ms, 10000ms}};
  // Index 0 is the second attempt, since the first one ran without a wait; hence the i + 2.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i + 2);
    ASSERT_TRUE(reconnector.failed("dial failed"));
    EXPECT_EQ(reconnector.attempts(), static_cast<int>(i) + 2);
    EXPECT_GE(lastDelay(), expected[i].first);
    EXPECT_LE(lastDelay(), expected[i].second);
    fire();
  }
  EXPECT_FALSE(reconnector.failed("dial failed"));
  EXPECT_EQ(log.back(), "viewer[reconnect]: giving up after 8 attempts");
  EXPECT_FALSE(reconnector.isScheduled());
  // Giving up lasts: even a new drop is refused until reset() is called.
  EXPECT_FALSE(reconnector.dropped("again"));
  EXPECT_EQ(log.back(), "viewer[reconnect]: giving up after 8 attempts (again)");
  reconnector.reset();
  EXPECT_TRUE(reconnector.dropped("after a retry"));
}

TEST_F(Reconnecting, EndsThatReconnectingCannotMendScheduleNothing) {
  // The refusal can come from the close code or, as in the last entry, from an error text with no
  // code at all.
  const GatewayEnd ends[] = {{4409, "replaced", false, std::nullopt, std::nullopt},
                             {1008, "policy", false, std::nullopt, std::nullopt},
                             {std::nullopt, "", false, std::string("device_in_use"), std::nullopt}};
  for (const GatewayEnd& end : ends) {
    SCOPED_TRACE(end.toString());
    EXPECT_FALSE(StreamReconnector::mayReconnect(end));
    EXPECT_FALSE(reconnector.dropped("closed", end));
    EXPECT_FALSE(reconnector.active());
  }
  EXPECT_TRUE(StreamReconnector::mayReconnect(GatewayEnd{4401, "", false, std::nullopt, std::nullopt}));
}

TEST_F(Reconnecting, AGatewayGoingAwayIsGivenAMomentAndASecondDropChangesNothing) {
  // Close code 1001 replaces the usual immediate first attempt with a wait of 250 to 1000 ms.
  ASSERT_TRUE(reconnector.dropped("going away", GatewayEnd{1001, "", false, std::nullopt, std::nullopt}));
  EXPECT_GE(lastDelay(), 250ms);
  EXPECT_LE(lastDelay(), 1000ms);
  auto lines = log.size();
  // With an attempt already scheduled, another drop still returns true but neither logs nor
  // counts, so one break reported twice uses up one attempt.
  EXPECT_TRUE(reconnector.dropped("media dropped too"));
  EXPECT_EQ(log.size(), lines);
  EXPECT_EQ(reconnector.attempts(), 1);
  fire();
}

TEST_F(Reconnecting, ThirtySecondsOfAWorkingStreamStartTheCountAgain) {
  reconnector.dropped("drop");
  fire();
  reconnector.failed("x");
  fire();
  reconnector.failed("x");
  fire();
  reconnector.succeeded();
  clock.advance(10s);
  reconnector.dropped("drop within the stability window");
  // Three attempts were made before, so the fourth draws from the 4000 to 8000 ms row; ten seconds
  // of success were too few to clear the count.
  EXPECT_GE(lastDelay(), 4000ms) << "the series goes on where it stood";
  EXPECT_EQ(reconnector.attempts(), 4);
  fire();
  reconnector.succeeded();
  clock.advance(31s);
  EXPECT_FALSE(reconnector.active());
  reconnector.dropped("a later drop");
  EXPECT_EQ(lastDelay(), 0ms);
  EXPECT_EQ(reconnector.attempts(), 1);
}

}  // namespace
}  // namespace zelvo::api
