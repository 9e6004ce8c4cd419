// Two app states in one process, each over its own service double, local store and identity: neither sees what
// the other keeps, reaches or is called.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/cloud_phone_api.h"
#include "core/state/app_state.h"
#include "core/state/viewer_setting_keys.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::test {
namespace {

// One app's world: the service it talks to, what it keeps on the computer, its client and its state.
struct OneApp {
  OneApp() {
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    options.localStore = memoryLocalStore(kept);
    client = std::make_unique<api::CloudPhoneApi>(std::move(options));
    runTask(client->loadIdentity());
    state = std::make_unique<AppState>(*client);
  }
  ~OneApp() {
    state.reset();
    client.reset();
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

  fakecloud::FakeCloud cloud;
  std::shared_ptr<MemoryStoreState> kept = std::make_shared<MemoryStoreState>();
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
};

TEST(AppStatesSideBySide, NeitherSeesTheOthersAddressValuesOrIdentity) {
  VirtualTime time;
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
  const std::size_t secondRequests = second.cloud.requests().size();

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
  EXPECT_EQ(second.cloud.requests().size(), secondRequests) << "the second service heard nothing of it";

  // Signing one out leaves the other signed in, with its kept phone list.
  runTask(first.state->signOutApp());
  drainLoop();
  EXPECT_FALSE(first.state->signedIn());
  EXPECT_TRUE(second.state->signedIn());
  const std::string listKey = api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId));
  EXPECT_TRUE(second.stored(listKey).has_value());
}

}  // namespace
}  // namespace zelvo::test
