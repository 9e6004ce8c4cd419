#include <gtest/gtest.h>

#include <memory>

#include "core/api/local_store.h"
#include "core/devices/list_choices.h"
#include "core/devices/list_poll.h"
#include "core/util/async/completer.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::devices {
namespace {

using namespace std::chrono_literals;

// The screen and app state as the refresh sees them; a reload may be held open to overlap a tick.
class PollFakeHost final : public ListPollHost {
 public:
  bool changing = false;
  bool top = true;
  int reloads = 0;
  int follows = 0;
  std::optional<Completer<void>> hold;

  bool anyPhoneChanging() const override { return changing; }
  bool onTop() const override { return top; }
  Task<void> reload() override {
    ++reloads;
    if (hold) co_await awaitFuture(hold->future());
  }
  void afterReload() override { ++follows; }
};

class ListPollTest : public ::testing::Test {
 protected:
  void advance(std::chrono::microseconds by) {
    time.clock.advance(by);
    test::drainLoop();
  }
  test::VirtualTime time;
  PollFakeHost host;
  std::unique_ptr<ListPoll> poll = std::make_unique<ListPoll>(host, [this]() -> Clock& { return time.clock; });
};

TEST_F(ListPollTest, IntervalIsChosenWhenTheTimerIsSet) {
  poll->start();
  EXPECT_EQ(poll->pending(), 15s);
  // A phone starts changing during the calm interval: the next interval is the busy one.
  host.changing = true;
  advance(14s);
  EXPECT_EQ(host.reloads, 0);
  advance(1s);
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.follows, 1);
  EXPECT_EQ(poll->pending(), 4s);
  advance(4s);
  EXPECT_EQ(host.reloads, 2);
  // Every phone settled: back to 15 s from the next tick on.
  host.changing = false;
  advance(4s);
  EXPECT_EQ(host.reloads, 3);
  EXPECT_EQ(poll->pending(), 15s);
}

TEST_F(ListPollTest, HidingStopsShowingReloadsAtOnce) {
  poll->start();
  poll->setVisible(false);
  EXPECT_FALSE(poll->pending());
  advance(60s);
  EXPECT_EQ(host.reloads, 0);
  poll->setVisible(false);  // no change, nothing
  poll->setVisible(true);
  test::drainLoop();
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.follows, 1);
  EXPECT_EQ(poll->pending(), 15s);
  advance(15s);
  EXPECT_EQ(host.reloads, 2);
}

TEST_F(ListPollTest, CoveredPageReschedulesWithoutReloading) {
  host.top = false;
  poll->start();
  advance(15s);
  advance(15s);
  EXPECT_EQ(host.reloads, 0);
  EXPECT_EQ(poll->pending(), 15s);
  host.top = true;
  advance(15s);
  EXPECT_EQ(host.reloads, 1);
}

TEST_F(ListPollTest, OneTimerAtMostThroughAnOverlappingShow) {
  host.hold.emplace();
  poll->start();
  advance(15s);  // the tick's reload hangs
  EXPECT_EQ(host.reloads, 1);
  EXPECT_FALSE(poll->pending());
  poll->setVisible(false);
  poll->setVisible(true);  // reloads and sets a timer
  EXPECT_EQ(poll->pending(), 15s);
  host.hold->complete();
  test::drainLoop();
  // The hung tick ends and schedules again, replacing the timer set meanwhile: still one.
  EXPECT_EQ(time.clock.pendingTimers(), 1u);
  EXPECT_EQ(poll->pending(), 15s);
}

TEST_F(ListPollTest, AHiddenTickEndsTheRhythmAndAGonePollLeavesNothing) {
  host.hold.emplace();
  poll->start();
  advance(15s);
  poll->setVisible(false);
  host.hold->complete();
  test::drainLoop();
  EXPECT_FALSE(poll->pending());

  host.hold.emplace();
  const int followsBefore = host.follows;
  poll->setVisible(true);
  poll.reset();  // the screen went while its reload ran
  host.hold->complete();
  test::drainLoop();
  EXPECT_EQ(host.follows, followsBefore);
}

class ListChoicesTest : public ::testing::Test {
 protected:
  ~ListChoicesTest() override { test::drainLoop(); }
  std::shared_ptr<test::MemoryStoreState> store = std::make_shared<test::MemoryStoreState>();
  api::LocalStore local = test::memoryLocalStore(store);
  ListChoices choices;
};

TEST_F(ListChoicesTest, StoredTextsAreReadOnce) {
  struct Case {
    std::optional<std::string> sort;
    std::optional<std::string> layout;
    std::optional<DeviceSort> sortRead;
    bool list;
  };
  const Case cases[] = {
      {"expiring", "list", DeviceSort::expiring, true},
      {"Expiring", "grid", std::nullopt, false},
      {"size", "List", std::nullopt, false},
      {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort.value_or("none"));
    store->values.clear();
    if (c.sort) store->values[ListChoices::kSortKey] = *c.sort;
    if (c.layout) store->values[ListChoices::kLayoutKey] = *c.layout;
    ListChoices fresh;
    test::runTask(fresh.readOnce(local));
    EXPECT_EQ(fresh.sort(), c.sortRead);
    EXPECT_EQ(fresh.listLayout(), c.list);
  }
  // Known values are not read again.
  store->values[ListChoices::kSortKey] = "expiring";
  EXPECT_TRUE(test::runTask(choices.readOnce(local)));
  store->values[ListChoices::kSortKey] = "name";
  EXPECT_FALSE(test::runTask(choices.readOnce(local)));
  EXPECT_EQ(choices.sort(), DeviceSort::expiring);
}

TEST_F(ListChoicesTest, AnUnchangedChoiceWritesNothing) {
  test::runTask(choices.readOnce(local));  // names the store choices are kept in
  EXPECT_FALSE(choices.chooseSort(DeviceSort::recent, DeviceSort::recent));
  EXPECT_FALSE(choices.chooseLayout(false));
  test::drainLoop();
  EXPECT_TRUE(store->writes.empty());

  EXPECT_TRUE(choices.chooseSort(DeviceSort::recent, DeviceSort::name));
  EXPECT_TRUE(choices.chooseLayout(true));
  test::runLoopUntil([&] { return store->values.size() == 2; });
  EXPECT_EQ(store->values[ListChoices::kSortKey], "name");
  EXPECT_EQ(store->values[ListChoices::kLayoutKey], "list");

  // A layout chosen before the stored one is read stays.
  ListChoices fresh;
  store->values[ListChoices::kLayoutKey] = "grid";
  EXPECT_TRUE(fresh.chooseLayout(true));
  test::runTask(fresh.readOnce(local));
  EXPECT_TRUE(fresh.listLayout());
}

}  // namespace
}  // namespace zelvo::devices
