/*
 * Checks how put-off renewal reminders are keyed, written, read back and dropped. A map goes from
 * row key to the instant the snooze ends; it is encoded as JSON text for the local store and
 * decoded against the clock, which supplies both the local offset and the time that decides what
 * has passed. Keys hold UTC instants, while the ends are local times without a zone, so writing
 * and reading have to use the same offset.
 */
#include "core/store/renewal_snooze.h"

#include <gtest/gtest.h>

#include "core/models/cloud_phone.h"
#include "core/util/virtual_clock.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo::store {
namespace {

using namespace std::chrono_literals;

// 2026-12-14T09:00:00Z, an hour east of UTC.
Instant snoozeNow() { return Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14)) + 9h; }

TEST(RenewalSnooze, RowKeysCarryTheRenewalInstantInUtcWithMillisecondsOrMicroseconds) {
  models::CloudPhone phone;
  phone.id = "p_123";
  phone.renews = Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 20)) + 10h;
  // The renewal instant is part of the key, so a phone that gets a new renewal date no longer
  // matches its old snooze. Three decimals are written when the microseconds divide evenly, six
  // otherwise.
  EXPECT_EQ(renewalRowKey(phone), "p_123@2026-12-20T10:00:00.000Z");
  phone.renews += 318042us;
  EXPECT_EQ(renewalRowKey(phone), "p_123@2026-12-20T10:00:00.318042Z");
}

TEST(RenewalSnooze, EndsAreWrittenAsLocalDateTimesWithoutAZone) {
  // The offset is in minutes: 09:41:05.318 UTC is written as 10:41:05.318 at 60.
  VirtualClock clock(snoozeNow(), 60);
  const SnoozeMap map{{"p_1@2026-12-20T10:00:00.000Z", snoozeNow() + 41min + 5318ms},
                      {"p_2@2026-12-21T10:00:00.000Z", snoozeNow() + 24h + 7us}};
  EXPECT_EQ(encodeSnooze(map, clock), R"({"rows":{"p_1@2026-12-20T10:00:00.000Z":"2026-12-14T10:41:05.318",)"
                                      R"("p_2@2026-12-21T10:00:00.000Z":"2026-12-15T10:00:00.000007"}})");
  EXPECT_EQ(decodeSnooze(encodeSnooze(map, clock), clock), map);
}

// Text that cannot be read as a whole gives an empty map, and a bad entry is dropped without
// losing its neighbours. At this offset the local time now is 10:00, so 09:59 has passed and 10:01
// is kept.
TEST(RenewalSnooze, ReadingIsQuiet) {
  VirtualClock clock(snoozeNow(), 60);
  const struct {
    const char* what;
    const char* text;
    std::vector<std::string> keys;
  } cases[] = {
      {"not JSON", "{rows", {}},
      {"no rows", R"({"snoozes":{"a":"2026-12-15T10:00:00.000"}})", {}},
      {"rows not an object", R"({"rows":["a"]})", {}},
      {"an end passed, one not a date, one a number",
       R"({"rows":{"gone":"2026-12-14T09:59:00.000",
          "bad":"tomorrow","number":5,"kept":"2026-12-14T10:01:00.000"}})",
       {"kept"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> keys;
    for (const auto& [key, end] : decodeSnooze(c.text, clock)) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
  }
  // The local 10:01 is 09:01 UTC.
  EXPECT_EQ(decodeSnooze(R"({"rows":{"k":"2026-12-14T10:01:00.000"}})", clock).at("k"), snoozeNow() + 1min);
}

TEST(RenewalSnooze, APassedEndIsPrunedAndGoneAfterTheNextWrite) {
  VirtualClock clock(snoozeNow(), 0);
  // The state is held apart from the store built on it, so the test can look at the stored text
  // directly.
  auto state = std::make_shared<test::MemoryStoreState>();
  auto backing = std::make_shared<test::MemoryStore>(state);
  const RenewalSnooze snooze(api::LocalStore(backing), clock);
  test::runTask(snooze.write({{"soon", snoozeNow() + 1h}, {"later", snoozeNow() + 24h}}));
  // It is now 11:00, an hour past the end of "soon", so reading leaves that entry out.
  clock.advance(2h);
  SnoozeMap read = test::runTask(snooze.read());
  EXPECT_EQ(read.size(), 1u);
  EXPECT_TRUE(read.contains("later"));
  // A map held since before the end passed loses it when it is pruned for writing.
  test::runTask(snooze.write(pruneSnooze({{"soon", snoozeNow() + 1h}, {"later", snoozeNow() + 24h}}, clock.now())));
  EXPECT_EQ(state->values.at(kRenewalSnoozeKey), R"({"rows":{"later":"2026-12-15T09:00:00.000"}})");
  // A store that holds nothing yet reads as an empty map and not as a failure.
  EXPECT_TRUE(test::runTask(RenewalSnooze(api::LocalStore(std::make_shared<test::MemoryStore>(
                                              std::make_shared<test::MemoryStoreState>())),
                                          clock)
                                .read())
                  .empty());
}

}  // namespace
}  // namespace zelvo::store
