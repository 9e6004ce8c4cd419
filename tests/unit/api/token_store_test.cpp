/*
 * Checks the token record and the stores that keep it: its JSON form, reading and writing through
 * a file store, a method channel and plain memory, and the guard that runs an action under a lock.
 * The file tests look at the same folder through a second key-value store, so they see the raw
 * text and not only what SecureTokenStore makes of it. Locking is observed from a child process,
 * which tries the lock file and answers busy or free.
 */
#include "core/api/token_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/dto/json_view.h"
#include "core/util/method_channel.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "unit/api/store_peer_process.h"

namespace zelvo::api {
namespace {

using nlohmann::json;
using test::runTask;

TEST(AuthTokens, JsonFormKeepsItsKeyOrderAndLeavesOutAMissingAccount) {
  EXPECT_EQ((AuthTokens{"a", "r", "acc"}).toJson().dump(),
            R"({"access_token":"a","refresh_token":"r","account_id":"acc"})");
  EXPECT_EQ((AuthTokens{"a", "", std::nullopt}).toJson().dump(), R"({"access_token":"a","refresh_token":""})");
}

TEST(AuthTokens, ReadingNeedsBothTokensAsTexts) {
  EXPECT_EQ(AuthTokens::fromJson(json{{"access_token", "a"}, {"refresh_token", "r"}, {"account_id", nullptr}}),
            (AuthTokens{"a", "r", std::nullopt}));
  EXPECT_EQ(AuthTokens::fromJson(json{{"access_token", "a"}, {"refresh_token", "r"}, {"account_id", "x"}}),
            (AuthTokens{"a", "r", "x"}));
  // A null account_id reads as no account, but a number there is an error, just like a missing or
  // non-text token. SecureTokenStore::read is more lenient with the account, as a later test
  // shows.
  const json broken[] = {
      json{{"access_token", "a"}},
      json{{"access_token", 1}, {"refresh_token", "r"}},
      json{{"access_token", "a"}, {"refresh_token", "r"}, {"account_id", 5}},
      json::array(),
  };
  for (const auto& value : broken) {
    SCOPED_TRACE(value.dump());
    EXPECT_THROW(AuthTokens::fromJson(value), JsonTypeError);
  }
  EXPECT_EQ((AuthTokens{"a", "r", std::nullopt}).withAccount("id"), (AuthTokens{"a", "r", "id"}));
}

// Both stores work on one folder: store is the one under test, files bypasses it to plant or
// inspect text. temp has to be declared first because both are built from its path.
class SecureTokens : public ::testing::Test {
 protected:
  std::optional<std::string> raw() { return runTask(files.read("auth_tokens")); }

