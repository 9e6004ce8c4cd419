/*
 * Prepares article HTML for display and decides what its links open. absoluteImages edits the
 * markup as plain text without parsing tags, and the two CSS functions supply the styles: fixed
 * tag defaults from articleMasterCss, palette colours from articleThemeCss, whose declarations
 * carry !important to win over the body's own. The class names shot-light and shot-dark appear
 * both in otherTheme and in the first theme rule, so they must change together.
 */
#include "core/learn/article_body.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/platform/site.h"

namespace zelvo {

std::string absoluteImages(std::string_view html) {
  std::string out;
  out.reserve(html.size() + 64);
  std::size_t at = 0;
  while (at < html.size()) {
    std::size_t attribute = std::string_view::npos;
    std::size_t length = 0;
    for (std::size_t i = at; i < html.size(); ++i) {
      // `srcset` has to be tried before `src`, which is its prefix. Otherwise the value would seem
      // to start at "set", fail the test for "=" and be left relative.
      if (html.compare(i, 6, "srcset") == 0) {
        attribute = i;
        length = 6;
        break;
      }
      if (html.compare(i, 3, "src") == 0) {
        attribute = i;
        length = 3;
        break;
      }
    }
    if (attribute == std::string_view::npos) break;
    const std::size_t value = attribute + length;
    // "=", a quote, one "/" not followed by another.
    const bool relative = value + 2 < html.size() && html[value] == '=' &&
                          (html[value + 1] == '"' || html[value + 1] == '\'') && html[value + 2] == '/' &&
                          (value + 3 >= html.size() || html[value + 3] != '/');
    // The text up to and including the attribute name is copied whether or not the value is
    // relative, and `at` moves past it, so every round makes progress and a plain mention of "src"
    // in the text comes out unchanged.
    out.append(html.substr(at, value - at));
    at = value;
    if (relative) {
      // Only "=" and the quote are copied here. The "/" stays unread and goes out with the next
      // piece, so src="/a.png" becomes src=", the origin, then /a.png".
      out.append(html.substr(value, 2));
      out.append(Site::kOrigin);
      at = value + 2;
    }
  }
  // `at` never passes the end of the text, so substr can't throw. This adds the tail after the
  // last match, or the whole text when there was none.
  out.append(html.substr(at));
  return out;
}

bool otherTheme(std::string_view classes, bool isDark) {
  const std::string_view other = isDark ? "shot-light" : "shot-dark";
  std::size_t at = 0;
  while (at < classes.size()) {
    const std::size_t end = classes.find_first_of(" \t\n\r\f", at);
    const std::string_view one = classes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Whole classes are compared, so "shot-dark-wide" doesn't count as "shot-dark". Two separators
    // in a row give an empty piece, which equals neither name.
    if (one == other) return true;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

std::string cssHex(const theme::Color& color) {
  // The clamp keeps every channel within two hex digits, so "#", six digits and the closing zero
  // exactly fill the eight bytes of `text`. A channel of 0.5 is 127.5, rounds to 128 and prints as
  // "80".
  const auto channel = [](double value) { return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(color.red), channel(color.green), channel(color.blue));
  return text;
}

// The view points at a string literal and stays valid for the whole run. The rules set no colours,
// since those depend on the palette and come from articleThemeCss.
std::string_view articleMasterCss() {
  return R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article, aside, nav, figure, figcaption,
main, details, summary { display: block; }
head, script, style, link, meta, title, template, noscript, iframe, frame, object, embed, form, input, button,
select, textarea, video, audio, canvas { display: none; }
li { display: list-item; }
img { display: block; }
table { display: table; border-spacing: 0; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; vertical-align: inherit; text-align: left; }
th { font-weight: bold; }
caption { display: table-caption; text-align: center; }
body { margin: 0; line-height: 1.55; }
p, dl, pre, blockquote, figure { margin: 0 0 12px 0; }
h1 { font-size: 22px; font-weight: bold; margin: 24px 0 10px 0; }
h2, h3, h4, h5, h6 { font-weight: bold; }
h4, h5, h6 { margin: 14px 0 6px 0; }
ul, ol { margin: 0 0 12px 0; padding-left: 24px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul { list-style-type: circle; }
b, strong { font-weight: bold; }
i, em, cite, var { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
small { font-size: smaller; }
big { font-size: larger; }
br { display: block; }
hr { border-top: 1px solid; margin: 12px 0; height: 0; }
center { text-align: center; }
blockquote { padding-left: 12px; border-left: 2px solid; }
)css";
}

std::string articleThemeCss(const theme::AppPalette& palette) {
  const bool dark = palette.brightness == theme::Brightness::dark;
  const std::string primary = cssHex(palette.textPrimary);
  const std::string border = cssHex(palette.border);
  std::string css;
  // Names the class of the theme not in use: the dark palette hides ".shot-light", the light one
  // ".shot-dark".
  css += std::string(dark ? ".shot-light" : ".shot-dark") + " { display: none !important; }\n";
  css += "h2 { font-size: 18px !important; margin: 22px 0 8px 0 !important; color: " + primary + " !important; }\n";
  css += "h3 { font-size: 16px !important; margin: 18px 0 6px 0 !important; color: " + primary + " !important; }\n";
  css += "a { color: " + cssHex(palette.accent) + " !important; text-decoration: none !important; }\n";
  css += "table { border-collapse: collapse !important; margin: 10px 0 !important; }\n";
  css += "th { border: 1px solid " + border + " !important; padding: 6px 8px !important; color: " + primary +
         " !important; }\n";
  css += "td { border: 1px solid " + border + " !important; padding: 6px 8px !important; }\n";
  css += "li { margin: 0 0 4px 0 !important; }\n";
  // The renderer draws a rule without a colour in black, which the dark page swallows.
  css += "hr { border-top-color: " + border + " !important; }\n";
  css += "blockquote { border-left-color: " + border + " !important; }\n";
  return css;
}

BodyLink bodyLinkFor(std::string_view address) {
  // Articles are tried first: a site path that articleFromAddress recognises would otherwise match
  // the "/" rule below and open in the browser.
  if (auto article = articleFromAddress(address)) return *article;
  if (address.starts_with("mailto:")) return BodyLinkMail{std::string(address)};
  if (address.starts_with("/")) return BodyLinkWeb{std::string(Site::kOrigin) + std::string(address)};
  // Whatever matched nothing above is passed on unchanged as a web address. The mailto test is
  // case-sensitive, so "MAILTO:" ends here too.
  return BodyLinkWeb{std::string(address)};
}

}  // namespace zelvo
