/*
 * Checks the steps that fit an article's HTML body to the app: image sources made absolute,
 * pictures for the other theme recognised, a stylesheet built from the palette, and link addresses
 * sorted into in-app articles, mail and web. The functions work on plain text and return values,
 * so each table pairs an input with its exact result.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/learn/article_body.h"
#include "core/theme/app_palette.h"

namespace zelvo {
namespace article_body_test {

using theme::AppPalette;
using theme::Color;

// The rewrite matches text and does not parse tags. It needs lower-case src or srcset, an equals
// sign, a quote and one slash with nothing between them, which is why the same characters inside a
// paragraph change too. In a srcset only the first address directly follows the quote, so the
// second stays relative. A double slash already names a host and is left alone.
TEST(ArticleBody, AbsoluteImagesRewritesOnlyQuotedSiteRelativeSources) {
  const struct {
    const char* html;
    const char* expected;
  } cases[] = {
      {R"(<img src="/img/a.png">)", R"(<img src="https://zelvo.cloud/img/a.png">)"},
      {R"(<img src='/img/a.png'>)", R"(<img src='https://zelvo.cloud/img/a.png'>)"},
      {R"(<img srcset="/a.png 1x, /b.png 2x">)", R"(<img srcset="https://zelvo.cloud/a.png 1x, /b.png 2x">)"},
      {R"(<img src="//cdn.example/a.png">)", R"(<img src="//cdn.example/a.png">)"},
      {R"(<img src=/a.png>)", R"(<img src=/a.png>)"},
      {R"(<img SRC="/a.png">)", R"(<img SRC="/a.png">)"},
      {R"(<img src = "/a.png">)", R"(<img src = "/a.png">)"},
      {R"(<img src="https://cdn.example/a.png">)", R"(<img src="https://cdn.example/a.png">)"},
      {R"(<a href="/kb/x">x</a><img src="/a.png"><img src="/b.png">)",
       R"(<a href="/kb/x">x</a><img src="https://zelvo.cloud/a.png"><img src="https://zelvo.cloud/b.png">)"},
      {R"(<p>src="/">)", R"(<p>src="https://zelvo.cloud/">)"},
      {"", ""},
      {"src", "src"},
      {"src=\"", "src=\""},
  };
  // The last two inputs end in the middle of a match and must come back unchanged, without a read
  // past the end.
  for (const auto& one : cases) EXPECT_EQ(absoluteImages(one.html), one.expected) << one.html;
}

// The second argument is the theme in use: when dark is true the search is for shot-light,
// otherwise for shot-dark. Names must match in full, so shot-darker and xshot-light do not count,
// and a tab separates classes as a space does.
TEST(ArticleBody, OtherThemeLooksForTheOtherThemesClassAmongWholeClasses) {
  const struct {
    const char* classes;
    bool dark;
    bool other;
  } cases[] = {
      {"shot-light", true, true},    {"shot-light", false, false}, {"shot-dark", false, true},
      {"shot-dark", true, false},    {"wide shot-dark big", false, true}, {"shot-darker", false, false},
      {"xshot-light", true, false},  {"", true, false},               {"shot-light\tshot-dark", false, true},
  };
  for (const auto& one : cases) EXPECT_EQ(otherTheme(one.classes, one.dark), one.other) << one.classes << one.dark;
}

TEST(ArticleBody, HexIsSixLowerCaseDigitsWithoutAlpha) {
  EXPECT_EQ(cssHex(Color::fromArgb(0xFFD2B667)), "#d2b667");
  // Leading zeros are kept, so a red of 0 prints as 00, and the alpha of 0x80 leaves no trace.
  EXPECT_EQ(cssHex(Color::fromArgb(0x80000A0B)), "#000a0b");
  EXPECT_EQ(cssHex(Color::fromArgb(0xFFFFFFFF)), "#ffffff");
}

TEST(ArticleBody, ThemeStylesUseThePalettesColoursAndHideTheOtherTheme) {
  for (const AppPalette& palette : {AppPalette::dark(), AppPalette::light()}) {
    const bool dark = palette.brightness == theme::Brightness::dark;
    const std::string css = articleThemeCss(palette);
    EXPECT_NE(css.find(std::string(dark ? ".shot-light" : ".shot-dark") + " { display: none"), std::string::npos);
    // The theme in use must not be named at all; a rule for it, even a harmless one, fails the
    // test.
    EXPECT_EQ(css.find(dark ? ".shot-dark" : ".shot-light"), std::string::npos);
    // The rules are compared as exact text up to the colour, so changed spacing or a new order of
    // properties fails here even if the page looks the same.
    EXPECT_NE(css.find("h2 { font-size: 18px !important; margin: 22px 0 8px 0 !important; color: " +
                       cssHex(palette.textPrimary)),
              std::string::npos);
    EXPECT_NE(css.find("a { color: " + cssHex(palette.accent)), std::string::npos);
    EXPECT_NE(css.find("td { border: 1px solid " + cssHex(palette.border)), std::string::npos);
  }
}

// An article link needs a section and a slug: /kb alone goes to the web. Site-relative addresses
// are completed with the site's origin first, and a mail address keeps its subject.
TEST(ArticleBody, LinksGoToArticlesMailOrTheBrowser) {
  const struct {
    const char* address;
    BodyLink expected;
  } cases[] = {
      {"https://zelvo.cloud/kb/open-a-phone", ArticleRef{ArticleKind::guide, "open-a-phone"}},
      {"/news/phone-groups", ArticleRef{ArticleKind::news, "phone-groups"}},
      {"mailto:help@zelvo.cloud?subject=Hi", BodyLinkMail{"mailto:help@zelvo.cloud?subject=Hi"}},
      {"/pricing", BodyLinkWeb{"https://zelvo.cloud/pricing"}},
      {"/kb", BodyLinkWeb{"https://zelvo.cloud/kb"}},
      {"https://example.com/x", BodyLinkWeb{"https://example.com/x"}},
      {"javascript:alert(1)", BodyLinkWeb{"javascript:alert(1)"}},
      {"file:///etc/passwd", BodyLinkWeb{"file:///etc/passwd"}},
  };
  for (const auto& one : cases) EXPECT_EQ(bodyLinkFor(one.address), one.expected) << one.address;
}

}  // namespace article_body_test
}  // namespace zelvo
