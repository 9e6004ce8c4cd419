#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "cloud/fake_cloud.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::drainLoop;
using test::runLoopUntil;

constexpr const char* kReleaseRoute = "/v1/app/release";
constexpr auto kReleaseEvery = std::chrono::hours(6);

// One app state with its own service double, client and clock; no clock is installed for the process.
struct Side {
  explicit Side(Instant start) : clock(start) {
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    options.clock = &clock;
    client = std::make_unique<api::CloudPhoneApi>(std::move(options));
    state = std::make_unique<AppState>(*client, clock);
  }
  ~Side() {
    state.reset();
    client.reset();
  }

  std::size_t releaseReads() const { return cloud.requestsTo("GET", kReleaseRoute).size(); }

  VirtualClock clock;  // outlives the state's timers
  fakecloud::FakeCloud cloud;
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
};

class AppStatesSideBySide : public ::testing::Test {
 protected:
  AppStatesSideBySide() {
    api::ClientIdentity::_reset();
    api::LocalStore::setBacking(std::make_unique<test::MemoryStore>(store));
    test::runTask(api::ClientIdentity::load());
    one = std::make_unique<Side>(VirtualClock::defaultStart());
    two = std::make_unique<Side>(VirtualClock::defaultStart() + std::chrono::hours(24 * 30));
  }
  ~AppStatesSideBySide() override {
    drainLoop();
    one.reset();
    two.reset();
    api::LocalStore::setBacking(nullptr);
    api::ClientIdentity::_reset();
  }

  std::shared_ptr<test::MemoryStoreState> store = std::make_shared<test::MemoryStoreState>();
  std::unique_ptr<Side> one;
  std::unique_ptr<Side> two;
};

TEST_F(AppStatesSideBySide, EachStateRunsOnItsOwnClock) {
  EXPECT_EQ(&one->state->clock(), &one->clock);
  EXPECT_EQ(&two->state->clock(), &two->clock);
  EXPECT_NE(one->cloud.origin(), two->cloud.origin());

  one->state->releases().startReleaseChecks();
  two->state->releases().startReleaseChecks();
  // Settled: the reads answered and only each state's poll is left on its clock.
  ASSERT_TRUE(runLoopUntil([&] {
    return one->releaseReads() == 1 && two->releaseReads() == 1 && one->clock.pendingTimers() == 1 &&
           two->clock.pendingTimers() == 1;
  }));
  const Instant twoStarted = two->clock.now();

  // The poll comes due on the first clock only: the first state reads again, the second neither reads nor moves.
  one->clock.advance(kReleaseEvery);
  ASSERT_TRUE(runLoopUntil([&] { return one->releaseReads() == 2; }));
  drainLoop();
  EXPECT_EQ(two->releaseReads(), 1u);
  EXPECT_EQ(two->clock.now(), twoStarted);
  EXPECT_EQ(two->clock.pendingTimers(), 1u);

  // Short of its period the second clock fires nothing; at the period only the second state reads.
  two->clock.advance(kReleaseEvery - 1s);
  drainLoop();
  EXPECT_EQ(two->releaseReads(), 1u);
  two->clock.advance(1s);
  ASSERT_TRUE(runLoopUntil([&] { return two->releaseReads() == 2; }));
  drainLoop();
  EXPECT_EQ(one->releaseReads(), 2u);
}

}  // namespace
}  // namespace zelvo
