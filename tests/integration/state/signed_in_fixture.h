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
#include "integration/state/state_over_cloud.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zelvo::test {

// An app state signed in to fakecloud's demo account, with its local store in a temporary folder.
class SignedInAppState : public StateOverCloud {
 protected:
  // Where the local store keeps its values, given the folder meant for them; a folder store when none.
  using Backing = std::function<std::shared_ptr<api::KeyValueStore>(const std::filesystem::path& folder)>;
  SignedInAppState() : SignedInAppState(nullptr) {}
  explicit SignedInAppState(const Backing& makeBacking) {
    env.set("XDG_CACHE_HOME", (temp.path() / "cache").string());  // the picture caches stay in the test's folder
    const std::filesystem::path folder = temp.path() / "local";
    backing = makeBacking ? makeBacking(folder) : std::make_shared<api::FileKeyValueStore>(folder);
    useLocalStore(backing);
    client = newClient();
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
    runTask(client->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
    state = signedInState();
  }

  // Another app state over the fixture's client, as at another start.
  std::unique_ptr<AppState> newState() { return std::make_unique<AppState>(*client, appTime); }
  // The same, in a session of `account`.
  std::unique_ptr<AppState> signedInState(const std::string& account = std::string(fakecloud::kDemoAccountId)) {
    auto made = newState();
    made->beginSession(account);
    return made;
  }

  // Switches the app states to virtual time from now on (starting at the real time, so issued tokens stay fresh).
  VirtualClock& virtualTime() {
    if (!clock) {
      clock.emplace(appTime.now());
      appTime.switchTo(*clock);
    }
    return *clock;
  }
  // The app state goes first, once its background work has ended: its timers belong to the virtual clock.
  void TearDown() override { endState(); }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& phone : state->phones().devices()) out.push_back(phone.id);
    return out;
  }

  Clock& stateClock() override { return appTime; }

  std::optional<VirtualClock> clock;  // outlives everything that may hold one of its timers
  SwitchedClock appTime;              // the app states' clock: the system's until virtualTime()
  ScopedEnv env;
  TempFolder temp;
  std::shared_ptr<api::KeyValueStore> backing;
};

}  // namespace zelvo::test
