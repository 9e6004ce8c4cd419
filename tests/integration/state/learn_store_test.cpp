// The public texts against the service double, in virtual time: incidents at most once a minute, news and help
// without their incomplete entries, legal documents with the built-in fallback.
#include <gtest/gtest.h>

#include "core/state/learn_store.h"
#include "core/util/async/started.h"
#include "integration/state/app_state_fixture.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using nlohmann::json;
using test::runTask;

// Each test works the store of the fixture's `state` and then checks two things: what the store
// now holds, and how many requests the double in `cloud` has counted. The second shows whether a
// call went to the service or was answered from what was kept.
class LearnTexts : public test::AppStateFixture {
 protected:
  LearnStore& learn() { return state->learn(); }
  std::size_t reads(const char* path) { return cloud.requestsTo("GET", path).size(); }
  std::vector<std::string> slugs(const std::vector<models::NewsPost>& posts) {
    std::vector<std::string> out;
    for (const auto& post : posts) out.push_back(post.slug);
    return out;
  }

  int notices = 0;
  // Declared after `notices`, so it is destroyed first and the listener cannot touch a counter
  // that is gone. Tests set `notices` back to 0 before the step they measure, because earlier
  // loads have counted too.
  ScopedConnection counting = state->learn().changes().listen([this](const LearnChanged&) { ++notices; });
};

// In virtual time: a read at 0 s, none at 30 s, a forced one at 30 s, a refused one at 90 s, none
// at 149 s and the next at 150 s.
TEST_F(LearnTexts, IncidentsAreReadAtMostOnceAMinuteUnlessForced) {
  runTask(learn().loadIncidents());
  EXPECT_EQ(reads("/v1/news/live"), 1u);
  EXPECT_EQ(slugs(learn().incidents()), (std::vector<std::string>{"eu-slow-starts", "us-streams"}));
  EXPECT_FALSE(cloud.requestsTo("GET", "/v1/news/live")[0].bearer());

  time.clock.advance(std::chrono::seconds(30));
  runTask(learn().loadIncidents());
  EXPECT_EQ(reads("/v1/news/live"), 1u);
  runTask(learn().loadIncidents(true));
  EXPECT_EQ(reads("/v1/news/live"), 2u);

  // A refusal changes nothing, and the minute runs from the attempt.
  time.clock.advance(std::chrono::seconds(60));
  // The last argument limits the script to one answer, so the read a minute later meets the
  // double's usual one again.
  cloud.script("GET", "/v1/news/live", Answer::error(503, "unavailable", "Later.", true), 1);
  notices = 0;
  runTask(learn().loadIncidents());
  EXPECT_EQ(reads("/v1/news/live"), 3u);
  EXPECT_EQ(learn().incidents().size(), 2u);
  EXPECT_EQ(notices, 0);
  // 59 s after the refused attempt, but 119 s after the last good read. Were the minute counted
  // from the good read, this call would go out.
  time.clock.advance(std::chrono::seconds(59));
  runTask(learn().loadIncidents());
  EXPECT_EQ(reads("/v1/news/live"), 3u);
  time.clock.advance(std::chrono::seconds(1));
  runTask(learn().loadIncidents());
  EXPECT_EQ(reads("/v1/news/live"), 4u);
}

TEST_F(LearnTexts, TheSessionStartAndPullToRefreshReadIncidentsAtOnce) {
  signInDemo();
  // Signing in is what starts this read; the test itself never calls `loadIncidents`.
  ASSERT_TRUE(test::runLoopUntil([&] { return learn().incidents().size() == 2; }));
  const std::size_t atStart = reads("/v1/news/live");
  EXPECT_EQ(atStart, 1u);
  // The list's periodic refresh waits out the minute; pull to refresh does not.
  runTask(state->phones().refreshDevices());
  // Lets a read that was wrongly started reach the double before the count is compared.
  test::drainLoop();
  EXPECT_EQ(reads("/v1/news/live"), atStart);
  runTask(state->phones().refresh());
  EXPECT_TRUE(test::runLoopUntil([&] { return reads("/v1/news/live") == atStart + 1; }));
}

TEST_F(LearnTexts, NewsAndHelpLeaveOutWhatTheyCannotShowAndKeepTheirListOnFailure) {
  runTask(learn().loadNews());
  EXPECT_EQ(slugs(learn().news()), (std::vector<std::string>{"faster-phones", "phone-groups", "holiday-support-hours"}));
  EXPECT_TRUE(learn().newsLoaded());
  EXPECT_FALSE(learn().newsFailed());
  // A reference into the store's own list, so it is used only before the next `loadNews`.
  const models::NewsPost& first = learn().news()[0];
  EXPECT_EQ(first.kind, "release");
  EXPECT_TRUE(first.publishedAt);
  EXPECT_EQ(first.thumbnailDark, cloud.origin() + "/pictures/photo.jpg");
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/news")[0].queryValue("limit"), "20");

  runTask(learn().loadKb());
  // An assertion rather than an expectation, since the lines below dereference the result.
  ASSERT_TRUE(learn().helpCategories());
  ASSERT_EQ(learn().helpCategories()->size(), 2u);  // "Labs" has no guides yet
  EXPECT_EQ((*learn().helpCategories())[0].slug, "getting-started");
  EXPECT_EQ((*learn().helpCategories())[0].articles.size(), 2u);

  cloud.script("GET", "/v1/news", Answer::error(500, "internal", "Oops."), 1);
  cloud.script("GET", "/v1/kb", Answer::error(500, "internal", "Oops."), 1);
  // Unlike a refused read of incidents, each failure here is announced, because the failed flag is
  // part of what listeners see: two failed loads, two notices, with the lists unchanged.
  notices = 0;
  runTask(learn().loadNews());
  runTask(learn().loadKb());
  EXPECT_TRUE(learn().newsFailed());
  EXPECT_TRUE(learn().helpFailed());
  EXPECT_EQ(learn().news().size(), 3u);
  EXPECT_EQ(learn().helpCategories()->size(), 2u);
  EXPECT_EQ(notices, 2);

  // The scripted error was good for one answer, so this load succeeds and must clear the flag.
  runTask(learn().loadNews());
  EXPECT_FALSE(learn().newsFailed());
}

