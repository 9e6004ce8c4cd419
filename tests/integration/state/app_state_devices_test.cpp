/*
 * Checks how a signed-in app state reads its phone list from the fake cloud, page by page and then
 * phone by phone, and how it drops phones and stores a snapshot. Tests either use the phones the
 * cloud keeps for the demo account or script the two device routes themselves. loadDevices() reads
 * the list alone, while loadDevicesWhole() goes on to the details. Where order in time matters,
 * answers are held on a virtual clock and the test advances it once they are waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/util/virtual_clock.h"
#include "integration/state/signed_in_fixture.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using fakecloud::Request;
using nlohmann::json;
using test::runTask;

// An entry as the list gives it. The same shape serves as the device in a scripted detail answer.
json phone(const std::string& id, const std::string& name) {
  return {{"id", id}, {"name", name}, {"state", "online"}, {"region", "eu-west"}, {"plan", "pro"}};
}

class AppStateDevices : public test::SignedInAppState {
 protected:
  // Reads the list straight from the local store under the demo account's key, past the state, and
  // is empty when nothing is stored there.
  std::optional<std::string> stored() {
    return runTask(local->read(api::LocalStore::deviceListKey(std::string(fakecloud::kDemoAccountId))));
  }
};

TEST_F(AppStateDevices, LoadsEveryPageThenEveryDetailAndKeepsTheSnapshot) {
  // Two phones a page force the load to follow cursors when the account has more than two.
  cloud.phones().setPageSize(2);
  const auto served = cloud.phones().all(fakecloud::kDemoAccountId);
  int notifications = 0;
  ScopedConnection listening = state->phones().changes().listen([&](auto&&) { ++notifications; });

  runTask(state->phones().loadDevicesWhole());

  ASSERT_EQ(state->phones().devices().size(), served.size());
  EXPECT_TRUE(state->phones().devicesLoaded());
  EXPECT_GT(notifications, 0);
  for (const auto& phone : state->phones().devices()) {
    SCOPED_TRACE(phone.id);
    // listed marks a phone known only from the list; its detail read clears it.
    EXPECT_FALSE(phone.listed);
    EXPECT_TRUE(state->phones().phoneSettled(phone));
  }
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}").size(), served.size());
  std::optional<std::string> snapshot = stored();
  ASSERT_TRUE(snapshot);
  // Lapsed phones are shown but not stored, so the snapshot is compared with the live ones only.
  const auto live = std::count_if(state->phones().devices().begin(), state->phones().devices().end(),
                                  [this](const auto& phone) { return !phone.lapsedAt(stateClock().now()); });
  EXPECT_EQ(json::parse(*snapshot)["phones"].size(), static_cast<std::size_t>(live));
}

TEST_F(AppStateDevices, RepeatedCursorEndsPagingAndTheFirstOccurrenceWins) {
  int page = 0;
  cloud.script("GET", "/v1/devices", [&page](const Request&) {
    ++page;
    if (page == 1) return Answer::json({{"devices", {phone("a", "A"), phone("b", "B first")}}, {"next_cursor", "c1"}});
    // The second page gives c1 again. Following it would ask for the same page for ever, so
    // loading stops after two requests with a, b and c, and b keeps the name from the first page.
    return Answer::json({{"devices", {phone("b", "B again"), phone("c", "C")}}, {"next_cursor", "c1"}});
  });
  runTask(state->phones().loadDevices());
  EXPECT_EQ(page, 2);
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(state->phones().device("b").name, "B first");
  EXPECT_TRUE(state->phones().device("a").listed);
}

TEST_F(AppStateDevices, AtMostFourDetailReadsInFlight) {
  VirtualClock& clock = virtualTime();
  json many = json::array();
  for (int i = 0; i < 10; ++i) many.push_back(phone("p" + std::to_string(i), "P"));
  cloud.script("GET", "/v1/devices", Answer::json({{"devices", many}, {"next_cursor", nullptr}}));
  int inFlight = 0, most = 0, answered = 0;
  cloud.script("GET", "/v1/devices/{phone}", [&](const Request& request) {
    // Counted up as a detail request arrives and down in the observer once it is answered, so most
    // holds the highest number out together.
    most = std::max(most, ++inFlight);
    json device = phone(request.params.at("phone"), "P");
    // Held until the four are in flight together.
    return Answer::json({{"device", device}, {"subscription", {{"term", "month"}}}})
        .withDelay(std::chrono::milliseconds(250));
  });
  cloud.setObserver([&](const Request& request, const Answer&) {
    // The trailing slash leaves out the list request itself, which was not counted up.
    if (request.path.rfind("/v1/devices/", 0) == 0) {
      --inFlight;
      ++answered;
    }
  });
  test::RunningTask<void> loading(state->phones().loadDevicesWhole());
  // Ten phones through four places: four, four, then the last two. Each round is held in full
  // before the clock lets it go.
  for (std::size_t inFlightTogether : {4, 4, 2}) {
    ASSERT_TRUE(untilHeld(inFlightTogether));
    clock.advance(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(test::runLoopUntil([&] { return loading.done(); }));
  loading.result();
  EXPECT_EQ(answered, 10);
  EXPECT_EQ(most, 4);
}

TEST_F(AppStateDevices, PhonesTheServiceNoLongerHasLeave) {
  runTask(state->phones().loadDevicesWhole());
  ASSERT_TRUE(state->phones().deviceOrNull("ph_test"));
  cloud.phones().remove("ph_test");
  // A phone missing from a complete list is taken as gone and remembered in goneDevices().
  runTask(state->phones().loadDevices());
  EXPECT_FALSE(state->phones().deviceOrNull("ph_test"));
  EXPECT_TRUE(state->phones().goneDevices().count("ph_test"));

  // A detail read that finds the phone gone removes it too, as handed over when asked so.
  cloud.phones().remove("ph_tablet");
  // With true, the phone found missing is recorded as handed over, not merely removed.
  runTask(state->phones().syncDevice("ph_tablet", true));
  EXPECT_FALSE(state->phones().deviceOrNull("ph_tablet"));
  EXPECT_TRUE(state->phones().handedOverDevices().count("ph_tablet"));
}

TEST_F(AppStateDevices, AnswersOfAnEndedSessionAreDropped) {
  VirtualClock& clock = virtualTime();
  cloud.script("GET", "/v1/devices",
               Answer::json({{"devices", {phone("a", "A")}}, {"next_cursor", nullptr}}).withDelay(std::chrono::milliseconds(50)));
  test::RunningTask loading(state->phones().loadDevices());
  ASSERT_TRUE(untilHeld());
  // The session ends while the list answer is still held, so the answer arrives with no session to
  // belong to and must leave the list empty and not loaded.
  runTask(state->endSession(false));
  clock.advance(std::chrono::milliseconds(50));
  test::runLoopUntil([&] { return loading.done(); });
  loading.result();
  EXPECT_TRUE(state->phones().devices().empty());
  EXPECT_FALSE(state->phones().devicesLoaded());
}

TEST_F(AppStateDevices, StoredSnapshotShowsUntilTheServiceAnswers) {
  runTask(state->phones().loadDevicesWhole());
  const auto count = static_cast<std::size_t>(
      std::count_if(state->phones().devices().begin(), state->phones().devices().end(),
                    [this](const models::CloudPhone& phone) { return !phone.lapsedAt(stateClock().now()); }));
  ASSERT_GT(count, 0u);
  // The stored list must outlive this call, since the same account reads it back below.
  runTask(state->endSession(false));
  state->beginSession(std::string(fakecloud::kDemoAccountId));

  runTask(state->phones().showStoredDevices(std::string(fakecloud::kDemoAccountId)));
  ASSERT_EQ(state->phones().devices().size(), count);
  EXPECT_TRUE(state->phones().devices().front().fromSnapshot);
  // A phone from the snapshot is not settled until the service has confirmed it.
  EXPECT_FALSE(state->phones().phoneSettled(state->phones().devices().front()));
  EXPECT_EQ(state->phones().storedListAccount(), std::string(fakecloud::kDemoAccountId));

  // Showing stored phones does not end this wait; only the service's own list does, and that also
  // clears the account noted for the stored list.
  test::RunningTask waiting(state->phones().storedDevicesAnswered());
  EXPECT_FALSE(waiting.done());
  runTask(state->phones().loadDevices());
  test::runLoopUntil([&] { return waiting.done(); });
  EXPECT_FALSE(state->phones().storedListAccount());
}

TEST_F(AppStateDevices, MarkUsedPutsThePhoneFirst) {
  runTask(state->phones().loadDevicesWhole());
  // The id is copied because markUsed() changes the order it was read from.
  const std::string last = state->phones().byRecentlyUsed().back().id;
  state->phones().markUsed(last);
  EXPECT_EQ(state->phones().byRecentlyUsed().front().id, last);
}

TEST_F(AppStateDevices, NothingIsToldAfterDispose) {
  int notifications = 0;
  ScopedConnection listening = state->phones().changes().listen([&](auto&&) { ++notifications; });
  state->dispose();
  // The load may still be called after dispose() and comes to its end, but listeners hear nothing
  // of it.
  runTask(state->phones().loadDevices());
  EXPECT_EQ(notifications, 0);
}

}  // namespace
}  // namespace zelvo