  test::VirtualTime time;
  test::TempFolder temp;
  FileKeyValueStore files{temp.path()};
  SecureTokenStore store{std::make_unique<FileKeyValueStore>(temp.path()), time.clock};
};

TEST_F(SecureTokens, WritesReadsAndClearsTheTokenRecord) {
  runTask(store.write({"a", "r", std::nullopt}));
  EXPECT_EQ(raw(), R"({"access_token":"a","refresh_token":"r"})");
  EXPECT_EQ(runTask(store.read()), (AuthTokens{"a", "r", std::nullopt}));
  runTask(store.write({"a2", "r2", "acc"}));
  EXPECT_EQ(runTask(store.read()), (AuthTokens{"a2", "r2", "acc"}));
  runTask(store.write({"\xFF", "r", std::nullopt}));  // not UTF-8: dropped, never a failure
  // The rejected write must leave the earlier record whole instead of emptying or half replacing
  // it.
  EXPECT_EQ(runTask(store.read()), (AuthTokens{"a2", "r2", "acc"}));
  runTask(store.clear());
  EXPECT_EQ(runTask(store.read()), std::nullopt);
  // Clearing removes the file itself; an empty record left behind would fail here.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "auth_tokens.json"));
}

// Damaged text and missing or wrong tokens give no session rather than an exception. An account_id
// of 42 costs only the account: the two tokens are still usable and are returned.
TEST_F(SecureTokens, AnythingButATokenObjectReadsAsNoSession) {
  const std::pair<const char*, std::optional<AuthTokens>> cases[] = {
      {"not json", std::nullopt},
      {"[]", std::nullopt},
      {R"({"access_token":"a"})", std::nullopt},
      {R"({"access_token":"a","refresh_token":7})", std::nullopt},
      {R"({"access_token":"a","refresh_token":"r","account_id":42})", AuthTokens{"a", "r", std::nullopt}},
      {R"({"access_token":"a","refresh_token":"r"})", AuthTokens{"a", "r", std::nullopt}},
  };
  for (const auto& [text, tokens] : cases) {
    SCOPED_TRACE(text);
    runTask(files.write("auth_tokens", text));
    EXPECT_EQ(runTask(store.read()), tokens);
    EXPECT_EQ(raw(), text) << "reading must not repair or remove";
  }
}

// Runs the peer to its end inside the guarded action, so its answer describes the lock while the
// guard holds it. The path is taken by value and lives in the coroutine frame.
Task<std::string> peerDuring(std::string lockFile) { co_return test::StorePeer::answer({"try", lockFile}); }

Task<void> failing() {
  throw std::runtime_error("refresh failed");
  // Never reached, but it makes this function a coroutine. Without it the exception would leave
  // the call itself instead of coming out of the awaited task.
  co_return;
}

// The lock has to be released on both ways out, so the peer is asked again after a normal result
// and after a throw.
TEST_F(SecureTokens, GuardHoldsTheTokenLockBesideTheFileAndPassesResultsAndFailures) {
  const std::string lockFile = (temp.path() / "auth_tokens.lock").string();
  EXPECT_EQ(runTask(store.guard([&] { return peerDuring(lockFile); })), "busy");
  EXPECT_EQ(test::StorePeer::answer({"try", lockFile}), "free");
  EXPECT_THROW(runTask(store.guard([] { return failing(); })), std::runtime_error);
  EXPECT_EQ(test::StorePeer::answer({"try", lockFile}), "free");
}

TEST(ChannelTokens, GuardRunsTheActionDirectlyAndTheRecordGoesOverTheChannel) {
  MethodChannels channels;
  std::map<std::string, std::string> kept;
  auto writing = channels.serveSync("cloudphone/secure_store", "write", [&](const json& arguments) -> json {
    kept[arguments["key"]] = arguments["value"];
    return nullptr;
  });
  // A key that was never written is answered with JSON null, not with an error.
  auto reading = channels.serveSync("cloudphone/secure_store", "read", [&](const json& arguments) -> json {
    auto found = kept.find(arguments["key"]);
    return found == kept.end() ? json(nullptr) : json(found->second);
  });
  // Used only for the lock path offered to the peer. The store has no folder of its own, so the
  // guard takes no file lock and the peer finds the path free even during the action.
  test::TempFolder temp;
  SystemClock clock;
  SecureTokenStore store(std::make_unique<ChannelKeyValueStore>(channels), clock);
  runTask(store.write({"a", "r", "acc"}));
  EXPECT_EQ(kept["auth_tokens"], R"({"access_token":"a","refresh_token":"r","account_id":"acc"})");
  EXPECT_EQ(runTask(store.read()), (AuthTokens{"a", "r", "acc"}));
  EXPECT_EQ(runTask(store.guard([&] { return peerDuring((temp.path() / "auth_tokens.lock").string()); })), "free");
}

TEST(InMemoryTokens, HoldsWhatWasWrittenUntilCleared) {
  InMemoryTokenStore store;
  EXPECT_EQ(runTask(store.read()), std::nullopt);
  runTask(store.write({"a", "r", "acc"}));
  EXPECT_EQ(runTask(store.read()), (AuthTokens{"a", "r", "acc"}));
  runTask(store.clear());
  EXPECT_EQ(runTask(store.read()), std::nullopt);
  // The guard here too hands the action's exception on to the caller.
  EXPECT_THROW(runTask(store.guard([] { return failing(); })), std::runtime_error);
}

}  // namespace
}  // namespace zelvo::api
