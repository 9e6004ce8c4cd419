/*
 * Joins origin, section and slug into one address; the section brings both slashes, so the slug
 * "spring" ends up as "/news/spring".
 */
#include "core/platform/site.h"

namespace zelvo {
namespace {

std::string onSite(std::string_view section, std::string_view slug) {
  std::string address(Site::kOrigin);
  address.append(section).append(slug);
  return address;
}

}  // namespace

std::string Site::newsPost(std::string_view slug) { return onSite("/news/", slug); }

std::string Site::kbArticle(std::string_view slug) { return onSite("/kb/", slug); }

}  // namespace zelvo
