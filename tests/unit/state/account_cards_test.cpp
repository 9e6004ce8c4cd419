/*
 * Checks how account cards are kept as one JSON record in the local store, with a current account
 * and a map of cards. Tests write through AccountCards and inspect the raw text, or plant raw text
 * and read it back. The in-memory store also counts writes, which shows when an unchanged record
 * is left alone.
 */
#include "core/state/account_cards.h"

#include <gtest/gtest.h>

#include "core/api/local_store.h"
#include "support/memory_store.h"
#include "support/run_task.h"

namespace zelvo {
namespace {

using nlohmann::json;
using test::runTask;

class AccountCardsTest : public ::testing::Test {
 protected:
  // Throws if nothing has been stored under the key yet, so call it after a write.
  json record() const { return json::parse(store->values.at(AccountCards::kKey)); }
  int writes() const {
    auto it = store->writes.find(AccountCards::kKey);
    return it == store->writes.end() ? 0 : it->second;
  }

  // Must stay above local, which is built from it; members are initialised in declaration order.
  std::shared_ptr<test::MemoryStoreState> store = std::make_shared<test::MemoryStoreState>();
  api::LocalStore local = test::memoryLocalStore(store);
};

TEST_F(AccountCardsTest, AvatarIsKeptUpToTheLimitOnly) {
  struct Case {
    std::size_t size;
    bool kept;
  };
  // The limit is inclusive. One byte more drops the picture and its etag together, while name and
  // email are still written.
  for (const Case& c : {Case{AccountCards::kAvatarLimit, true}, Case{AccountCards::kAvatarLimit + 1, false}}) {
    SCOPED_TRACE(c.size);
    AccountCards cards{local};
    AccountCard card{"Ada", "ada@x.test", "e1", api::Bytes(c.size, 0xAB)};
    runTask(cards.write("u1", card, {}));
    const json written = record()["cards"]["u1"];
    EXPECT_EQ(written["name"], "Ada");
    EXPECT_EQ(written["email"], "ada@x.test");
    EXPECT_EQ(written.contains("avatar"), c.kept);
    EXPECT_EQ(written.contains("etag"), c.kept);

    AccountCards again{local};  // a new owner reads the record afresh
    runTask(again.read());
    std::optional<AccountCard> read = again.card("u1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->avatar.has_value(), c.kept);
    if (c.kept) {
      EXPECT_EQ(*read, card);
    }
  }
}

TEST_F(AccountCardsTest, EntriesThatAreNotObjectsAreSkippedAndTheOthersKept) {
  // Planted as raw text because a card written through write() is always an object.
  store->values[AccountCards::kKey] =
      R"({"current":"u2","cards":{"u1":"not a card","u2":{"name":"Bo","email":"bo@x.test"},"u3":[1]}})";
  AccountCards cards{local};
  runTask(cards.read());
  EXPECT_FALSE(cards.card("u1"));
  EXPECT_FALSE(cards.card("u3"));
  ASSERT_TRUE(cards.card("u2"));
  EXPECT_EQ(cards.card("u2")->name, "Bo");
  EXPECT_EQ(cards.current(), "u2");
}

TEST_F(AccountCardsTest, MalformedAvatarDropsPictureAndEtag) {
  store->values[AccountCards::kKey] =
      R"({"current":null,"cards":{"u1":{"name":"A","email":"a@x.test","etag":"e","avatar":"@@not base64"}}})";
  AccountCards cards{local};
  runTask(cards.read());
  std::optional<AccountCard> card = cards.card("u1");
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->avatar);
  EXPECT_FALSE(card->etag);
  EXPECT_FALSE(cards.current());
}

TEST_F(AccountCardsTest, WriteKeepsOnlyTheNamedAccountsAndSkipsAnUnchangedText) {
  AccountCards cards{local};
  runTask(cards.write("u1", {"A", "a@x.test", {}, {}}, {}));
  // The last argument names the other accounts to keep; the one being written stays regardless and
  // becomes current. Here u1 survives this write but is gone after the next, which names just u2.
  runTask(cards.write("u2", {"B", "b@x.test", {}, {}}, {"u1"}));
  runTask(cards.write("u3", {"C", "c@x.test", {}, {}}, {"u2"}));
  EXPECT_EQ(record(), json::parse(R"({"current":"u3","cards":{"u2":{"name":"B","email":"b@x.test"},)"
                                  R"("u3":{"name":"C","email":"c@x.test"}}})"));
  EXPECT_EQ(writes(), 3);
  runTask(cards.write("u3", {"C", "c@x.test", {}, {}}, {"u2"}));
  EXPECT_EQ(writes(), 3);

  // Dropping the current account also clears current, which is the fourth write. Dropping an
  // unknown one changes nothing and writes nothing.
  runTask(cards.drop("u3"));
  EXPECT_EQ(record(), json::parse(R"({"current":null,"cards":{"u2":{"name":"B","email":"b@x.test"}}})"));
  runTask(cards.drop("nobody"));
  EXPECT_EQ(writes(), 4);
}

TEST(AccountCardsBase64, OnlyStrictPaddedTextDecodes) {
  EXPECT_EQ(AccountCards::decodeBase64("QUJD"), (api::Bytes{'A', 'B', 'C'}));
  EXPECT_EQ(AccountCards::decodeBase64("QUI="), (api::Bytes{'A', 'B'}));
  EXPECT_EQ(AccountCards::decodeBase64(""), api::Bytes{});
  // In turn: length not a multiple of four, padding in the middle, too much padding, a blank, and
  // a character of the URL-safe alphabet. Empty text above is valid and gives empty bytes, not a
  // failure.
  for (const char* bad : {"QUJ", "QU=I", "Q===", "QU J", "QUI-"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(AccountCards::decodeBase64(bad));
  }
}

}  // namespace
}  // namespace zelvo
