/*
 * Exercises a lock shared between processes through a file, by running actions under it while a
 * second real process tries to take or hold the same file. Time is virtual, so the waiting tests
 * move the clock by hand and take no real seconds. An action records whether it ran and what the
 * peer process answered at that moment, which shows whether the lock was held around it. The later
 * cases cover the paths where the action still runs although the lock was not obtained.
 */
#include "core/api/cross_process_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/util/async/timer.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "unit/api/store_peer_process.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;
using test::RunningTask;
using test::runTask;
using test::StorePeer;

class CrossProcessLockTest : public ::testing::Test {
 protected:
  std::string peerSees() { return StorePeer::answer({"try", lockFile.string()}); }

  // Members are built in this order and destroyed in reverse: the lock file path needs the
  // temporary folder, and the lock needs both the path and the clock.
  test::VirtualTime time;
  test::TempFolder temp;
  // The "nested" folder is not created here, so a test that locks without creating it also checks
  // that the lock makes the missing parent folder.
  std::filesystem::path lockFile = temp.path() / "nested" / "auth_tokens.lock";
  CrossProcessLock lock{lockFile, time.clock};
};

// What the action saw of the lock: another process asks for it while the action runs.
struct Observation {
  std::string peerDuringAction;
  bool ran = false;
};

// The path is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the calling lambda's temporary string is gone.
Task<int> observe(Observation* seen, std::string lockFile) {
  seen->ran = true;
  seen->peerDuringAction = StorePeer::answer({"try", lockFile});
  co_return 7;
}

Task<int> failAfterObserving(Observation* seen, std::string lockFile) {
  seen->peerDuringAction = StorePeer::answer({"try", lockFile});
  throw std::runtime_error("refresh failed");
  // Never reached, but a co_return makes this function a coroutine, so the exception travels
  // through the task instead of leaving the call itself.
  co_return 0;
}

Task<int> makeAnswer() { co_return 1; }

TEST_F(CrossProcessLockTest, AFreeLockIsTakenAtOnceHeldForTheActionAndReleasedAfter) {
  Observation seen;
  EXPECT_EQ(runTask(lock.run([&] { return observe(&seen, lockFile.string()); })), 7);
  EXPECT_EQ(seen.peerDuringAction, "busy");
  EXPECT_EQ(peerSees(), "free");
  EXPECT_EQ(time.clock.pendingTimers(), 0u) << "a free lock should not wait";
}

TEST_F(CrossProcessLockTest, IsReleasedWhenTheActionThrowsAndTheFailurePassesThrough) {
  Observation seen;
  EXPECT_THROW(runTask(lock.run([&] { return failAfterObserving(&seen, lockFile.string()); })), std::runtime_error);
  EXPECT_EQ(seen.peerDuringAction, "busy");
  EXPECT_EQ(peerSees(), "free");
}

TEST_F(CrossProcessLockTest, WaitsForAnotherProcessAndTakesTheLockWhenItLetsGo) {
  // The peer opens the file before this process has touched it, so the parent folder must already
  // exist.
  std::filesystem::create_directories(lockFile.parent_path());
  StorePeer holder({"hold", lockFile.string()});
  // Waiting for this line makes sure the peer owns the lock before the run starts; otherwise the
  // two would race.
  ASSERT_EQ(holder.readLine(), "locked");
  Observation seen;
  RunningTask running(lock.run([&] { return observe(&seen, lockFile.string()); }));
  time.clock.advance(3s);
  EXPECT_FALSE(seen.ran) << "the action ran while another process held the lock";

  holder.closeInput();
  // The peer must have exited before the clock moves, so that the next poll finds the file free.
  ASSERT_TRUE(holder.wait());
  time.clock.advance(CrossProcessLock::kPollInterval);
  ASSERT_TRUE(running.done());
  EXPECT_EQ(running.result(), 7);
  EXPECT_EQ(seen.peerDuringAction, "busy") << "the action ran without the lock after it was freed";
  EXPECT_EQ(peerSees(), "free");
}

TEST_F(CrossProcessLockTest, GivesUpAfterTenSecondsAndRunsTheActionWithoutTheLock) {
  std::filesystem::create_directories(lockFile.parent_path());
  StorePeer holder({"hold", lockFile.string()});
  ASSERT_EQ(holder.readLine(), "locked");
  Observation seen;
  RunningTask running(lock.run([&] { return observe(&seen, lockFile.string()); }));
  // One microsecond short of the limit the action must still be waiting; the next advance lands
  // exactly on ten seconds.
  time.clock.advance(10s - 1us);
  EXPECT_FALSE(seen.ran);
  time.clock.advance(1us);
  ASSERT_TRUE(running.done());
  EXPECT_EQ(running.result(), 7);
  EXPECT_EQ(time.clock.pendingTimers(), 0u);
}

TEST_F(CrossProcessLockTest, AnUnopenableLockFileStillRunsTheAction) {
  std::filesystem::create_directories(lockFile);  // a folder cannot be opened for appending
  CrossProcessLock broken(lockFile, time.clock);
  Observation seen;
  // The peer is pointed at another file because the lock path is a folder here; only the fact that
  // the action ran matters.
  EXPECT_EQ(runTask(broken.run([&] { return observe(&seen, temp.path().string() + "/other.lock"); })), 7);
  EXPECT_TRUE(seen.ran);
}

TEST_F(CrossProcessLockTest, TheLockFileIsCreatedEmptyAndOwnerOnly) {
  EXPECT_EQ(runTask(lock.run([] { return makeAnswer(); })), 1);
  ASSERT_TRUE(std::filesystem::exists(lockFile));
  EXPECT_EQ(std::filesystem::file_size(lockFile), 0u);
  // Masking with perms::all keeps the nine read, write and execute bits and drops special bits
  // such as set-group-id.
  EXPECT_EQ(std::filesystem::status(lockFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace zelvo::api
