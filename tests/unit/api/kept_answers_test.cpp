/*
 * Checks how answers of the service are kept, from the header rules up to the copy on disk. The
 * first tests work on single values: what a cache header allows, how long an answer counts as
 * fresh, and which JSON forms read back. The fixture tests then put a real file store in a
 * temporary folder under the cache and compare what memory gives with what the file holds. Writes
 * to disk finish on the event loop, so a test has to run the loop before it looks at the file.
 */
#include "core/api/kept_answers.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"
#include "core/api/key_value_store.h"
#include "core/api/local_store.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace zelvo::api {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using test::runTask;

// The result is dereferenced unchecked, so the text must be a well-formed instant.
Instant at(const char* text) { return *parseInstant(text); }

// Wraps a future in a task, the form in which the tests hand work to runTask.
Task<void> loaded(Future<void> loading) { co_await loading; }

KeptAnswer answer(std::string etag, std::optional<seconds> maxAge = std::nullopt) {
  return {std::move(etag), R"({"a":1})", at("2026-01-01T09:00:00Z"), maxAge};
}

TEST(KeptAnswerRules, MaxAgeOfCacheControl) {
  // A no-cache or no-store beside max-age cancels it, wherever it stands in the list. Zero,
  // negative and non-numeric ages give none, and of two ages the last counts: 10 then 20 gives 20.
  const std::pair<std::optional<std::string>, std::optional<seconds>> cases[] = {
      {std::nullopt, std::nullopt},
      {"max-age=300", seconds(300)},
      {"MAX-AGE=300", seconds(300)},
      {"public, max-age = 300", std::nullopt},  // "max-age =" is not the directive
      {"public,  max-age= 42 ", seconds(42)},
      {"public, max-age=300, no-cache", std::nullopt},
      {"no-store, max-age=300", std::nullopt},
      {"max-age=0", std::nullopt},
      {"max-age=-5", std::nullopt},
      {"max-age=abc", std::nullopt},
      {"max-age=10, max-age=20", seconds(20)},
      {"private", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.value_or("(none)"));
    EXPECT_EQ(KeptAnswers::maxAgeOf(value), expected);
  }
  EXPECT_TRUE(KeptAnswers::noStore(" Private , NO-STORE"));
  // Directives are compared as whole words, so a longer word that begins with no-store does not
  // match.
  EXPECT_FALSE(KeptAnswers::noStore("no-storex"));
  EXPECT_FALSE(KeptAnswers::noStore(std::nullopt));
}

TEST(KeptAnswerRules, FreshOnlyWithinMaxAgeAndNeverBeforeItsTime) {
  KeptAnswer kept = answer("e", seconds(60));
  EXPECT_TRUE(kept.freshAt(kept.at));
  EXPECT_TRUE(kept.freshAt(kept.at + seconds(59)));
  EXPECT_FALSE(kept.freshAt(kept.at + seconds(60)));
  EXPECT_FALSE(kept.freshAt(kept.at - seconds(1)));  // the clock was set back
  // Without a max age an answer is not fresh even at the very instant it was kept.
  EXPECT_FALSE(answer("e").freshAt(kept.at));
}

