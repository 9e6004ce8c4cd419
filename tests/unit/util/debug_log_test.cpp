#include "core/util/debug_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/util/async/main_context.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

class DebugLog : public ::testing::Test {
 protected:
  std::vector<std::string> lines;
  std::vector<bool> onMainThread;
  ScopedConnection sink = addDebugLogSink([this](const std::string& line) {
    lines.push_back(line);
    onMainThread.push_back(isMainThread());
  });
};

TEST_F(DebugLog, PrefixesTheAreaAndRedactsTheWholeLine) {
  debugLog("api", "GET /v1/streams?ticket=tk_1 -> 200");
  debugLog("warm[p1]", R"(offer {"ticket":"tk_2"})");
  EXPECT_EQ(lines, (std::vector<std::string>{"api: GET /v1/streams?ticket=*** -> 200",
                                             R"(warm[p1]: offer {"ticket":"***"})"}));
}

TEST_F(DebugLog, LinesFromALibraryThreadReachTheSinksOnTheMainThreadInOrder) {
  std::thread worker([] {
    debugLog("webrtc", "ice state 1");
    debugLog("webrtc", "ice state 2 token=abc");
  });
  worker.join();
  EXPECT_TRUE(lines.empty()) << "a sink ran on the library thread";
  EXPECT_TRUE(test::runLoopUntil([&] { return lines.size() == 2; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"webrtc: ice state 1", "webrtc: ice state 2 token=***"}));
  EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
}

TEST_F(DebugLog, ADroppedSinkReceivesNothingMore) {
  debugLog("a", "one");
  sink.disconnect();
  std::vector<std::string> other;
  ScopedConnection second = addDebugLogSink([&](const std::string& line) { other.push_back(line); });
  debugLog("a", "two");
  EXPECT_EQ(lines, std::vector<std::string>{"a: one"});
  EXPECT_EQ(other, std::vector<std::string>{"a: two"});
}

}  // namespace
}  // namespace zelvo
