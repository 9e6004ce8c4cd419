#include "core/util/async/main_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

// Stands for a GStreamer element's owner: its streaming thread hands frames to the main context.
struct FrameConsumer {
  std::vector<int> frames;
  std::vector<bool> onMainThread;
  AliveGuard alive;

  void onFrameFromStreamingThread(int frame) {  // runs on the library thread
    postToMain(alive.watch(), [this, frame] {
      frames.push_back(frame);
      onMainThread.push_back(isMainThread());
    });
  }
};

TEST(PostToMain, HandsWorkFromALibraryThreadToTheMainLoopInOrder) {
  FrameConsumer consumer;
  std::thread streaming([&] {
    EXPECT_FALSE(isMainThread());
    for (int i = 0; i < 3; ++i) consumer.onFrameFromStreamingThread(i);
  });
  streaming.join();
  EXPECT_TRUE(consumer.frames.empty()) << "ran on the library thread";
  EXPECT_TRUE(test::runLoopUntil([&] { return consumer.frames.size() == 3; }));
  EXPECT_EQ(consumer.frames, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(consumer.onMainThread, (std::vector<bool>{true, true, true}));
}

TEST(PostToMain, NeverRunsInlineEvenOnTheMainThread) {
  bool ran = false;
  postToMain([&] { ran = true; });
  EXPECT_FALSE(ran);
  test::drainLoop();
  EXPECT_TRUE(ran);
}

TEST(PostToMain, DropsWorkWhoseOwnerDiedBeforeItRan) {
  auto consumer = std::make_unique<FrameConsumer>();
  std::thread streaming([&] { consumer->onFrameFromStreamingThread(7); });
  streaming.join();
  consumer.reset();  // the owner dies with a hand-off still queued
  bool later = false;
  postToMain([&] { later = true; });
  EXPECT_TRUE(test::runLoopUntil([&] { return later; }));  // the queued hand-off ran (and did nothing) before this
}

// A screen-like owner whose flow waits on a reply; the owner closes while it waits.
struct Screen {
  explicit Screen(std::vector<std::string>* events) : events(events) {}
  std::vector<std::string>* events;
  std::string title;
  AliveGuard alive;

  Task<void> load(Future<std::string> reply) {
    auto watch = alive.watch();
    auto* log = events;  // read before the await: after it, `this` may be gone
    try {
      std::string text = co_await reply;
      if (!watch) co_return;
      title = text;
      events->push_back("applied");
    } catch (const Cancelled&) {
      log->push_back("cancelled");  // touches nothing of the screen
    }
  }
};

TEST(AliveGuard, AFlowWhoseOwnerDiedIsNotResumedIntoIt) {
  std::vector<std::string> events;
  Completer<std::string> reply;
  auto screen = std::make_unique<Screen>(&events);
  spawn("screen", "load", screen->load(reply.future()), screen->alive.token());
  screen.reset();
  reply.complete("too late");
  test::drainLoop();
  EXPECT_EQ(events, std::vector<std::string>{"cancelled"});
}

TEST(AliveGuard, WatchReportsTheOwnersLife) {
  AliveWatch watch;
  EXPECT_FALSE(watch) << "an empty watch watches nobody";
  std::optional<AliveGuard> guard{std::in_place};
  watch = guard->watch();
  CancellationToken token = guard->token();
  EXPECT_TRUE(watch);
  EXPECT_FALSE(token.isCancelled());
  guard.reset();
  EXPECT_FALSE(watch);
  EXPECT_TRUE(token.isCancelled());
}

}  // namespace
}  // namespace zelvo
