#include <gtest/gtest.h>

#include <algorithm>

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

namespace zelvo {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;
using test::runTask;

json phone(const std::string& id, const std::string& name) {
  return {{"id", id}, {"name", name}, {"state", "online"}, {"region", "eu-west"}, {"plan", "pro"}};
}

class AppStateDevices : public ::testing::Test {
 protected:
  AppStateDevices() {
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
  ~AppStateDevices() override {
    state.reset();
    api::LocalStore::setBacking(nullptr);
    api::ClientIdentity::_reset();
  }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& phone : state->devices()) out.push_back(phone.id);
    return out;
  }
  std::optional<std::string> stored() {
    return runTask(api::LocalStore::read(api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId))));
  }

  test::TempFolder temp;
  fakecloud::FakeCloud cloud;
  std::unique_ptr<api::CloudPhoneApi> client;
  std::unique_ptr<AppState> state;
};

TEST_F(AppStateDevices, LoadsEveryPageThenEveryDetailAndKeepsTheSnapshot) {
  cloud.phones().setPageSize(2);
  const auto served = cloud.phones().all(fakecloud::kDemoAccountId);
  int notifications = 0;
  ScopedConnection listening = state->addListener([&] { ++notifications; });

  runTask(state->loadDevicesWhole());

  ASSERT_EQ(state->devices().size(), served.size());
  EXPECT_TRUE(state->devicesLoaded());
  EXPECT_GT(notifications, 0);
  for (const auto& phone : state->devices()) {
    SCOPED_TRACE(phone.id);
    EXPECT_FALSE(phone.listed);
    EXPECT_TRUE(state->phoneSettled(phone));
  }
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}").size(), served.size());
  std::optional<std::string> snapshot = stored();
  ASSERT_TRUE(snapshot);
  const auto live = std::count_if(state->devices().begin(), state->devices().end(),
                                  [](const auto& phone) { return !phone.lapsedAt(appClock().now()); });
  EXPECT_EQ(json::parse(*snapshot)["phones"].size(), static_cast<std::size_t>(live));
}

TEST_F(AppStateDevices, RepeatedCursorEndsPagingAndTheFirstOccurrenceWins) {
  int page = 0;
  cloud.script("GET", "/v1/devices", [&page](const Request&) {
    ++page;
    if (page == 1) return Answer::json({{"devices", {phone("a", "A"), phone("b", "B first")}}, {"next_cursor", "c1"}});
    return Answer::json({{"devices", {phone("b", "B again"), phone("c", "C")}}, {"next_cursor", "c1"}});
  });
  runTask(state->loadDevices());
  EXPECT_EQ(page, 2);
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(state->device("b").name, "B first");
  EXPECT_TRUE(state->device("a").listed);
}

TEST_F(AppStateDevices, AtMostFourDetailReadsInFlight) {
  json many = json::array();
  for (int i = 0; i < 10; ++i) many.push_back(phone("p" + std::to_string(i), "P"));
  cloud.script("GET", "/v1/devices", Answer::json({{"devices", many}, {"next_cursor", nullptr}}));
  int inFlight = 0, most = 0, answered = 0;
  cloud.script("GET", "/v1/devices/{phone}", [&](const Request& request) {
    most = std::max(most, ++inFlight);
    json device = phone(request.params.at("phone"), "P");
    return Answer::json({{"device", device}, {"subscription", {{"term", "month"}}}})
        .withDelay(std::chrono::milliseconds(20));
  });
  cloud.setObserver([&](const Request& request, const Answer&) {
    if (request.path.rfind("/v1/devices/", 0) == 0) {
      --inFlight;
      ++answered;
    }
  });
  runTask(state->loadDevicesWhole());
  EXPECT_EQ(answered, 10);
  EXPECT_EQ(most, 4);
}

TEST_F(AppStateDevices, PhonesTheServiceNoLongerHasLeave) {
  runTask(state->loadDevicesWhole());
  ASSERT_TRUE(state->deviceOrNull("ph_test"));
  cloud.phones().remove("ph_test");
  runTask(state->loadDevices());
  EXPECT_FALSE(state->deviceOrNull("ph_test"));
  EXPECT_TRUE(state->goneDevices().count("ph_test"));

  // A detail read that finds the phone gone removes it too, as handed over when asked so.
  cloud.phones().remove("ph_tablet");
  runTask(state->syncDevice("ph_tablet", true));
  EXPECT_FALSE(state->deviceOrNull("ph_tablet"));
  EXPECT_TRUE(state->handedOverDevices().count("ph_tablet"));
}

TEST_F(AppStateDevices, AnswersOfAnEndedSessionAreDropped) {
  cloud.script("GET", "/v1/devices",
               Answer::json({{"devices", {phone("a", "A")}}, {"next_cursor", nullptr}}).withDelay(std::chrono::milliseconds(50)));
  test::RunningTask loading(state->loadDevices());
  runTask(state->endSession(false));
  test::runLoopUntil([&] { return loading.done(); });
  loading.result();
  EXPECT_TRUE(state->devices().empty());
  EXPECT_FALSE(state->devicesLoaded());
}

TEST_F(AppStateDevices, StoredSnapshotShowsUntilTheServiceAnswers) {
  runTask(state->loadDevicesWhole());
  const auto count = static_cast<std::size_t>(std::count_if(
      state->devices().begin(), state->devices().end(),
      [](const models::CloudPhone& phone) { return !phone.lapsedAt(appClock().now()); }));
  ASSERT_GT(count, 0u);
  runTask(state->endSession(false));
  state->beginSession(std::string(fakecloud::kDemoAccountId));

  runTask(state->showStoredDevices(std::string(fakecloud::kDemoAccountId)));
  ASSERT_EQ(state->devices().size(), count);
  EXPECT_TRUE(state->devices().front().fromSnapshot);
  EXPECT_FALSE(state->phoneSettled(state->devices().front()));
  EXPECT_EQ(state->storedListAccount(), std::string(fakecloud::kDemoAccountId));

  test::RunningTask waiting(state->storedDevicesAnswered());
  EXPECT_FALSE(waiting.done());
  runTask(state->loadDevices());
  test::runLoopUntil([&] { return waiting.done(); });
  EXPECT_FALSE(state->storedListAccount());
}

TEST_F(AppStateDevices, MarkUsedPutsThePhoneFirst) {
  runTask(state->loadDevicesWhole());
  const std::string last = state->byRecentlyUsed().back().id;
  state->markUsed(last);
  EXPECT_EQ(state->byRecentlyUsed().front().id, last);
}

TEST_F(AppStateDevices, NothingIsToldAfterDispose) {
  int notifications = 0;
  ScopedConnection listening = state->addListener([&] { ++notifications; });
  state->dispose();
  state->notifyListeners();
  runTask(state->loadDevices());
  EXPECT_EQ(notifications, 0);
}

}  // namespace
}  // namespace zelvo
