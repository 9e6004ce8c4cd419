#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/seed.h"
#include "core/api/account_vault.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "integration/state/state_over_cloud.h"
#include "support/main_loop.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::test {

// An app state over a client of the local service double, in virtual time, with its local store in memory and
// the app shell's hooks recorded. Besides the demo account the service knows "Bo Second" and "cara@x.test".
class AppStateFixture : public StateOverCloud {
 protected:
  static constexpr const char* kBo = "acc_bo";
  static constexpr const char* kCara = "acc_cara";

  AppStateFixture() {
    useLocalStore(std::make_shared<MemoryStore>(store));
    cloud.accounts().add({kBo, "bo@x.test", "bo-password", "  Bo Second ", 100000000002});
    cloud.accounts().add({kCara, "cara@x.test", "cara-password", "", 100000000003});
    client = newClient();
    state = newState(*client);
  }
  // What the state started in the background ends before the state goes, and the state before the virtual clock.
  ~AppStateFixture() override { endState(); }

  Clock& stateClock() override { return time.clock; }
  std::unique_ptr<AppState> newState(api::CloudPhoneApi& api) {
    auto made = std::make_unique<AppState>(api, time.clock);
    made->account().setVault(vault);
    made->toHome = [this](std::optional<std::string> message) { homes.push_back(message.value_or("")); };
    made->toLogin = [this] { ++logins; };
    return made;
  }

  // Signs `email` in through the app state and waits for the first loads.
  void signIn(const std::string& email, const std::string& password) {
    EXPECT_FALSE(runTask(state->signIn(email, password)));
    settle();
  }
  void signInDemo() { signIn(std::string(fakecloud::kDemoEmail), std::string(fakecloud::kDemoPassword)); }
  // Runs the loop until the session's first loads have answered.
  void settle() {
    runLoopUntil(
        [&] { return !state->signedIn() || (state->phones().devicesLoaded() && state->account().accountLoaded()); });
    drainLoop();  // unawaited writes land
  }
  // Tokens the service accepts for `account`, as a parked entry.
  api::ParkedAccount parkedFor(const std::string& account, const std::string& email, const std::string& name) {
    auto issued = cloud.accounts().signIn(account);
    return {account, email, name, {issued.accessToken, issued.refreshToken, account}, std::nullopt};
  }
  std::vector<std::string> parkedIds() {
    std::vector<std::string> ids;
    for (const auto& entry : runTask(vault.list())) ids.push_back(entry.id);
    return ids;
  }
  std::optional<nlohmann::json> stored(const std::string& key) const {
    auto it = store->values.find(key);
    if (it == store->values.end()) return std::nullopt;
    return nlohmann::json::parse(it->second);
  }

  VirtualTime time;
  std::shared_ptr<MemoryStoreState> store = std::make_shared<MemoryStoreState>();
  api::AccountVault vault{nullptr, time.clock};  // in memory, on the state's time
  std::vector<std::string> homes;
  int logins = 0;
};

}  // namespace zelvo::test
