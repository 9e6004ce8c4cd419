/*
 * Checks how JSON answers for guides and news posts become the title, meta line, body and header
 * that an article page shows, and how article addresses are built. Missing members fall back to
 * empty text or defaults, while members of the wrong type throw. A news answer passes through
 * newsPostOf first, which takes out the post that loadedNews then reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/api/dto/json_view.h"
#include "core/learn/article_content.h"

namespace zelvo {
namespace article_content_test {

using Json = nlohmann::json;

// Kinds are matched exactly, so "Release" with a capital is as unknown as an empty text. Unknown
// kinds share the label "News" and have no plural, and newsKinds lists only the four known ones.
TEST(ArticleContent, NewsKindsHaveTheirLabelsPluralsAndRolesInOrder) {
  const struct {
    const char* kind;
    const char* label;
    std::optional<std::string_view> plural;
    NewsTagRole role;
  } cases[] = {
      {"release", "Release", "Releases", NewsTagRole::accent},
      {"feature", "Feature", "Features", NewsTagRole::online},
      {"issue", "Incident", "Incidents", NewsTagRole::warning},
      {"notice", "Notice", "Notices", NewsTagRole::textSecondary},
      {"maintenance", "News", std::nullopt, NewsTagRole::textSecondary},
      {"", "News", std::nullopt, NewsTagRole::textSecondary},
      {"Release", "News", std::nullopt, NewsTagRole::textSecondary},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(newsKindLabel(one.kind), one.label) << one.kind;
    EXPECT_EQ(newsKindPlural(one.kind), one.plural) << one.kind;
    EXPECT_EQ(newsKindRole(one.kind), one.role) << one.kind;
  }
  ASSERT_EQ(newsKinds().size(), 4u);
  EXPECT_EQ(newsKinds()[0].kind, "release");
  EXPECT_EQ(newsKinds()[3].kind, "notice");
}

TEST(ArticleContent, PathsEncodeTheSlugAsOneSegment) {
  EXPECT_EQ(articlePath(ArticleKind::guide, "open-a-phone"), "/v1/kb/open-a-phone");
  // The slashes and the question mark are escaped, so a slug can neither add path segments nor
  // start a query; the dots stay as they are.
  EXPECT_EQ(articlePath(ArticleKind::news, "a/../b?c"), "/v1/news/a%2F..%2Fb%3Fc");
  EXPECT_EQ(articleWebAddress(ArticleKind::guide, "x"), "https://zelvo.cloud/kb/x");
  EXPECT_EQ(articleWebAddress(ArticleKind::news, "y"), "https://zelvo.cloud/news/y");
}

TEST(ArticleContent, GuidesJoinTheirCategoryAndReadableDate) {
  // A fixed zone keeps the expected dates independent of the machine that runs the test.
  const TimeZone utc = TimeZone::utc();
  const struct {
    Json answer;
    const char* title;
    const char* meta;
  } cases[] = {
      {{{"title", "Regions"}, {"category", "Start"}, {"updated_at", "2026-12-02T10:00:00Z"}, {"body_html", "<p>x</p>"}},
       "Regions", "Start · Updated Dec 2, 2026"},
      {{{"title", "Regions"}, {"updated_at", "2026-12-02T10:00:00Z"}}, "Regions", "Updated Dec 2, 2026"},
      {{{"title", "Regions"}, {"category", "Start"}, {"updated_at", "yesterday"}}, "Regions", "Start"},
      {{{"category", ""}, {"updated_at", "not a date"}}, "", ""},
      {Json::object(), "", ""},
  };
  for (const auto& one : cases) {
    const LoadedArticle article = loadedGuide(one.answer, utc);
    EXPECT_EQ(article.title, one.title) << one.answer.dump();
    EXPECT_EQ(article.meta, one.meta) << one.answer.dump();
    // Guides have no header post; only news posts carry one.
    EXPECT_FALSE(article.header);
  }
  EXPECT_EQ(loadedGuide({{"body_html", "<p>x</p>"}}, utc).bodyHtml, "<p>x</p>");
}

TEST(ArticleContent, NewsPostsTakeTheKindLabelDateAndAHeaderPost) {
  const TimeZone utc = TimeZone::utc();
  const Json post{{"slug", "faster"},
                  {"kind", "issue"},
                  {"title", "Slow starts"},
                  {"published_at", "2026-12-01T09:00:00Z"},
                  {"thumbnail", {{"light", "/img/l.png"}, {"dark", "https://cdn.example/d.png"}}}};
  const LoadedArticle article = loadedNews(post, "page-slug", utc);
  // The label comes from the kind, where "issue" reads as "Incident", and the date stands without
  // the "Updated" that guides use.
  EXPECT_EQ(article.meta, "Incident · Dec 1, 2026");
  ASSERT_TRUE(article.header);
  // The post's own slug wins over the page's slug, which serves only as a fallback.
  EXPECT_EQ(article.header->slug, "faster");
  EXPECT_EQ(article.header->kind, "issue");
  // A site-relative picture gets the site's origin; an absolute one is kept.
  EXPECT_EQ(article.header->thumbnailLight, "https://zelvo.cloud/img/l.png");
  EXPECT_EQ(article.header->thumbnailDark, "https://cdn.example/d.png");

  // No "post" at all: an empty title, "News", and a header drawn from the page's slug.
  const LoadedArticle bare = loadedNews(newsPostOf(Json::object()), "page-slug", utc);
  EXPECT_EQ(bare.title, "");
  EXPECT_EQ(bare.meta, "News");
  EXPECT_EQ(bare.bodyHtml, "");
  ASSERT_TRUE(bare.header);
  EXPECT_EQ(bare.header->slug, "page-slug");
  // A null post counts as a missing one and gives an empty object.
  EXPECT_EQ(newsPostOf({{"post", nullptr}}), Json::object());

  // One address alone is no picture.
  const LoadedArticle lightOnly = loadedNews({{"thumbnail", {{"light", "/l.png"}, {"dark", ""}}}}, "s", utc);
  // An empty address counts as missing, and both are then dropped together, so code that reads the
  // header finds either two pictures or none.
  EXPECT_FALSE(lightOnly.header->thumbnailLight);
  EXPECT_FALSE(lightOnly.header->thumbnailDark);
}

// Absent and mistyped are kept apart: the text "yesterday" as a date is merely left out of the
// meta line, but a number in the same place throws. The same holds for an answer that is an array
// where an object is expected.
TEST(ArticleContent, AMemberOfTheWrongTypeFailsTheLoad) {
  EXPECT_THROW(newsPostOf({{"post", "text"}}), api::JsonTypeError);
  EXPECT_THROW(newsPostOf(Json::array()), api::JsonTypeError);
  EXPECT_THROW(loadedNews({{"title", 42}}, "s"), api::JsonTypeError);
  EXPECT_THROW(loadedNews({{"published_at", 1700000000}}, "s"), api::JsonTypeError);
  EXPECT_THROW(loadedGuide({{"updated_at", 1700000000}}), api::JsonTypeError);
  EXPECT_THROW(loadedGuide({{"body_html", Json::array()}}), api::JsonTypeError);
  EXPECT_THROW(loadedGuide(Json::array()), api::JsonTypeError);
}

}  // namespace article_content_test
}  // namespace zelvo
