#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/api/client_identity.h"
#include "core/api/cloud_phone_api.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "support/main_loop.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api::test {

// A signed-in service client against a fresh fake cloud.
class Endpoints : public ::testing::Test {
 protected:
  Endpoints() {
    CloudPhoneApi::Options options;
    options.baseUrl = cloud.origin();
    options.localStore = local;
    options.clock = &clientClock;
    api = std::make_unique<CloudPhoneApi>(std::move(options));
    zelvo::test::runTask(api->loadIdentity());
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kDemoAccountId));
    zelvo::test::runTask(api->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
  }
  ~Endpoints() override { api.reset(); }

  template <class T>
  T run(Task<T> task) {
    return zelvo::test::runTask(std::move(task));
  }
  // The service error a task ends with; a test failure when it succeeds.
  template <class T>
  ApiException failureOf(Task<T> task) {
    try {
      zelvo::test::runTask(std::move(task));
    } catch (const ApiException& error) {
      return error;
    }
    ADD_FAILURE() << "no failure";
    return ApiException::network();
  }
  // The one request sent to a route.
  fakecloud::Request only(std::string_view method, std::string_view pathTemplate) {
    auto sent = cloud.requestsTo(method, pathTemplate);
    EXPECT_EQ(sent.size(), 1u) << method << " " << pathTemplate;
    return sent.empty() ? fakecloud::Request{} : sent.back();
  }
  std::string bearer() const { return api->currentTokens()->accessToken; }
  // Moves the client to virtual time from now on; it runs on the system clock until then.
  VirtualClock& virtualTime() {
    if (!virtualClock) {
      virtualClock.emplace();
      clientClock.switchTo(*virtualClock);
    }
    return *virtualClock;
  }

  zelvo::test::TempFolder temp;
  LocalStore local{std::make_shared<FileKeyValueStore>(temp.path() / "local")};
  fakecloud::FakeCloud cloud;
  std::optional<VirtualClock> virtualClock;  // outlives the client, which may hold its timers
  zelvo::test::SwitchedClock clientClock;    // the client's
  std::unique_ptr<CloudPhoneApi> api;
};

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace zelvo::api::test
