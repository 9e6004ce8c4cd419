/*
 * Checks the functions that decide what the news and guides lists show: the featured post, the
 * list title, the filtered entries and the counts. Each test builds small lists in memory, news
 * posts through post() and guide categories by brace initialisation, and passes them straight to
 * the function under test. Nothing is shared between the tests, so they can run in any order. Most
 * results are compared by slug or size, so a failure names the entries that moved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/dto/instant_text.h"
#include "core/learn/learn_lists.h"

namespace zelvo {
namespace learn_lists_test {

using models::KbArticle;
using models::KbCategory;
using models::NewsPost;

// Without a date publishedAt stays unset, and without a picture both thumbnails do. The title is
// built from the slug, which is what lets a query such as "POST B" find the post with slug "b".
NewsPost post(std::string slug, std::string kind, std::optional<std::string> at, bool picture = true,
              std::string summary = "") {
  NewsPost made;
  made.slug = slug;
  made.title = "Post " + slug;
  made.kind = std::move(kind);
  made.summary = std::move(summary);
  if (at) made.publishedAt = api::parseInstant(*at);
  if (picture) {
    made.thumbnailLight = "https://cdn.example/" + slug + "-light.png";
    made.thumbnailDark = "https://cdn.example/" + slug + "-dark.png";
  }
  return made;
}

TEST(LearnLists, FeaturedIsTheLatestPostWithAPictureAndTiesKeepTheEarlier) {
  // The latest post, "newest-bare", has no picture and drops out. "new-a" and "new-b" then tie on
  // 1 December, and the one listed first wins.
  const std::vector<NewsPost> posts{post("undated", "release", std::nullopt), post("old", "feature", "2026-11-01T00:00:00Z"),
                                    post("newest-bare", "notice", "2026-12-09T00:00:00Z", false),
                                    post("new-a", "release", "2026-12-01T00:00:00Z"),
                                    post("new-b", "feature", "2026-12-01T00:00:00Z")};
  EXPECT_EQ(featuredOf(posts, true)->slug, "new-a");
  // With no dates at all there is still a featured post: the first in the list.
  EXPECT_EQ(featuredOf({post("x", "release", std::nullopt), post("y", "release", std::nullopt)}, false)->slug, "x");
  EXPECT_FALSE(featuredOf({post("bare", "release", "2026-12-01T00:00:00Z", false)}, true));
  EXPECT_FALSE(featuredOf({}, false));
  // A theme whose picture only one post has.
  NewsPost darkOnly = post("dark-only", "release", "2026-10-01T00:00:00Z", false);
  // The flag picks which thumbnail counts, true for dark and false for light. With false the
  // October post is passed over, although it is newer, because it has no light picture.
  darkOnly.thumbnailDark = "https://cdn.example/d.png";
  NewsPost lightOnly = post("light-only", "release", "2026-09-01T00:00:00Z", false);
  lightOnly.thumbnailLight = "https://cdn.example/l.png";
  EXPECT_EQ(featuredOf({darkOnly, lightOnly}, true)->slug, "dark-only");
  EXPECT_EQ(featuredOf({darkOnly, lightOnly}, false)->slug, "light-only");
}

TEST(LearnLists, TitlesFollowThePickAndFallBackWhenTheTopicIsGone) {
  const std::vector<KbCategory> categories{{"billing", "Billing", "billing", {}}};
  // The first argument selects the list, 1 for news and 0 for guides. An absent or unknown kind
  // reads as all news.
  EXPECT_EQ(learnTitleOf(1, std::nullopt, std::nullopt, categories), "All news");
  EXPECT_EQ(learnTitleOf(1, std::nullopt, "issue", categories), "Incidents");
  EXPECT_EQ(learnTitleOf(1, std::nullopt, "weird", categories), "All news");
  // On the guides list the topic decides and the news kind "issue" is ignored.
  EXPECT_EQ(learnTitleOf(0, "billing", "issue", categories), "Billing");
  EXPECT_EQ(learnTitleOf(0, "gone", std::nullopt, categories), "All guides");
  // Until the categories are known, even a valid topic id has no title to look up.
  EXPECT_EQ(learnTitleOf(0, "billing", std::nullopt, std::nullopt), "All guides");
}

TEST(LearnLists, NewsIsFilteredByKindAndQueryAndSortedNewestFirst) {
  // Expected order without filters: c (December), a (November), d (October), then the undated b
  // and e in the order they were given.
  const std::vector<NewsPost> posts{post("a", "release", "2026-11-01T00:00:00Z"), post("b", "notice", std::nullopt),
                                    post("c", "release", "2026-12-01T00:00:00Z"),
                                    post("d", "odd", "2026-10-01T00:00:00Z", true, "All about WALLETS"),
                                    post("e", "notice", std::nullopt)};
  const auto slugs = [](const std::vector<NewsPost>& shown) {
    std::vector<std::string> out;
    for (const auto& one : shown) out.push_back(one.slug);
    return out;
  };
  EXPECT_EQ(slugs(newsShown(posts, std::nullopt, "")), (std::vector<std::string>{"c", "a", "d", "b", "e"}));
  EXPECT_EQ(slugs(newsShown(posts, "release", "")), (std::vector<std::string>{"c", "a"}));
  // The match is in the summary "All about WALLETS", so neither case nor the spaces around the
  // query matter.
  EXPECT_EQ(slugs(newsShown(posts, std::nullopt, learnQuery("  Wallets "))), (std::vector<std::string>{"d"}));
  // Kind and query must both match: the only post about wallets has the kind "odd".
  EXPECT_EQ(slugs(newsShown(posts, "release", "wallets")), std::vector<std::string>{});
  EXPECT_EQ(slugs(newsShown(posts, std::nullopt, "POST B")), (std::vector<std::string>{"b"}));
}

TEST(LearnLists, GuidesFilterByTopicAndQueryAndTheBuiltInOnesStandIn) {
  const std::vector<KbCategory> categories{
      {"start", "Getting started", "flag", {{"first", "First phone", "Pick a plan", {}, {}}, {"open", "Open it", "Stream", {}, {}}}},
      {"billing", "Billing", "billing", {{"wallet", "Your wallet", "Top up and pay", {}, {}}}}};
  EXPECT_EQ(guidesShown(categories, std::nullopt, "").size(), 3u);
  ASSERT_EQ(guidesShown(categories, "billing", "").size(), 1u);
  EXPECT_EQ(guidesShown(categories, "billing", "")[0].category, "Billing");
  // An unknown topic gives an empty list here, whereas learnTitleOf falls back to "All guides".
  EXPECT_EQ(guidesShown(categories, "gone", "").size(), 0u);
  const auto found = guidesShown(categories, std::nullopt, learnQuery("  TOP UP "));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].article.slug, "wallet");
  EXPECT_TRUE(hasGuides(categories));
  EXPECT_FALSE(hasGuides(std::nullopt));
  // A category without articles does not count as having guides.
  EXPECT_FALSE(hasGuides(std::vector<KbCategory>{{"labs", "Labs", "", {}}}));

  // Asserted, not just expected, because index 4 is read below.
  ASSERT_EQ(builtInGuides().size(), 6u);
  EXPECT_EQ(builtInGuidesShown("").size(), 6u);
  EXPECT_EQ(builtInGuidesShown("PAYING").size(), 1u);
  EXPECT_TRUE(builtInGuidesShown("nothing like it").empty());
  EXPECT_EQ(builtInGuides()[4].path, "/kb/how-paying-works");
  for (const BuiltInGuide& guide : builtInGuides()) {
    // Ties each scene to its title: after a title changes, the scene must still be the one
    // articleSceneForText finds for it, or the plain guide scene if it finds none.
    EXPECT_EQ(guide.scene(), articleSceneForText(std::string(guide.title)).value_or(ArticleScene::guide));
  }
}

TEST(LearnLists, CountsShowOnceKnownAndUnknownKindsOnlyInAll) {
  const std::vector<KbCategory> categories{{"start", "Start", "flag", {{"a", "A", "", {}, {}}, {"b", "B", "", {}, {}}}},
                                           {"billing", "Billing", "billing", {{"c", "C", "", {}, {}}}}};
  const std::vector<NewsPost> posts{post("a", "release", std::nullopt), post("b", "release", std::nullopt),
                                    post("c", "odd", std::nullopt)};
  // With the flag false an empty post list means "not known yet", so the counts are empty and not
  // 0.
  const LearnCounts before = learnCounts(std::nullopt, {}, false);
  EXPECT_FALSE(before.guides);
  EXPECT_FALSE(before.posts);
  EXPECT_FALSE(before.ofKind("release"));
  const LearnCounts after = learnCounts(categories, posts, true);
  EXPECT_EQ(after.guides, 3u);
  // The "odd" post is part of the total of 3 but of none of the kinds asked for below. A known
  // kind without posts reports 0, not an empty value.
  EXPECT_EQ(after.posts, 3u);
  EXPECT_EQ(after.ofKind("release"), 2u);
  EXPECT_EQ(after.ofKind("feature"), 0u);
  EXPECT_EQ(after.ofKind("issue"), 0u);
}

}  // namespace learn_lists_test
}  // namespace zelvo