// Picking a kind leads to tab 1 and picking a topic to tab 0, without a separate tab pick.
TEST_F(LearnTexts, TheLearnPicksMoveTheTab) {
  learn().pickLearnKind("issue");
  EXPECT_EQ(learn().learnTab(), 1);
  EXPECT_EQ(learn().learnKind(), "issue");
  learn().pickLearnTopic("billing");
  EXPECT_EQ(learn().learnTab(), 0);
  EXPECT_EQ(learn().learnTopic(), "billing");
  notices = 0;
  // The topic pick already left the tab at 0, so this changes nothing and must stay silent.
  learn().pickLearnTab(0);
  EXPECT_EQ(notices, 0);
  learn().pickLearnTab(1);
  EXPECT_EQ(notices, 1);
}

// Wraps a future in a task, the form `runTask` drives. The future is taken by value, so the
// coroutine frame holds its own copy while it is suspended.
Task<std::vector<models::LegalDocument>> learnAwait(Future<std::vector<models::LegalDocument>> pending) {
  co_return co_await pending;
}

TEST_F(LearnTexts, LegalDocumentsFillMissingAddressesAndAreReadOnceShared) {
  // Two callers at once share one read, and a later one gets the kept answer.
  auto one = started("test", learn().legalDocuments());
  // Started before either is awaited. Awaiting the first one here would test only the kept answer,
  // not the sharing of a read under way.
  auto two = started("test", learn().legalDocuments());
  const std::vector<models::LegalDocument> documents = runTask(learnAwait(one));
  EXPECT_EQ(runTask(learnAwait(two)), documents);
  EXPECT_EQ(runTask(learn().legalDocuments()), documents);
  EXPECT_EQ(reads("/v1/legal"), 1u);
  EXPECT_FALSE(cloud.requestsTo("GET", "/v1/legal")[0].bearer());
  // The privacy policy came without an address: the public site's own serves.
  EXPECT_EQ(documents, (std::vector<models::LegalDocument>{
                           {"terms", "Terms of Service", "https://zelvo.cloud/legal/terms-2026"},
                           {"privacy", "Privacy Policy", "https://zelvo.cloud/privacy"}}));
}

// Calls the static conversion directly, so no request or kept answer plays a part. In the second
// case three entries go in and only "refunds" comes out, with its key as title and as the path of
// its address.
TEST_F(LearnTexts, ServiceDocumentsAreFilledFromTheBuiltInOnes) {
  struct Case {
    const char* what;
    json documents;
    std::vector<models::LegalDocument> expected;
  };
  const std::vector<Case> cases{
      {"an unknown key without address gets the terms address, its key as title",
       json::array({{{"key", "cookies"}}}), {{"cookies", "cookies", "https://zelvo.cloud/terms"}}},
      {"entries without a key are left out", json::array({{{"title", "Nameless"}}, {{"key", ""}}, {{"key", "refunds"}}}),
       {{"refunds", "refunds", "https://zelvo.cloud/refunds"}}},
      {"nothing usable: the built-in three", json::array(), LearnStore::builtInLegal()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<api::ApiLegalDocument> views;
    for (const json& document : c.documents) views.emplace_back(document);
    EXPECT_EQ(LearnStore::legalFrom(views), c.expected);
  }
  // The last case compares the function with the same built-in list, so the number of documents is
  // pinned separately here.
  EXPECT_EQ(LearnStore::builtInLegal().size(), 3u);
}

TEST_F(LearnTexts, AFailedLegalReadGivesTheBuiltInDocumentsAndIsAskedAgain) {
  cloud.script("GET", "/v1/legal", Answer::error(503, "unavailable", "Later.", true), 1);
  EXPECT_EQ(runTask(learn().legalDocuments()), LearnStore::builtInLegal());
  // The size tells the sources apart: the service's list has two documents, the built-in one
  // three. Had the fallback been kept as the answer, this would be 3.
  EXPECT_EQ(runTask(learn().legalDocuments()).size(), 2u);
  EXPECT_EQ(reads("/v1/legal"), 2u);
  // A good read is kept.
  (void)runTask(learn().legalDocuments());
  EXPECT_EQ(reads("/v1/legal"), 2u);
}

}  // namespace
}  // namespace zelvo
