/*
 * Pins the text styles to their font, size, line height and colour, and checks the helpers that
 * derive one style from another. Styles take their colours from the active palette, which is
 * global state in AppColors, at the moment they are read. A test that switches to the light
 * palette therefore affects every later read until the fixture puts the dark one back.
 */
#include "core/theme/app_text.h"

#include <gtest/gtest.h>

#include "core/theme/app_colors.h"

namespace zelvo::theme {
namespace {

class AppTextTest : public ::testing::Test {
 protected:
  // Runs after each test, even one that failed, so a light palette never leaks into the next test.
  // The expectations for the dark palette rely on this.
  void TearDown() override { AppColors::setPalette(AppPalette::dark()); }
};

TEST_F(AppTextTest, NamedStylesFollowTheScale) {
  struct Case {
    const char* name;
    TextStyle style;
    const char* family;
    int weight;
    double size;
    double lineHeight;
    std::uint32_t color;
    std::optional<double> letterSpacing;
    bool tabular;
  };
  const AppPalette& dark = AppPalette::dark();
  // The styles are built here, while the dark palette is active, so their colours can be compared
  // with its roles.
  const Case cases[] = {
      {"displaySm", AppText::displaySm(), "Fraunces", 700, 28, 34, dark.textPrimary.argb(), -0.22, false},
      {"heading", AppText::heading(), "Fraunces", 600, 18, 24, dark.textPrimary.argb(), std::nullopt, false},
      {"body", AppText::body(), "Sora", 400, 14.5, 21, dark.textPrimary.argb(), std::nullopt, false},
      {"bodyXs", AppText::bodyXs(), "Sora", 400, 12.5, 19.5, dark.textSecondary.argb(), std::nullopt, false},
      {"footnote", AppText::footnote(), "Sora", 400, 11.5, 16, dark.textMuted.argb(), std::nullopt, false},
      {"metaXs", AppText::metaXs(), "Sora", 500, 11, 15, dark.textMuted.argb(), std::nullopt, true},
      {"sectionLabel", AppText::sectionLabel(), "Sora", 600, 12, 16, dark.textMuted.argb(), 0.1, false},
      {"eyebrow", AppText::eyebrow(), "Sora", 600, 12, 16, dark.textSecondary.argb(), 0.1, false},
      {"micro", AppText::micro(), "Sora", 600, 10.5, 13, dark.textPrimary.argb(), 0.84, false},
      {"dataXL", AppText::dataXL(), "Sora", 700, 30, 36, dark.textPrimary.argb(), -0.6, true},
      {"code", AppText::code(), "SpaceMono", 400, 12, 16, dark.textSecondary.argb(), std::nullopt, false},
      {"codeXs", AppText::codeXs(), "SpaceMono", 400, 10.5, 15, dark.textMuted.argb(), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.style.family, c.family);
    EXPECT_EQ(c.style.weight, c.weight);
    EXPECT_DOUBLE_EQ(c.style.size, c.size);
    EXPECT_DOUBLE_EQ(c.style.lineHeight(), c.lineHeight);
    EXPECT_EQ(c.style.color.argb(), c.color);
    EXPECT_EQ(c.style.letterSpacing, c.letterSpacing);
    EXPECT_EQ(c.style.hasFeature("tnum"), c.tabular);
    EXPECT_FALSE(c.style.underline);
    // The monospaced family carries no variation axes, so its weight is only in the weight field.
    // The other families must repeat the weight on the "wght" axis, and the two have to agree.
    if (c.style.family == "SpaceMono") {
      EXPECT_TRUE(c.style.variations.empty());
    } else {
      EXPECT_EQ(c.style.variation("wght"), c.weight);
    }
  }
}

TEST_F(AppTextTest, DisplayOpticalSizeFollowsTheFontSizeWithinItsRange) {
  const TextStyle title = AppText::title();
  EXPECT_DOUBLE_EQ(title.size, 24);
  // The height is a factor of the font size: 24 times 1.25 gives a line of 30.
  EXPECT_DOUBLE_EQ(title.height, 1.25);
  EXPECT_EQ(title.variation("opsz"), 24);
  // The optical size is clamped to 9 at the bottom and, below, to 144 at the top. The font size
  // itself is not clamped and stays 150.
  EXPECT_EQ(AppText::displayFace(700, 8, 10).variation("opsz"), 9);
  const TextStyle huge = AppText::displayFace(700, 150, 160);
  EXPECT_EQ(huge.variation("opsz"), 144);
  EXPECT_DOUBLE_EQ(huge.size, 150);
  // The text family has no optical size, so the lookup comes back empty.
  EXPECT_FALSE(AppText::body().variation("opsz"));
}

TEST_F(AppTextTest, StylesAreBuiltFromThePaletteAtEachRead) {
  EXPECT_EQ(AppText::body().color, AppPalette::dark().textPrimary);
  // Only reads after this call see the light palette.
  AppColors::setPalette(AppPalette::light());
  EXPECT_EQ(AppText::body().color, AppPalette::light().textPrimary);
  EXPECT_EQ(AppText::code().color, AppPalette::light().textSecondary);
}

TEST_F(AppTextTest, ResizingKeepsTheLineHeightFactor) {
  // The caption is 12 high on a line of 16, a factor of 4/3, so at size 24 the line grows to 32.
  // Calling withLineHeight instead sets the line in absolute units.
  const TextStyle caption = AppText::caption().withSize(24);
  EXPECT_DOUBLE_EQ(caption.lineHeight(), 32);
  EXPECT_DOUBLE_EQ(AppText::caption().withLineHeight(18).lineHeight(), 18);
}

TEST_F(AppTextTest, LinkIsUnderlinedInPrimaryText) {
  const TextStyle link = AppText::link();
  EXPECT_TRUE(link.underline);
  EXPECT_EQ(link.color, AppColors::textPrimary());
  EXPECT_EQ(link.underlineColor, AppColors::textPrimary());
  EXPECT_DOUBLE_EQ(link.underlineThickness, 1.4);
  EXPECT_EQ(link.weight, 600);
  // A base style passed in decides the size of the link.
  EXPECT_DOUBLE_EQ(AppText::link(AppText::caption()).size, 12);
}

TEST_F(AppTextTest, OnDeviceRecoloursOnlyTheLightTextRoles) {
  // Built before the switch, so it keeps the dark accent. Under the light palette that colour
  // equals none of the light text roles, and the last check expects it back unchanged.
  const TextStyle accentText = AppText::body().withColor(AppColors::accent());
  EXPECT_EQ(onDevice(AppText::caption()), AppText::caption());  // dark palette: unchanged

  AppColors::setPalette(AppPalette::light());
  EXPECT_EQ(onDevice(AppText::body()).color.argb(), 0xFFF4F1E8u);
  EXPECT_EQ(onDevice(AppText::caption()).color.argb(), 0xFFC6C9B5u);
  EXPECT_EQ(onDevice(AppText::footnote()).color.argb(), 0xFFB0B69Fu);
  // Colours are compared by value: the light accent is the light textPrimary, so it is re-coloured too.
  EXPECT_EQ(onDevice(AppText::body().withColor(AppColors::accent())).color.argb(), 0xFFF4F1E8u);
  // The online colour is not a text role, so the entire style must come back equal.
  const TextStyle online = AppText::body().withColor(AppColors::online());
  EXPECT_EQ(onDevice(online), online);
  EXPECT_EQ(onDevice(accentText), accentText);
}

}  // namespace
}  // namespace zelvo::theme
