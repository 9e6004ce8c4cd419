#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/support/article_address.h"
#include "core/theme/app_palette.h"
#include "core/theme/color.h"

namespace zelvo {

// The service's article HTML made ready for our renderer: site-relative picture addresses made absolute, the
// palette's styles per tag, the other theme's pictures hidden, and what a tapped link does.

// `src` and `srcset` values that start with one "/" (not "//") get the public site's origin; the first address of a
// `srcset` only. Case-sensitive; unquoted values are left alone.
std::string absoluteImages(std::string_view html);

// Whether the space-separated classes hold the other theme's class: "shot-light" in the dark theme, "shot-dark" in
// the light one.
bool otherTheme(std::string_view classes, bool isDark);

// "#rrggbb" in lower case, alpha dropped.
std::string cssHex(const theme::Color& color);

// The renderer's defaults for the tags an article uses (blocks, headings, lists, tables, links).
std::string_view articleMasterCss();
// The palette's styles for headings, links, tables, rules, quotes and list items, and the other theme's class
// hidden; applied over whatever the body says.
std::string articleThemeCss(const theme::AppPalette& palette);

// What a link tapped in a body does: another article in the app, a mail to write, or a page in the browser.
struct BodyLinkMail {
  std::string address;
  bool operator==(const BodyLinkMail&) const = default;
};
struct BodyLinkWeb {
  std::string address;  // made absolute on the site when it began with "/"
  bool operator==(const BodyLinkWeb&) const = default;
};
using BodyLink = std::variant<ArticleRef, BodyLinkMail, BodyLinkWeb>;
BodyLink bodyLinkFor(std::string_view address);

}  // namespace zelvo
