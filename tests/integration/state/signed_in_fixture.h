#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo::test {

// An app state signed in to fakecloud's demo account, with its local store in a temporary folder.
class SignedInAppState : public ::testing::Test {
 protected:
  // Where the local store keeps its values, given the folder meant for them; a folder store when none.
  using Backing = std::function<std::shared_ptr<api::KeyValueStore>(const std::filesystem::path& folder)>;
  SignedInAppState() : SignedInAppState(nullptr) {}
  explicit SignedInAppState(const Backing& makeBacking) {
    env.set("XDG_CACHE_HOME", (temp.path() / "cache").string());  // the picture caches stay in the test's folder
    const std::filesystem::path folder = temp.path() / "local";
    backing = makeBacking ? makeBacking(folder) : std::make_shared<api::FileKeyValueStore>(folder);
    local.emplace(backing);
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    options.localStore = local;
    client = std::make_unique<api::CloudPhoneApi>(std::move(options));
    runTask(client->loadIdentity());
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
    runTask(client->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
    state = std::make_unique<AppState>(*client);
    state->beginSession(std::string(fakecloud::kDemoAccountId));
  }
  ~SignedInAppState() override {
    state.reset();
  }

  // Switches the process to virtual time from now on (starting at the real time, so issued tokens stay fresh).
  VirtualClock& virtualTime() {
    if (!clock) {
      clock.emplace(appClock().now());
      setAppClock(&*clock);
    }
    return *clock;
  }
  // The app state goes first: its timers belong to the virtual clock.
  // Loads the test started in the background end first, so that none is cut off in flight.
  void TearDown() override {
    settleLoop();
    state.reset();
    if (clock) setAppClock(nullptr);
    settleLoop();
  }
  static void settleLoop() { runLoopFor(std::chrono::milliseconds(100)); }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& phone : state->phones().devices()) out.push_back(phone.id);
    return out;
  }

  std::optional<VirtualClock> clock;  // outlives everything that may hold one of its timers
  ScopedEnv env;
  TempFolder temp;
  std::shared_ptr<api::KeyValueStore> backing;
  std::optional<api::LocalStore> local;
  fakecloud::FakeCloud cloud;
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
};

}  // namespace zelvo::test
