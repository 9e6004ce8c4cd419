/*
 * Checks the stored list of parked accounts, from the JSON of a single entry to the vault's
 * operations on the whole list. The vault and a second key-value store work on the same temporary
 * folder, so a test can read what the vault wrote or put damaged text in its way. Operations are
 * tasks, and each is run to its end before the next starts. One last test uses a vault built
 * without a store.
 */
#include "core/api/account_vault.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

using nlohmann::json;
using test::runTask;

ParkedAccount account(std::string id, std::string email, std::string name = "") {
  // The id is copied because later fields still need it; moving it into the first field would
  // leave the tokens with an unspecified id. The tokens carry the entry's own id, as reading an
  // entry enforces, so whole entries can be compared.
  return {id, std::move(email), std::move(name), AuthTokens{"access-" + id, "refresh-" + id, id}, std::nullopt};
}

std::vector<std::string> idsOf(const std::vector<ParkedAccount>& accounts) {
  std::vector<std::string> ids;
  for (const auto& entry : accounts) ids.push_back(entry.id);
  return ids;
}

class Vault : public ::testing::Test {
 protected:
  // Reads around the vault, which shows whether an operation changed the stored text and not just
  // the list it returns.
  std::optional<std::string> raw() { return runTask(files.read("parked_accounts")); }
  void putRaw(const std::string& text) { runTask(files.write("parked_accounts", text)); }

  test::VirtualTime time;
  // Must stay above the two stores: members are built in the order they are declared, and both
  // stores take this folder's path. The clock above it is likewise needed by the vault.
  test::TempFolder temp;
  FileKeyValueStore files{temp.path()};
  AccountVault vault{std::make_unique<FileKeyValueStore>(temp.path()), time.clock};
};

TEST(ParkedAccountJson, WritesKeysInOrderWithTheTimeInUtc) {
  ParkedAccount entry = account("u1", "a@x.test", "Ann");
  // The exact text fixes the key order, which a plain nlohmann::json would sort by name, putting
  // email before id. A missing refresh time leaves its key out altogether.
  EXPECT_EQ(entry.toJson().dump(),
            R"({"id":"u1","email":"a@x.test","name":"Ann","tokens":{"access_token":"access-u1",)"
            R"("refresh_token":"refresh-u1","account_id":"u1"}})");
  entry.refreshedAt = parseInstant("2026-03-01T10:00:00.250Z");
  EXPECT_EQ(entry.toJson()["refreshed_at"], "2026-03-01T10:00:00.250Z");
  EXPECT_EQ(ParkedAccount::fromJson(json::parse(entry.toJson().dump())), entry);
}

// Damage in an optional field costs only that field: the name 7 becomes empty and "yesterday"
// becomes no time. A missing or mistyped id, email or token refuses the entry. The id stored with
// the tokens gives way to the entry's own, so "other" becomes "u1".
TEST(ParkedAccountJson, ReadsOnlyWellShapedEntriesAndTagsTokensWithTheEntryId) {
  auto read = ParkedAccount::fromJson(json::parse(
      R"({"id":"u1","email":"a@x.test","name":7,"tokens":{"access_token":"a","refresh_token":"r","account_id":"other"},
          "refreshed_at":"yesterday"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->tokens, (AuthTokens{"a", "r", "u1"}));
  EXPECT_EQ(read->name, "");
  EXPECT_EQ(read->refreshedAt, std::nullopt);
  const char* invalid[] = {
      R"({"email":"a@x.test","tokens":{"access_token":"a","refresh_token":"r"}})",
      R"({"id":"u1","email":null,"tokens":{"access_token":"a","refresh_token":"r"}})",
      R"({"id":"u1","email":"a@x.test","tokens":"a"})",
      R"({"id":"u1","email":"a@x.test","tokens":{"access_token":1,"refresh_token":"r"}})",
      R"("u1")",
  };
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParkedAccount::fromJson(json::parse(text)), std::nullopt);
  }
}

TEST(ParkedAccountJson, LabelIsTheTrimmedNameElseTheEmail) {
  EXPECT_EQ(account("u", "a@x.test", "  Ann  ").label(), "Ann");
  EXPECT_EQ(account("u", "a@x.test", "   ").label(), "a@x.test");
}

