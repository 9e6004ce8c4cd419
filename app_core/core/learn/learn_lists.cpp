/*
 * Turns the learn store's posts and categories, with the user's pick and typed query, into the
 * rows, titles and counts to show. The functions keep no state and return copies, apart from the
 * fixed built-in guides, which are shared by reference. The three list functions filter through
 * learnMatches, which does not trim, so typed text should pass through learnQuery first. An absent
 * category list means the index is not known yet, which is kept apart from an empty one.
 */
#include "core/learn/learn_lists.h"

#include <algorithm>

#include "core/learn/article_content.h"
#include "core/util/ascii_text.h"
#include "core/util/trim.h"

namespace zelvo {
namespace {

// Later first; a post without a date is older than any dated one.
bool publishedLater(const models::NewsPost& a, const models::NewsPost& b) {
  // This test comes first so that two undated posts compare false both ways, the strict ordering
  // that sorting requires.
  if (!a.publishedAt) return false;
  if (!b.publishedAt) return true;
  return *a.publishedAt > *b.publishedAt;
}

}  // namespace

std::optional<models::NewsPost> featuredOf(const std::vector<models::NewsPost>& posts, bool darkTheme) {
  const models::NewsPost* best = nullptr;
  for (const models::NewsPost& post : posts) {
    const auto& picture = darkTheme ? post.thumbnailDark : post.thumbnailLight;
    if (!picture || picture->empty()) continue;
    // The comparison is strict, so a post with the same date does not replace the one already
    // found.
    if (!best || publishedLater(post, *best)) best = &post;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::string learnTitleOf(int tab, const std::optional<std::string>& topic, const std::optional<std::string>& kind,
                         const std::optional<std::vector<models::KbCategory>>& categories) {
  // Tab 1 is the news; any other value is titled as guides. A kind without a plural falls through
  // to "All news".
  if (tab == 1) {
    if (kind) {
      if (const auto plural = newsKindPlural(*kind)) return std::string(*plural);
    }
    return "All news";
  }
  // A topic that matches no category's slug also ends at "All guides".
  if (topic && categories) {
    for (const models::KbCategory& category : *categories)
      if (category.slug == *topic) return category.title;
  }
  return "All guides";
}

std::string learnQuery(std::string_view typed) { return std::string(trimWhitespace(typed)); }

bool learnMatches(std::string_view query, std::string_view title, std::string_view summary) {
  // An empty query matches everything, so an unfiltered list needs no separate path.
  if (query.empty()) return true;
  const std::string wanted = asciiLower(query);
  return asciiLower(title).find(wanted) != std::string::npos ||
         asciiLower(summary).find(wanted) != std::string::npos;
}

std::vector<models::NewsPost> newsShown(const std::vector<models::NewsPost>& posts,
                                        const std::optional<std::string>& kind, std::string_view query) {
  std::vector<models::NewsPost> shown;
  for (const models::NewsPost& post : posts) {
    if (kind && post.kind != *kind) continue;
    if (!learnMatches(query, post.title, post.summary.value_or(""))) continue;
    shown.push_back(post);
  }
  // A plain sort could reorder posts with equal dates; the stable one keeps them as they came.
  std::stable_sort(shown.begin(), shown.end(), publishedLater);
  return shown;
}

std::vector<GuideRow> guidesShown(const std::vector<models::KbCategory>& categories,
                                  const std::optional<std::string>& topic, std::string_view query) {
  std::vector<GuideRow> rows;
  for (const models::KbCategory& category : categories) {
    if (topic && category.slug != *topic) continue;
    for (const models::KbArticle& article : category.articles) {
      // The category's title is copied into the row but not searched, so a query naming just the
      // category finds nothing.
      if (learnMatches(query, article.title, article.summary)) rows.push_back({article, category.title, category.icon});
    }
  }
  return rows;
}

bool hasGuides(const std::optional<std::vector<models::KbCategory>>& categories) {
  // An absent index stops at the first test. Categories without articles do not count as guides.
  return categories && std::any_of(categories->begin(), categories->end(),
                                   [](const models::KbCategory& one) { return !one.articles.empty(); });
}

ArticleScene BuiltInGuide::scene() const { return articleSceneForText(std::string(title)).value_or(ArticleScene::guide); }

const std::vector<BuiltInGuide>& builtInGuides() {
  // Built once, on the first call; the views point at string literals, so copies of a guide stay
  // valid.
  static const std::vector<BuiltInGuide> guides{
      {"Open and control your phone", "Touch, keys, rotation and the tray", "/kb/open-and-control"},
      {"Install your own apps", "APKs, and the Play Store", "/kb/install-your-own-apps"},
      {"Choose a region", "Closer is faster, and it is for keeps", "/kb/choose-a-region"},
      {"Share a phone", "Give someone else access, and take it back", "/kb/share-a-phone"},
      {"Balance and top-ups", "How paying works", "/kb/how-paying-works"},
      {"Renewals and expiry", "What happens when time runs out", "/kb/renewals-and-expiry"}};
  return guides;
}

std::vector<BuiltInGuide> builtInGuidesShown(std::string_view query) {
  std::vector<BuiltInGuide> shown;
  for (const BuiltInGuide& guide : builtInGuides())
    if (learnMatches(query, guide.title, guide.subtitle)) shown.push_back(guide);
  return shown;
}

std::optional<std::size_t> LearnCounts::ofKind(std::string_view kind) const {
  // None means the news is not loaded, while 0 means it is loaded and has no post of this kind.
  if (!posts) return std::nullopt;
  const auto found = byKind.find(kind);
  return found == byKind.end() ? 0 : found->second;
}

LearnCounts learnCounts(const std::optional<std::vector<models::KbCategory>>& categories,
                        const std::vector<models::NewsPost>& posts, bool newsLoaded) {
  LearnCounts counts;
  if (categories) {
    // The optional needs a value before the loop adds to it; an index with no articles then counts
    // 0 rather than none.
    counts.guides = 0;
    for (const models::KbCategory& category : *categories) *counts.guides += category.articles.size();
  }
  // The flag is needed because an empty list alone cannot tell "still loading" from "no posts".
  if (newsLoaded) {
    counts.posts = posts.size();
    for (const models::NewsPost& post : posts) ++counts.byKind[post.kind];
  }
  return counts;
}

}  // namespace zelvo
