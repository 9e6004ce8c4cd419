#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// The kind of an article page: a help-centre guide or a news post.
enum class ArticleKind { guide, news };

struct ArticleRef {
  ArticleKind kind;
  std::string slug;
  bool operator==(const ArticleRef&) const = default;
};

// The article an address of the public site names: "/kb/<slug>" is a guide, "/news/<slug>" a news post, on the
// site's domain, its "www." form, no host at all, or as a bare path. Anything else names none.
std::optional<ArticleRef> articleFromAddress(std::string_view address);

}  // namespace zelvo
