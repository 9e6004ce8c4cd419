#pragma once

#include <glib.h>

#include <chrono>
#include <memory>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/state/app_state.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::test {

// An app state signed in to the demo account of the local service double, on a virtual clock that starts now.
class SignedInState : public ::testing::Test {
 protected:
  SignedInState() : clock(SystemClock().now()) {
    setAppClock(&clock);
    api::ClientIdentity::_reset();
    api::LocalStore::setBacking(std::make_unique<api::FileKeyValueStore>(temp.path() / "local"));
    runTask(api::ClientIdentity::load());
    api::CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    client = std::make_unique<api::CloudPhoneApi>(std::move(options));
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
    runTask(client->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
    state = std::make_unique<AppState>(*client);
    state->beginSession(std::string(fakecloud::kDemoAccountId));
  }
  ~SignedInState() override {
    // Loads that an event started finish first: a request cut off with its client would outlive the session.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
      drainLoop();
      g_usleep(1000);
    }
    state.reset();
    drainLoop();
    api::LocalStore::setBacking(nullptr);
    api::ClientIdentity::_reset();
    setAppClock(nullptr);
  }

  // Counts the state's notifications from now on.
  int* countNotifications() {
    listening = state->addListener([this] { ++notified; });
    return &notified;
  }

  VirtualClock clock;
  TempFolder temp;
  fakecloud::FakeCloud cloud;
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
  int notified = 0;
  ScopedConnection listening;
};

}  // namespace zelvo::test
