/*
 * Checks the two palettes, the getters that read whichever is current, and the shadows and
 * gradients derived from it. The current palette is shared state: `setPalette` swaps it, and
 * getters and shadow functions called afterwards give new values, while colours already read stay
 * as they were. Tests therefore set the palette before reading and rely on the fixture to put dark
 * back. Base colours are compared as packed ARGB, derived ones as fractions or as the result of
 * the same mixing function.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/theme/app_colors.h"
#include "core/theme/shadows.h"

namespace zelvo::theme {
namespace {

// Every test leaves the dark palette current, as the app starts.
class PaletteTest : public ::testing::Test {
 protected:
  // This runs even when an ASSERT ends a test early, so a failure under the light palette does not
  // spill into the next test.
  void TearDown() override { AppColors::setPalette(AppPalette::dark()); }
};

TEST_F(PaletteTest, StartsWithTheDarkPalette) {
  EXPECT_EQ(AppColors::palette(), AppPalette::dark());
  EXPECT_EQ(AppColors::bg().argb(), 0xFF0E1309u);
  EXPECT_TRUE(AppColors::isDark());
}

TEST_F(PaletteTest, GettersReadTheCurrentPalette) {
  struct Case {
    const char* role;
    // Holding the getter rather than its result delays the read until after each swap; a stored
    // colour would stay that of the palette current when the table was built.
    std::function<Color()> read;
    std::uint32_t dark;
    std::uint32_t light;
  };
  const Case cases[] = {
      {"bg", AppColors::bg, 0xFF0E1309, 0xFFFFFFFF},
      {"surface3", AppColors::surface3, 0xFF212A16, 0xFFE3E0D8},
      {"accent", AppColors::accent, 0xFFD2B667, 0xFF2D3A1F},
      {"onAccent", AppColors::onAccent, 0xFF1B2113, 0xFFFFFFFF},
      {"textMuted", AppColors::textMuted, 0xFFB0B69F, 0xFF4A5A3B},
      {"maintenance", AppColors::maintenance, 0xFFE0C87F, 0xFF3E5029},
      {"trackStrong", AppColors::trackStrong, 0x24FFFFFF, 0x1F000000},
      {"scrim", AppColors::scrim, 0x80000000, 0x4D000000},
      {"edgeLitStrong", AppColors::edgeLitStrong, 0x24FFFFFF, 0x8CFFFFFF},
      {"focusRing", AppColors::focusRing, 0xFFF4F1E8, 0xFF2D3A1F},
      {"statusText", AppColors::statusText, 0xFFC6C9B5, 0xFF3A4A2A},
      {"accentSoft", AppColors::accentSoft, 0x24D2B667, 0x1F2D3A1F},  // alpha 0.14 (36) and 0.12 (31)
      {"onlineSoft", AppColors::onlineSoft, 0x1F8CC077, 0x1C2F5A26},
      {"warningSoft", AppColors::warningSoft, 0x1FE2914A, 0x1C8A4A12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    AppColors::setPalette(AppPalette::dark());
    EXPECT_EQ(c.read().argb(), c.dark);
    AppColors::setPalette(AppPalette::light());
    EXPECT_EQ(c.read().argb(), c.light);
  }
  EXPECT_EQ(AppPalette::dark().borderStrong.argb(), 0xFF737C62u);
  EXPECT_EQ(AppPalette::light().borderStrong.argb(), 0xFF76836Au);
}

TEST_F(PaletteTest, SwappingToTheCurrentPaletteChangesNothing) {
  // The result tells whether the palette changed, so these calls depend on their order. The first
  // returns false because dark is already current.
  EXPECT_FALSE(AppColors::setPalette(AppPalette::dark()));
  EXPECT_TRUE(AppColors::setPalette(AppPalette::light()));
  EXPECT_FALSE(AppColors::isDark());
  EXPECT_FALSE(AppColors::setPalette(AppPalette::light()));
  EXPECT_TRUE(AppColors::setPalette(AppPalette::dark()));
}

TEST_F(PaletteTest, SoftColoursReplaceAlphaRatherThanMultiplyIt) {
  // The starting alpha is 0x10, about 0.063. Multiplying would give about 0.009, so a result of
  // exactly 0.14 shows that the old alpha is dropped.
  const Color translucent = Color::fromArgb(0x10D2B667);
  EXPECT_DOUBLE_EQ(translucent.withAlpha(0.14).alpha, 0.14);
  EXPECT_DOUBLE_EQ(AppColors::accentSoft().alpha, 0.14);
}

TEST_F(PaletteTest, ShadowsScaleWithThePalette) {
  struct Case {
    const char* name;
    std::function<std::vector<BoxShadow>()> read;
    double alpha;
    double offsetY;
    double blur;
  };
  const Case cases[] = {
      {"card", Shadows::card, 0.35, 10, 28},      {"sheet", Shadows::sheet, 0.45, -12, 40},
      {"toast", Shadows::toast, 0.40, 12, 32},    {"orb", Shadows::orb, 0.40, 8, 24},
      {"control", Shadows::control, 0.20, 3, 10},
  };
  for (const Case& c : cases) {
    for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
      SCOPED_TRACE(std::string(c.name) + (palette == &AppPalette::dark() ? " dark" : " light"));
      AppColors::setPalette(*palette);
      const auto shadows = c.read();
      // A fatal check, because `front()` on an empty vector is undefined.
      ASSERT_EQ(shadows.size(), 1u);
      const BoxShadow& shadow = shadows.front();
      EXPECT_DOUBLE_EQ(shadow.color.alpha, c.alpha * palette->shadowStrength);
      // Setting alpha to 1 leaves only the colour to compare, so the shadow must be pure black
      // whatever its strength.
      EXPECT_EQ(shadow.color.withAlpha(1).argb(), 0xFF000000u);
      EXPECT_EQ(shadow.offsetX, 0);
      EXPECT_EQ(shadow.offsetY, c.offsetY);
      EXPECT_EQ(shadow.blurRadius, c.blur);
      EXPECT_EQ(shadow.spreadRadius, 0);
    }
  }
  AppColors::setPalette(AppPalette::light());
  // The light strength works out as 0.105 / 0.35 = 0.3. This literal guards the strength itself,
  // which the loop above reads from the palette and so cannot check.
  EXPECT_NEAR(Shadows::card().front().color.alpha, 0.105, 1e-12);
}

TEST_F(PaletteTest, GlowIgnoresTheColoursOwnAlpha) {
  AppColors::setPalette(AppPalette::light());
  // The three inputs differ only in their alpha byte and must give the same glow, even the fully
  // transparent one. In the light palette the requested 0.45 is scaled by 0.45 to 0.2025; in the
  // dark one 0.28 stays 0.28.
  for (const std::uint32_t argb : {0xFFD2B667u, 0x00D2B667u, 0x40D2B667u}) {
    const auto glow = Shadows::glow(Color::fromArgb(argb), 0.45, 18);
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_NEAR(glow.front().color.alpha, 0.2025, 1e-12);
    EXPECT_EQ(glow.front().color.withAlpha(1).argb(), 0xFFD2B667u);
    EXPECT_EQ(glow.front().offsetY, 6);
    EXPECT_EQ(glow.front().blurRadius, 18);
  }
  AppColors::setPalette(AppPalette::dark());
  EXPECT_DOUBLE_EQ(Shadows::glow(AppColors::accent(), 0.28, 12).front().color.alpha, 0.28);
}

TEST_F(PaletteTest, DarkSurfacesAreLitAndLightOnesShaded) {
  EXPECT_NEAR(relativeLuminance(AppPalette::dark().surface1), 0.00914, 5e-5);
  EXPECT_NEAR(relativeLuminance(AppPalette::dark().bg), 0.00579, 5e-5);
  EXPECT_NEAR(relativeLuminance(AppPalette::light().surface1), 0.8957, 5e-5);
  EXPECT_DOUBLE_EQ(relativeLuminance(AppPalette::light().bg), 1.0);
  // In the dark palette the surface is brighter than the background, 0.00914 against 0.00579, and
  // counts as raised. In the light one it is darker, 0.8957 against 1.0, and does not.
  EXPECT_TRUE(AppPalette::dark().isRaised());
  EXPECT_FALSE(AppPalette::light().isRaised());

  // Dark is still current here. The sheen keeps the surface colour at the bottom and changes only
  // the top: lighter in the dark palette, darker in the light one.
  const Color surface = AppColors::surface1();
  const VerticalGradient darkSheen = AppColors::sheen(surface, 0.03);
  EXPECT_EQ(darkSheen.bottom, surface);
  EXPECT_EQ(darkSheen.top, lift(surface, 0.03));
  EXPECT_GT(darkSheen.top.red, surface.red);

  AppColors::setPalette(AppPalette::light());
  const Color lightSurface = AppColors::surface1();
  const VerticalGradient lightSheen = AppColors::sheen(lightSurface, 0.03);
  EXPECT_EQ(lightSheen.top, shade(lightSurface, 0.03));
  EXPECT_LT(lightSheen.top.red, lightSurface.red);
}

TEST_F(PaletteTest, MixesWorkOnAllFourComponents) {
  // Lifting mixes towards opaque white and shading towards opaque black, alpha included. Halfway
  // from clear black to opaque white is 0.5 in all four components, and clear white shaded by half
  // lands on the same colour.
  const Color half = lift(Color::fromArgb(0x00000000), 0.5);
  EXPECT_EQ(half, (Color{0.5, 0.5, 0.5, 0.5}));
  const Color shaded = shade(Color::fromArgb(0x00FFFFFF), 0.5);
  EXPECT_EQ(shaded, (Color{0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(AppColors::fill(AppColors::accent()).top, lift(AppColors::accent(), 0.1));
  EXPECT_EQ(AppColors::fill(AppColors::accent()).bottom, AppColors::accent());

  // Half-transparent white over opaque black catches half the light; an opaque base stays opaque.
  const VerticalGradient border = AppColors::litBorder(Color::fromArgb(0xFF000000), Color{1, 1, 1, 0.5});
  EXPECT_EQ(border.top, (Color{0.5, 0.5, 0.5, 1}));
  EXPECT_EQ(border.bottom.argb(), 0xFF000000u);
}

}  // namespace
}  // namespace zelvo::theme
