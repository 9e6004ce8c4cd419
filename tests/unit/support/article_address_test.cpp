/*
 * Runs a table of addresses through articleFromAddress and compares each result with the kind and
 * name of the article expected, or with nullopt where the address leads to none.
 */
#include "core/support/article_address.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelvo {
namespace {

// A bare path needs its leading slash, and a full address needs the site's own host, in either
// case. Trailing and doubled slashes, query and fragment fall away; exactly one part must follow
// kb or news.
TEST(ArticleAddress, GuidesAndNewsOfThePublicSiteOnly) {
  const struct {
    const char* address;
    std::optional<ArticleRef> article;
  } cases[] = {
      {"/kb/reset-password", ArticleRef{ArticleKind::guide, "reset-password"}},
      {"/news/winter-release/", ArticleRef{ArticleKind::news, "winter-release"}},
      {"https://zelvo.cloud/kb/proxies", ArticleRef{ArticleKind::guide, "proxies"}},
      {"https://WWW.zelvo.cloud/news/uptime?ref=app#top", ArticleRef{ArticleKind::news, "uptime"}},
      {"https://zelvo.cloud//kb//two-slashes", ArticleRef{ArticleKind::guide, "two-slashes"}},
      {"https://zelvo.cloud/kb/caf%C3%A9", ArticleRef{ArticleKind::guide, "caf\u00e9"}},
      {"https://help.zelvo.cloud/kb/proxies", std::nullopt},
      {"https://zelvo.cloud.evil.example/kb/proxies", std::nullopt},
      {"https://example.org/kb/proxies", std::nullopt},
      {"https://zelvo.cloud/kb", std::nullopt},
      {"https://zelvo.cloud/kb/a/b", std::nullopt},
      {"https://zelvo.cloud/blog/post", std::nullopt},
      {"/kb/%00", std::nullopt},
      {"kb/reset-password", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(articleFromAddress(c.address), c.article);
  }
}

}  // namespace
}  // namespace zelvo
