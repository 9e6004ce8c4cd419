/*
 * Turns the service's JSON answers into the article a page shows, and looks up labels and colours
 * for news kinds. A guide's answer goes straight to loadedGuide, while a news answer passes
 * through newsPostOf first and its result goes to loadedNews. Texts are read strictly, so a wrong
 * type throws and a missing one reads as empty; an unusable thumbnail is merely left out.
 */
#include "core/learn/article_content.h"

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"
#include "core/api/path_segment.h"
#include "core/platform/site.h"
#include "core/util/fmt.h"

namespace zelvo {
namespace {

using Json = nlohmann::json;

// A text member: empty when missing or null; anything but a text fails the read.
std::string articleText(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) throw api::JsonTypeError(std::string("\"") + key + "\"", "text", &*found);
  return found->get<std::string>();
}

// A missing, null or empty time gives no instant and so no date in the meta line. Only a text with
// something in it reaches the parser.
std::optional<Instant> articleInstant(const Json& object, const char* key) {
  const std::string text = articleText(object, key);
  if (text.empty()) return std::nullopt;
  return api::parseInstant(text);
}

// The separator goes in only between two parts that both hold text, so a guide without a category
// starts directly with "Updated" and no stray dot.
void joinMeta(std::string& meta, const std::string& part) {
  if (part.empty()) return;
  if (!meta.empty()) meta += " · ";
  meta += part;
}

// The caller must have checked that the member exists and is a text: `at` throws on a missing key
// and `get` on another type.
std::optional<std::string> siteThumbnail(const Json& thumbnail, const char* key) {
  std::string address = thumbnail.at(key).get<std::string>();
  if (address.starts_with("/")) address.insert(0, Site::kOrigin);
  return address;
}

}  // namespace

const std::vector<NewsKind>& newsKinds() {
  // Built once, on the first call, and never changed afterwards. findNewsKind hands out pointers
  // into this vector, which stay valid for that reason.
  static const std::vector<NewsKind> kinds{{"release", "Release", "Releases", NewsTagRole::accent},
                                           {"feature", "Feature", "Features", NewsTagRole::online},
                                           {"issue", "Incident", "Incidents", NewsTagRole::warning},
                                           {"notice", "Notice", "Notices", NewsTagRole::textSecondary}};
  return kinds;
}

// The match is exact and case-sensitive. Null means an unknown kind, and each of the three lookups
// below chooses its own fallback for it.
static const NewsKind* findNewsKind(std::string_view kind) {
  for (const NewsKind& one : newsKinds())
    if (one.kind == kind) return &one;
  return nullptr;
}

std::string_view newsKindLabel(std::string_view kind) {
  const NewsKind* found = findNewsKind(kind);
  return found ? found->label : "News";
}

std::optional<std::string_view> newsKindPlural(std::string_view kind) {
  const NewsKind* found = findNewsKind(kind);
  if (!found) return std::nullopt;
  return found->plural;
}

NewsTagRole newsKindRole(std::string_view kind) {
  const NewsKind* found = findNewsKind(kind);
  return found ? found->role : NewsTagRole::textSecondary;
}

std::string articlePath(ArticleKind kind, std::string_view slug) {
  return std::string(kind == ArticleKind::guide ? "/v1/kb/" : "/v1/news/") + api::pathSegment(slug);
}

std::string articleWebAddress(ArticleKind kind, std::string_view slug) {
  return kind == ArticleKind::guide ? Site::kbArticle(slug) : Site::newsPost(slug);
}

Json newsPostOf(const Json& answer) {
  if (!answer.is_object()) throw api::JsonTypeError("the answer", "object", &answer);
  const auto post = answer.find("post");
  // An empty object is still readable by loadedNews: the title and body are empty, the meta line
  // is "News" and the slug falls back to the page's.
  if (post == answer.end() || post->is_null()) return Json::object();
  if (!post->is_object()) throw api::JsonTypeError("\"post\"", "object", &*post);
  return *post;
}

LoadedArticle loadedGuide(const Json& answer, const TimeZone& zone) {
  if (!answer.is_object()) throw api::JsonTypeError("the answer", "object", &answer);
  LoadedArticle article;
  article.title = articleText(answer, "title");
  joinMeta(article.meta, articleText(answer, "category"));
  if (const auto updated = articleInstant(answer, "updated_at")) {
    joinMeta(article.meta, "Updated " + Fmt::dateLong(*updated, zone));
  }
  article.bodyHtml = articleText(answer, "body_html");
  return article;
}

LoadedArticle loadedNews(const Json& post, std::string_view pageSlug, const TimeZone& zone) {
  LoadedArticle article;
  const std::string kind = articleText(post, "kind");
  article.title = articleText(post, "title");
  const std::optional<Instant> published = articleInstant(post, "published_at");
  // newsKindLabel has a fallback, so a news meta line is never empty. A release with a date reads
  // "Release · " and then the date.
  joinMeta(article.meta, std::string(newsKindLabel(kind)));
  if (published) joinMeta(article.meta, Fmt::dateLong(*published, zone));
  article.bodyHtml = articleText(post, "body_html");

  models::NewsPost header;
  const std::string slug = articleText(post, "slug");
  // The post's own slug wins; the one the page was opened with stands in when the post has none,
  // so that the header can still name its article.
  header.slug = slug.empty() ? std::string(pageSlug) : slug;
  header.kind = kind;
  header.title = article.title;
  header.publishedAt = published;
  // Both addresses or neither, as the news list reads them.
  const auto thumbnail = post.find("thumbnail");
  if (thumbnail != post.end() && thumbnail->is_object()) {
    const auto light = thumbnail->find("light");
    const auto dark = thumbnail->find("dark");
    // These checks are what make siteThumbnail's unchecked reads possible. The end test must come
    // first, since an end iterator may not be dereferenced.
    const auto usable = [&](Json::const_iterator at) {
      return at != thumbnail->end() && at->is_string() && !at->get<std::string>().empty();
    };
    // One usable address alone is dropped, so a header never has a picture in one theme and none
    // in the other.
    if (usable(light) && usable(dark)) {
      header.thumbnailLight = siteThumbnail(*thumbnail, "light");
      header.thumbnailDark = siteThumbnail(*thumbnail, "dark");
    }
  }
  article.header = std::move(header);
  return article;
}

}  // namespace zelvo
