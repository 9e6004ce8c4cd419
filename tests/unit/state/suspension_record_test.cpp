/*
 * Checks that a suspension is remembered per account, with all accounts sharing one stored key.
 * Writes are queued with remember and read with recall, over a memory store whose values and write
 * counts the tests inspect directly. Remembering an empty suspension removes that account's entry.
 */
#include "core/state/suspension_record.h"

#include <gtest/gtest.h>

#include "core/api/local_store.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;
using test::runTask;

api::ApiSuspension suspended(const std::string& message) {
  return api::ApiSuspension{message, "help@x.test", "account_suspended", std::nullopt};
}

class SuspensionRecordTest : public ::testing::Test {
 protected:
  int writes() const {
    // A key that was never written has no counter, which reads as zero.
    auto it = store->writes.find(SuspensionRecord::kKey);
    return it == store->writes.end() ? 0 : it->second;
  }

  std::shared_ptr<test::MemoryStoreState> store = std::make_shared<test::MemoryStoreState>();
  SuspensionRecord record{test::memoryLocalStore(store)};
};

TEST_F(SuspensionRecordTest, KeptPerAccountInOrderAndReleased) {
  // Asked without waiting: each write runs after the one before, and a read waits for them.
  (void)record.remember("u1", suspended("first"));
  (void)record.remember("u2", suspended("other"));
  (void)record.remember("u1", suspended("second"));
  EXPECT_EQ(runTask(record.recall("u1")), suspended("second"));
  EXPECT_EQ(runTask(record.recall("u2")), suspended("other"));
  EXPECT_FALSE(runTask(record.recall(std::nullopt)));
  // Three writes but two accounts: the second write for u1 replaced its first.
  EXPECT_EQ(json::parse(store->values.at("support_only")).size(), 2u);

  (void)record.remember("u1", std::nullopt);
  EXPECT_FALSE(runTask(record.recall("u1")));
  EXPECT_EQ(runTask(record.recall("u2")), suspended("other"));

  const int before = writes();
  (void)record.remember("nobody", std::nullopt);  // no entry: nothing rewritten
  // This read waits for the queued write, so the count below is taken after it has run.
  runTask(record.recall("u2"));
  EXPECT_EQ(writes(), before);

  (void)record.remember("u2", std::nullopt);  // the last entry takes the key with it
  EXPECT_FALSE(runTask(record.recall("u2")));
  EXPECT_FALSE(store->values.count("support_only"));
}

TEST_F(SuspensionRecordTest, ARecordThatIsNotAnObjectReadsAsNothingAndIsReplaced) {
  // An array, a bare string and text that does not parse: all three must read as no record,
  // without throwing.
  for (const char* kept : {"[1,2]", "\"text\"", "{broken"}) {
    SCOPED_TRACE(kept);
    store->values["support_only"] = kept;
    EXPECT_FALSE(runTask(record.recall("u1")));
  }
  (void)record.remember("u1", suspended("now"));
  // The broken text from the loop's last round was still stored, and the write replaced it.
  EXPECT_EQ(runTask(record.recall("u1")), suspended("now"));
}

}  // namespace
}  // namespace zelvo
