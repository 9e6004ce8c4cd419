#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/learn/thumbnail_rules.h"
#include "core/models/learn_records.h"
#include "core/support/article_address.h"
#include "core/util/local_time.h"

namespace zelvo {

// The news kinds: the label of a post's tag and article line, the plural of chips, titles and the categories column,
// and the colour of its tag. Any other kind reads "News" and has no plural.
enum class NewsTagRole { accent, online, warning, textSecondary };
struct NewsKind {
  std::string_view kind;
  std::string_view label;
  std::string_view plural;
  NewsTagRole role;
};
// The four known kinds in the order of chips and the column: release, feature, issue, notice.
const std::vector<NewsKind>& newsKinds();
std::string_view newsKindLabel(std::string_view kind);
std::optional<std::string_view> newsKindPlural(std::string_view kind);
NewsTagRole newsKindRole(std::string_view kind);

// The service path of one public article, the slug as one encoded segment.
std::string articlePath(ArticleKind kind, std::string_view slug);
// The article's address on the public site.
std::string articleWebAddress(ArticleKind kind, std::string_view slug);

// A loaded article as the page shows it.
struct LoadedArticle {
  std::string title;
  std::string meta;  // may be empty
  std::string bodyHtml;
  std::optional<models::NewsPost> header;  // news only

  bool operator==(const LoadedArticle&) const = default;
};

// The "post" member of a news answer: an empty object when missing or null; any other type fails.
nlohmann::json newsPostOf(const nlohmann::json& answer);
// Reads an answer (a guide's, or a news answer's post). A text member holding anything else throws JsonTypeError.
LoadedArticle loadedGuide(const nlohmann::json& answer, const TimeZone& zone = TimeZone::local());
LoadedArticle loadedNews(const nlohmann::json& post, std::string_view pageSlug,
                         const TimeZone& zone = TimeZone::local());

}  // namespace zelvo
