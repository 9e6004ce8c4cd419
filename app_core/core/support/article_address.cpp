/*
 * Turns an address of the site into an article kind and slug: GLib splits it, the host is checked,
 * and the path must have exactly two non-empty segments, the first naming the kind and the second
 * the slug.
 */
#include "core/support/article_address.h"

#include <glib.h>

#include <memory>
#include <vector>

#include "core/platform/site.h"

namespace zelvo {
namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

std::string lowered(const char* text) {
  std::unique_ptr<char, decltype(&g_free)> down(g_ascii_strdown(text, -1), &g_free);
  return down.get();
}

bool onSite(const char* host) {
  if (host == nullptr || *host == '\0') return true;
  const std::string name = lowered(host);
  return name == Site::kDomain || name == "www." + std::string(Site::kDomain);
}

}  // namespace

std::optional<ArticleRef> articleFromAddress(std::string_view address) {
  std::string text(address);
  // g_uri_parse refuses relative references, so a bare path gets the origin first.
  if (text.starts_with("/")) text = std::string(Site::kOrigin) + text;
  // Keeping the escapes until the path is split stops "%2F" in a slug from counting as a
  // separator.
  UriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr), &g_uri_unref);
  if (!uri || !onSite(g_uri_get_host(uri.get()))) return std::nullopt;

  std::vector<std::string> segments;
  std::unique_ptr<char*, decltype(&g_strfreev)> parts(g_strsplit(g_uri_get_path(uri.get()), "/", -1), &g_strfreev);
  for (char** part = parts.get(); *part != nullptr; ++part) {
    // Skipping empty pieces lets "/kb/setup/" pass as "kb" and "setup".
    if (**part != '\0') segments.emplace_back(*part);
  }
  if (segments.size() != 2) return std::nullopt;
  std::unique_ptr<char, decltype(&g_free)> slug(g_uri_unescape_string(segments[1].c_str(), nullptr), &g_free);
  if (!slug || *slug == '\0') return std::nullopt;
  if (segments[0] == "kb") return ArticleRef{ArticleKind::guide, slug.get()};
  if (segments[0] == "news") return ArticleRef{ArticleKind::news, slug.get()};
  return std::nullopt;
}

}  // namespace zelvo
