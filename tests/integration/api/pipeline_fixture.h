/*
 * Gives tests of the service client a complete surrounding of their own: a fake cloud, a temporary
 * folder, a local store, a clock that can be switched, and recorded callbacks. The constructor
 * builds one client on these, and makeClient adds more that share them. Requests run to their end
 * on the test's thread through runTask, and the failure helpers turn an expected ApiException into
 * a value to inspect. The clients hold plain pointers to the clock and the callbacks, so both are
 * declared ahead of api and destroyed after it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api::test_pipeline {

using fakecloud::Answer;
using nlohmann::json;
using test::RunningTask;
using test::runTask;

// What the client told its owner.
struct RecordedCallbacks : SessionCallbacks {
  void onSessionLost() override { ++lost; }
  void onSessionChanged() override { ++changed; }
  void onUpdateRequired(const ApiException&) override { order.push_back("update"); }
  void onEmailNotVerified() override { order.push_back("email"); }
  void onSuspended(const ApiSuspension&, const std::optional<std::string>&) override { ++suspended; }
  void onArrived(const std::optional<std::string>&) override { ++arrived; }
  int lost = 0, changed = 0, suspended = 0, arrived = 0;
  // These two callbacks share one list so that a test can check which came first; the others are
  // only counted.
  std::vector<std::string> order;
};

// A service client against the fake cloud, with its identity loaded and a private local store.
class Pipeline : public ::testing::Test {
 protected:
  Pipeline() { api = makeClient(); }

  std::unique_ptr<CloudPhoneApi> makeClient(std::unique_ptr<TokenStore> store = nullptr) {
    CloudPhoneApi::Options options;
    options.tokens = std::move(store);
    options.baseUrl = cloud.origin();
    options.localStore = local;
    options.clock = &clientClock;
    auto client = std::make_unique<CloudPhoneApi>(std::move(options));
    runTask(client->loadIdentity());
    // Set after the identity is loaded, so nothing that loading might report is recorded.
    client->setCallbacks(&callbacks);
    return client;
  }
  // Each call opens a new store over the same folder, so two clients given one each see the same
  // saved tokens.
  std::unique_ptr<TokenStore> sharedStore() {
    return std::make_unique<SecureTokenStore>(std::make_unique<FileKeyValueStore>(temp.path() / "tokens"), clientClock);
  }
  // Signs in at the fake cloud directly and only returns the tokens; the test has to hand them to
  // a client.
  AuthTokens signIn() {
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
    return {issued.accessToken, issued.refreshToken, issued.accountId};
  }
  json get(const std::string& path, RequestOptions options = {}) {
    return runTask(api->request("GET", path, std::move(options)));
  }
  ApiException failureOf(const std::string& path, RequestOptions options = {}) {
    try {
      get(path, std::move(options));
    } catch (const ApiException& error) {
      return error;
    }
    // Reached only when the request succeeded. The test is marked as failed, and the network error
    // is there just to have something to return.
    ADD_FAILURE() << "no failure";
    return ApiException::network();
  }
  template <typename T>
  ApiException failure(Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const ApiException& error) {
      return error;
    }
    ADD_FAILURE() << "no failure";
    return ApiException::network();
  }
  size_t refreshes() const { return cloud.requestsTo("POST", "/v1/auth/refresh").size(); }
  // Moves the client to virtual time from now on; it runs on the system clock until then.
  VirtualClock& virtualTime() {
    // The clock is made and switched to once; later calls return the same one with the time it has
    // reached.
    if (!virtualClock) {
      virtualClock.emplace();
      clientClock.switchTo(*virtualClock);
    }
    return *virtualClock;
  }

  test::TempFolder temp;
  LocalStore local{std::make_shared<FileKeyValueStore>(temp.path() / "local")};
  fakecloud::FakeCloud cloud;
  RecordedCallbacks callbacks;
  std::optional<VirtualClock> virtualClock;  // outlives the clients, which may hold its timers
  test::SwitchedClock clientClock;           // the clients'
  std::unique_ptr<CloudPhoneApi> api;
};

}  // namespace zelvo::api::test_pipeline