TEST(KeptAnswerRules, JsonFormAndWhatDoesNotRead) {
  // The dumped text is compared, so the order of the keys is part of the check, and an unset max
  // age must leave its key out instead of writing null.
  EXPECT_EQ(answer("e", seconds(5)).toJson().dump(),
            R"({"etag":"e","body":"{\"a\":1}","at":"2026-01-01T09:00:00.000Z","max_age":5})");
  EXPECT_EQ(answer("e").toJson().dump(), R"({"etag":"e","body":"{\"a\":1}","at":"2026-01-01T09:00:00.000Z"})");
  // A fractional age is cut, not rounded: 7.9 becomes 7 seconds.
  auto read = KeptAnswer::fromJson(json::parse(R"({"etag":"e","body":"b","at":"2026-01-01T09:00:00Z","max_age":7.9})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->maxAge, seconds(7));
  // The first four entries each spoil one field of an otherwise good record: an empty etag, a body
  // that is no text, and a time that is no instant or no text. The last is not an object at all.
  const char* unreadable[] = {
      R"({"etag":"","body":"b","at":"2026-01-01T09:00:00Z"})",
      R"({"etag":"e","body":1,"at":"2026-01-01T09:00:00Z"})",
      R"({"etag":"e","body":"b","at":"yesterday"})",
      R"({"etag":"e","body":"b","at":5})",
      R"(["e"])",
  };
  for (const char* text : unreadable) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(KeptAnswer::fromJson(json::parse(text)));
  }
}

class KeptAnswersStore : public ::testing::Test {
 protected:
  test::TempFolder temp;
  // Declared after the folder because its initializer uses the path; it is also destroyed before
  // the folder.
  LocalStore local{std::make_shared<FileKeyValueStore>(temp.path())};
};

TEST_F(KeptAnswersStore, ForgettingAnAccountLeavesAccountsThatStartWithItsId) {
  KeptAnswers kept{local};
  kept.keep("a1", "/v1/devices", answer("1"));
  kept.keep("a1", "/v1/account/preferences", answer("2"));
  kept.keep("a10", "/v1/devices", answer("3"));
  kept.keep("", "/v1/plans", answer("4"));
  // "a1" is a prefix of "a10", so matching accounts by a bare prefix would wrongly take the third
  // answer too.
  kept.forget("a1");
  EXPECT_FALSE(kept.read("a1", "/v1/devices"));
  EXPECT_FALSE(kept.read("a1", "/v1/account/preferences"));
  EXPECT_EQ(kept.read("a10", "/v1/devices")->etag, "3");
  EXPECT_EQ(kept.read("", "/v1/plans")->etag, "4");
}

TEST_F(KeptAnswersStore, OnlyAnswersOfNoAccountReachTheDiskAndComeBack) {
  {
    KeptAnswers kept{local};
    kept.keep("a1", "/v1/devices", answer("private"));
    kept.keep("", "/v1/plans", answer("p", seconds(300)));
    kept.keep("", "/v1/regions", answer("r"));
    kept.drop("", "/v1/regions");
    // Confirming renews the time and the max age but keeps etag and body: the entry of 09:00 with
    // 300 seconds becomes one of 10:00 with 60.
    kept.confirmed("", "/v1/plans", at("2026-01-01T10:00:00Z"), seconds(60));
    // Waits for the state after the last change. An earlier write could still show 300, so the
    // loop runs until the file says 60.
    ASSERT_TRUE(test::runLoopUntil([&] {
      auto text = runTask(FileKeyValueStore(temp.path()).read(KeptAnswers::kStoreKey));
      return text && json::parse(*text).value("/v1/plans", json::object()).value("max_age", 0) == 60;
    }));
    auto copy = *runTask(FileKeyValueStore(temp.path()).read(KeptAnswers::kStoreKey));
    // Comparing the whole document also proves that the account's answer and the dropped region
    // are absent. Both sides are parsed, so key order does not matter here.
    EXPECT_EQ(json::parse(copy),
              json::parse(R"({"/v1/plans":{"etag":"p","body":"{\"a\":1}","at":"2026-01-01T10:00:00.000Z",)"
                          R"("max_age":60}})"));
  }
  KeptAnswers reread{local};
  EXPECT_FALSE(reread.loaded());
  reread.keep("", "/v1/plans", answer("newer"));  // kept since start-up: wins over the disk copy
  runTask(loaded(reread.loadDisk()));
  EXPECT_TRUE(reread.loaded());
  EXPECT_EQ(reread.read("", "/v1/plans")->etag, "newer");
  EXPECT_FALSE(reread.read("a1", "/v1/devices"));
}

TEST_F(KeptAnswersStore, AnUnreadableCopyStartsEmptyAndLoaded) {
  const char* copies[] = {"", "[1,2]", "{broken",
                          R"({"/v1/plans":{"etag":""},"/v1/regions":{"etag":"r",)"
                          R"("body":"[]","at":"2026-01-01T09:00:00Z"}})"};
  for (const char* text : copies) {
    SCOPED_TRACE(text);
    runTask(FileKeyValueStore(temp.path()).write(KeptAnswers::kStoreKey, text));
    KeptAnswers kept{local};
    runTask(loaded(kept.loadDisk()));
    EXPECT_TRUE(kept.loaded());
    EXPECT_FALSE(kept.read("", "/v1/plans"));
    // Only the last copy contains a good entry, so its size is 1 although the broken entry beside
    // it is skipped; the other three give 0.
    EXPECT_EQ(kept.size(), std::string_view(text).find("/v1/regions") == std::string_view::npos ? 0u : 1u);
  }
}

}  // namespace
}  // namespace zelvo::api
