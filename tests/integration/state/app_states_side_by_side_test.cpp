// Two app states in one process, each over its own service double, local store, identity and clock: neither sees
// what the other keeps, reaches or is called, and neither's time moves the other's.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/devices/list_choices.h"
#include "core/state/app_state.h"
#include "core/state/viewer_setting_keys.h"
#include "core/util/virtual_clock.h"
#include "integration/state/state_over_cloud.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kReleaseRoute = "/v1/app/release";
constexpr auto kReleaseEvery = std::chrono::hours(6);

// One app's world: its clock, the service it talks to, what it keeps on the computer, its client and its state.
// No clock is installed for the process.
struct OneApp {
  explicit OneApp(Instant start = VirtualClock::defaultStart())
      : clock(start), client(clientOf(cloud, clock, memoryLocalStore(kept))) {
    state = std::make_unique<AppState>(*client, clock);
  }
  ~OneApp() {
    runLoopUntilIdle([this] { return state->pendingWork(); });
    endStateOver(state, client);
  }

  void signIn() {
    EXPECT_FALSE(runTask(state->signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword))));
    runLoopUntil([&] { return state->phones().devicesLoaded() && state->account().accountLoaded(); });
    drainLoop();
  }
  std::optional<std::string> stored(std::string_view key) const {
    auto found = kept->values.find(std::string(key));
    return found == kept->values.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  std::size_t releaseReads() const { return cloud.requestsTo("GET", kReleaseRoute).size(); }

  VirtualClock clock;  // outlives the state's timers
  fakecloud::FakeCloud cloud;
  std::shared_ptr<MemoryStoreState> kept = std::make_shared<MemoryStoreState>();
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
};

TEST(AppStatesSideBySide, NeitherSeesTheOthersAddressValuesOrIdentity) {
  OneApp first;
  OneApp second;
  ASSERT_NE(first.cloud.origin(), second.cloud.origin());
  EXPECT_EQ(first.client->baseUrl(), first.cloud.origin());
  EXPECT_EQ(second.client->baseUrl(), second.cloud.origin());

  // Each identity comes from its own store: two device ids, each kept where it was made.
  const std::string firstDevice = first.client->identity().deviceId();
  const std::string secondDevice = second.client->identity().deviceId();
  ASSERT_FALSE(firstDevice.empty());
  ASSERT_FALSE(secondDevice.empty());
  EXPECT_NE(firstDevice, secondDevice);
  EXPECT_EQ(first.stored("device_id"), firstDevice);
  EXPECT_EQ(second.stored("device_id"), secondDevice);

  first.signIn();
  second.signIn();
  ASSERT_TRUE(first.state->signedIn());
  ASSERT_TRUE(second.state->signedIn());

  // Every request of an app reached its own service, carrying its own device id.
  for (const OneApp* app : {&first, &second}) {
    const std::string& device = app == &first ? firstDevice : secondDevice;
    ASSERT_FALSE(app->cloud.requests().empty());
    for (const fakecloud::Request& request : app->cloud.requests()) {
      if (request.header("x-device-id")) {
        EXPECT_EQ(request.header("x-device-id"), device) << request.path;
      }
    }
  }
  const auto secondWrites = [&] {
    std::size_t writes = 0;
    for (const fakecloud::Request& request : second.cloud.requests()) writes += request.method != "GET";
    return writes;
  };
  const std::size_t writesBefore = secondWrites();

  // A setting changed in one app is kept in its store alone, and asks only its own service.
  first.state->preferences().setTheme(models::ThemeChoice::light);
  runTask(first.state->viewerSupport().setFullscreenPhone(true));
  std::function<void(models::Preferences&)> mark = [](models::Preferences& preferences) {
    preferences.extras["side_by_side"] = 1;
  };
  runTask(first.state->preferences().updatePreferences(std::move(mark)));
  drainLoop();
  EXPECT_EQ(first.stored("appearance_theme"), "light");
  EXPECT_EQ(first.stored(kFullscreenKey), "1");
  EXPECT_EQ(second.stored("appearance_theme"), std::nullopt);
  EXPECT_EQ(second.stored(kFullscreenKey), std::nullopt);
  EXPECT_TRUE(first.state->viewerSupport().fullscreenPhone());
  EXPECT_FALSE(second.state->viewerSupport().fullscreenPhone());
  EXPECT_TRUE(first.state->preferences().preferences().extras.contains("side_by_side"));
  EXPECT_FALSE(second.state->preferences().preferences().extras.contains("side_by_side"));
  EXPECT_EQ(second.cloud.requestsTo("PATCH", "/v1/account/preferences").size(), 0u);
  EXPECT_EQ(secondWrites(), writesBefore) << "the second service was asked to change nothing";

  // So is the phone list's layout: the other state, reading its own store after, still shows the grid.
  runTask(first.state->listChoices().readOnce(first.client->localStore()));
  EXPECT_TRUE(first.state->listChoices().chooseLayout(true));
  drainLoop();
  runTask(second.state->listChoices().readOnce(second.client->localStore()));
  EXPECT_EQ(first.stored(devices::ListChoices::kLayoutKey), "list");
  EXPECT_EQ(second.stored(devices::ListChoices::kLayoutKey), std::nullopt);
  EXPECT_TRUE(first.state->listChoices().listLayout());
  EXPECT_FALSE(second.state->listChoices().listLayout());

  // Signing one out leaves the other signed in, with its kept phone list.
  runTask(first.state->signOutApp());
  drainLoop();
  EXPECT_FALSE(first.state->signedIn());
  EXPECT_TRUE(second.state->signedIn());
  const std::string listKey = api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId));
  EXPECT_TRUE(second.stored(listKey).has_value());
}

TEST(AppStatesSideBySide, EachStateRunsOnItsOwnClock) {
  OneApp one;
  OneApp two(VirtualClock::defaultStart() + std::chrono::hours(24 * 30));
  EXPECT_EQ(&one.state->clock(), &one.clock);
  EXPECT_EQ(&two.state->clock(), &two.clock);

  one.state->releases().startReleaseChecks();
  two.state->releases().startReleaseChecks();
  // Settled: the reads answered and only each state's poll is left on its clock.
  ASSERT_TRUE(runLoopUntil([&] {
    return one.releaseReads() == 1 && two.releaseReads() == 1 && one.clock.pendingTimers() == 1 &&
           two.clock.pendingTimers() == 1;
  }));
  const Instant twoStarted = two.clock.now();

  // The poll comes due on the first clock only: the first state reads again, the second neither reads nor moves.
  one.clock.advance(kReleaseEvery);
  ASSERT_TRUE(runLoopUntil([&] { return one.releaseReads() == 2; }));
  drainLoop();
  EXPECT_EQ(two.releaseReads(), 1u);
  EXPECT_EQ(two.clock.now(), twoStarted);
  EXPECT_EQ(two.clock.pendingTimers(), 1u);

  // Short of its period the second clock fires nothing; at the period only the second state reads.
  two.clock.advance(kReleaseEvery - 1s);
  drainLoop();
  EXPECT_EQ(two.releaseReads(), 1u);
  two.clock.advance(1s);
  ASSERT_TRUE(runLoopUntil([&] { return two.releaseReads() == 2; }));
  drainLoop();
  EXPECT_EQ(one.releaseReads(), 2u);
}

}  // namespace
}  // namespace zelvo::test
