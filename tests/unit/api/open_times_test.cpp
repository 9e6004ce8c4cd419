// Remembered open times per region and the estimate of the next open.

#include <gtest/gtest.h>

#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "core/api/webrtc/open_times.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

// Gives each test a history in its own folder; all estimates asked through it are for the region
// "eu".
class OpenTimesTest : public ::testing::Test {
 protected:
  // Recording starts writes that finish on the loop. This body runs before the members are
  // destroyed, so those writes end while the store and its folder still exist.
  ~OpenTimesTest() override { test::drainLoop(); }

  // Turns the duration into a plain number so that it compares directly with the expected column.
  std::optional<long long> estimate(OpenTimes& times, std::optional<int> rtt, bool again = false) {
    auto ms = times.estimate("eu", rtt, again);
    return ms ? std::optional<long long>(ms->count()) : std::nullopt;
  }

  test::TempFolder temp;
  LocalStore local{std::make_shared<FileKeyValueStore>(temp.path())};
};

TEST_F(OpenTimesTest, EstimatesFromTheMedianOrElseFromTheRoundTrip) {
  struct Case {
    std::vector<int> first;
    std::vector<int> again;
    std::optional<int> rtt;
    bool reopen;
    std::optional<long long> expected;
  };
  // Three durations give the middle one, 1200; two give their mean, so 1000 and 2001 make 1500.5,
  // rounded to 1501. A reopen without history of its own takes 70 percent of the first-open
  // median: 3000 gives 2100, while 1000 would give 700 and is raised to the floor of 1000. Without
  // any durations the round trip decides, between 1000 and 6000, and a round trip of 0 counts as
  // unknown.
  const Case cases[] = {
      {{800, 3000, 1200}, {}, std::nullopt, false, 1200},
      {{1000, 2001}, {}, std::nullopt, false, 1501},
      {{}, {}, 40, false, 1000},
      {{}, {}, 100, false, 1300},
      {{}, {}, 700, false, 6000},
      {{}, {}, std::nullopt, false, std::nullopt},
      {{}, {}, 0, false, std::nullopt},
      {{3000}, {}, std::nullopt, true, 2100},
      {{1000}, {}, std::nullopt, true, 1000},
      {{3000}, {1500, 1700}, std::nullopt, true, 1600},
      {{200}, {}, std::nullopt, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first) + " " + testing::PrintToString(c.again));
    // Lets the writes of the case before finish first; a late one would bring the removed history
    // back.
    test::drainLoop();
    test::runTask(local.remove("open_times"));
    OpenTimes times{local};
    test::runTask(awaitFuture(times.load()));
    for (int ms : c.first) times.record("eu", std::chrono::milliseconds(ms), false);
    for (int ms : c.again) times.record("eu", std::chrono::milliseconds(ms), true);
    EXPECT_EQ(estimate(times, c.rtt, c.reopen), c.expected);
  }
  OpenTimes pinged{local};
  // The noted 100 ms gives 1300, where the 700 passed in would have given 6000.
  pinged.notePing("eu", 100);
  EXPECT_EQ(estimate(pinged, 700), 1300) << "the region's own last round trip comes first";
}

TEST_F(OpenTimesTest, KeepsTheLastFiveAndOnlyPlausibleDurations) {
  OpenTimes times{local};
  // Zero and 20.5 seconds are both refused, so the list is still empty afterwards.
  times.record("eu", 0ms, false);
  times.record("eu", 20500ms, false);
  EXPECT_TRUE(times.times("eu", false).empty());
  times.record("eu", 20s, false);
  for (int ms : {1100, 1200, 1300, 1400, 1500}) times.record("eu", std::chrono::milliseconds(ms), false);
  // Six durations were offered since then, and the newest five remain, oldest first.
  EXPECT_EQ(times.times("eu", false), (std::vector<int>{1100, 1200, 1300, 1400, 1500}));
}

TEST_F(OpenTimesTest, TheStoredHistorySkipsWrongEntriesAndKeepsWhatWasRecordedMeanwhile) {
  // Entries are judged one by one: the negative number, the text and the fraction 900.5 are
  // dropped while their neighbours stay. A region or a group of the wrong type is skipped without
  // spoiling the rest.
  test::runTask(local.write("open_times",
                            R"({"first": {"eu": [1500, -3, "x", 2000], "us": 7, "ap": [900.5, 1800]}, "again": []})"));
  OpenTimes times{local};
  // Recorded before loading, so the load must merge: the stored 1800 goes in front of the newer
  // 2500.
  times.record("ap", 2500ms, false);
  test::runTask(awaitFuture(times.load()));
  EXPECT_EQ(times.times("eu", false), (std::vector<int>{1500, 2000}));
  EXPECT_EQ(times.times("ap", false), (std::vector<int>{1800, 2500}));
  EXPECT_TRUE(times.times("us", false).empty());
  // The next object reads from disk, so the pending write has to be finished first.
  test::drainLoop();

  OpenTimes again{local};
  test::runTask(awaitFuture(again.load()));
  // Loading a second time must not add the stored durations again.
  test::runTask(awaitFuture(again.load()));
  EXPECT_EQ(again.times("ap", false), (std::vector<int>{1800, 2500})) << "a record writes the whole history";
}

TEST_F(OpenTimesTest, AnUnreadableHistoryReadsAsEmpty) {
  test::runTask(local.write("open_times", "not json"));
  OpenTimes times{local};
  test::runTask(awaitFuture(times.load()));
  EXPECT_TRUE(times.times("eu", false).empty());
}

}  // namespace
}  // namespace zelvo::api
