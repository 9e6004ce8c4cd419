#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/learn/article_scene.h"
#include "core/models/learn_records.h"

namespace zelvo {

// What the Learn page and its categories column show, worked out from the learn store's lists and picks.

// The post the banner features: among posts with a picture for the theme, the latest; ties and undated posts keep
// the earlier one.
std::optional<models::NewsPost> featuredOf(const std::vector<models::NewsPost>& posts, bool darkTheme);

// The title of the current pick: a kind's plural or "All news"; a topic's title or "All guides".
std::string learnTitleOf(int tab, const std::optional<std::string>& topic, const std::optional<std::string>& kind,
                         const std::optional<std::vector<models::KbCategory>>& categories);

// The query trimmed; matching is a lower-case "contains" on the title or the summary.
std::string learnQuery(std::string_view typed);
bool learnMatches(std::string_view query, std::string_view title, std::string_view summary);

// Posts of the kind (all when none) that match, newest first; undated posts after dated ones; ties keep list order.
std::vector<models::NewsPost> newsShown(const std::vector<models::NewsPost>& posts,
                                        const std::optional<std::string>& kind, std::string_view query);

struct GuideRow {
  models::KbArticle article;
  std::string category;  // its category's title
  std::string icon;      // its category's icon name
};
// The guides of the topic (all when none) that match, in category then article order.
std::vector<GuideRow> guidesShown(const std::vector<models::KbCategory>& categories,
                                  const std::optional<std::string>& topic, std::string_view query);
// Whether the index holds any guide to list; otherwise the built-in ones stand in.
bool hasGuides(const std::optional<std::vector<models::KbCategory>>& categories);

struct BuiltInGuide {
  std::string_view title;
  std::string_view subtitle;
  std::string_view path;  // on the public site
  ArticleScene scene() const;
};
const std::vector<BuiltInGuide>& builtInGuides();
std::vector<BuiltInGuide> builtInGuidesShown(std::string_view query);

// The column's counts: none until known.
struct LearnCounts {
  std::optional<std::size_t> guides;              // while the index is loaded
  std::optional<std::size_t> posts;               // once the news loaded
  std::map<std::string, std::size_t, std::less<>> byKind;  // per kind text, once the news loaded
  std::optional<std::size_t> ofKind(std::string_view kind) const;
};
LearnCounts learnCounts(const std::optional<std::vector<models::KbCategory>>& categories,
                        const std::vector<models::NewsPost>& posts, bool newsLoaded);

}  // namespace zelvo