// After two calls the list is u2, u1. Parking u1 again removes its old entry and puts the new one
// in front, which gives u1, u2 with the new email.
TEST_F(Vault, ParkingPutsTheAccountFirstWithoutDuplicates) {
  runTask(vault.park(account("u1", "one@x.test")));
  runTask(vault.park(account("u2", "two@x.test")));
  runTask(vault.park(account("u1", "new@x.test")));
  auto accounts = runTask(vault.list());
  EXPECT_EQ(idsOf(accounts), (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(accounts[0].email, "new@x.test");
}

TEST_F(Vault, TakingRemovesTheEntryAndTheLastTakeRemovesTheFile) {
  runTask(vault.park(account("u1", "one@x.test")));
  runTask(vault.park(account("u2", "two@x.test")));
  const auto before = raw();
  EXPECT_EQ(runTask(vault.take("nobody")), std::nullopt);
  // The stored text is compared, not just the list, so a take that finds nothing must leave it as
  // it was.
  EXPECT_EQ(raw(), before) << "taking an unknown id changed the list";

  EXPECT_EQ(runTask(vault.take("u2")), account("u2", "two@x.test"));
  EXPECT_EQ(idsOf(runTask(vault.list())), std::vector<std::string>{"u1"});
  EXPECT_TRUE(runTask(vault.take("u1")));
  // An empty list is stored as no file at all, and the list call below must read that as empty.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "parked_accounts.json"));
  EXPECT_TRUE(runTask(vault.list()).empty());
}

TEST_F(Vault, UpdateRenewsTokensInPlaceAndStampsTheTime) {
  runTask(vault.park(account("u1", "one@x.test", "One")));
  runTask(vault.park(account("u2", "two@x.test", "Two")));
  // A nullopt email keeps the stored one, while a given name replaces the old. The new tokens come
  // without an account id and receive the entry's. Unlike park, update leaves the entry in its
  // place, so u1 stays second.
  runTask(vault.update("u1", AuthTokens{"new-a", "new-r", std::nullopt}, std::nullopt, "Uno"));
  auto accounts = runTask(vault.list());
  // Asserted because the lines below index into the list and would read past its end if an entry
  // were missing.
  ASSERT_EQ(idsOf(accounts), (std::vector<std::string>{"u2", "u1"}));
  EXPECT_EQ(accounts[1].tokens, (AuthTokens{"new-a", "new-r", "u1"}));
  EXPECT_EQ(accounts[1].email, "one@x.test");
  EXPECT_EQ(accounts[1].name, "Uno");
  EXPECT_EQ(accounts[1].refreshedAt, time.clock.now());
  EXPECT_EQ(accounts[0], account("u2", "two@x.test", "Two"));

  const auto before = raw();
  runTask(vault.update("nobody", AuthTokens{"x", "y", std::nullopt}));
  EXPECT_EQ(raw(), before);
}

TEST_F(Vault, AnUnreadableListIsEmptyAndBadEntriesAreDroppedAtTheNextSave) {
  // Text that is no JSON, JSON that is no list, and an empty list give the same result. The vault
  // must look at the store on each call, since the text changes behind its back.
  for (const char* text : {"not json", R"({"id":"u1"})", "[]"}) {
    SCOPED_TRACE(text);
    putRaw(text);
    EXPECT_TRUE(runTask(vault.list()).empty());
  }
  putRaw(R"([{"id":"bad"},{"id":"u1","email":"one@x.test","tokens":{"access_token":"a","refresh_token":"r"}}])");
  EXPECT_EQ(idsOf(runTask(vault.list())), std::vector<std::string>{"u1"});
  runTask(vault.park(account("u2", "two@x.test")));
  // The new entry plus the one good old entry make 2; a size of 3 would mean that the bad entry
  // had been written back.
  EXPECT_EQ(json::parse(*raw()).size(), 2u);
}

TEST(VaultInMemory, ListsExactlyWhatWasSavedLast) {
  AccountVault vault;
  runTask(vault.park(account("u1", "one@x.test")));
  runTask(vault.park(account("u2", "two@x.test")));
  EXPECT_EQ(idsOf(runTask(vault.list())), (std::vector<std::string>{"u2", "u1"}));
  EXPECT_TRUE(runTask(vault.take("u2")));
  EXPECT_EQ(idsOf(runTask(vault.list())), std::vector<std::string>{"u1"});
}

}  // namespace
}  // namespace zelvo::api
