/*
 * Builds the text styles of the app from three font faces and the current palette. The named
 * styles are fixed settings passed to a face builder, and the builders share one helper that fills
 * in the common fields. Colours are read on each call, so a style kept across a palette swap holds
 * the old ones. onDevice is applied afterwards, to a finished style.
 */
#include "core/theme/app_text.h"

#include <algorithm>

#include "core/theme/app_colors.h"

namespace zelvo::theme {
namespace {

TextStyle base(std::string family, int weight, double size, double lineHeight, Color color) {
  TextStyle style;
  style.family = std::move(family);
  style.weight = weight;
  style.size = size;
  // Callers give the line height in pixels, while the style stores a multiple of the size: 21 over
  // 14.5 is about 1.45. A size of zero falls back to 1 rather than dividing by it.
  style.height = size > 0 ? lineHeight / size : 1;
  style.color = color;
  return style;
}

}  // namespace

TextStyle AppText::bodyFace(int weight, double size, double lineHeight, BodyOptions options) {
  TextStyle style = base("Sora", weight, size, lineHeight, options.color.value_or(AppColors::textPrimary()));
  style.letterSpacing = options.letterSpacing;
  // The weight goes both into the style's weight field and onto the font's "wght" axis; change
  // them together.
  style.variations = {{"wght", static_cast<double>(weight)}};
  if (options.tabular) style.features = {{"tnum", 1}};
  return style;
}

// Takes no colour option: a display style starts in textPrimary, and withColor changes it
// afterwards.
TextStyle AppText::displayFace(int weight, double size, double lineHeight, DisplayOptions options) {
  TextStyle style = base("Fraunces", weight, size, lineHeight, AppColors::textPrimary());
  style.letterSpacing = options.letterSpacing;
  // The optical size is limited to 9..144 while the drawn size is not: a 200 pixel style gets
  // "opsz" 144.
  style.variations = {{"wght", static_cast<double>(weight)}, {"opsz", std::clamp(size, 9.0, 144.0)}};
  return style;
}

// The weight is fixed at 400, and no variation axes or letter spacing are set.
TextStyle AppText::monoFace(double size, double lineHeight, MonoOptions options) {
  return base("SpaceMono", 400, size, lineHeight, options.color.value_or(AppColors::textSecondary()));
}

// The four largest display styles tighten their letters by roughly 0.8% of the size: 28 × 0.008 is
// about 0.22. The headings below them leave the spacing unset.
TextStyle AppText::displaySm() { return displayFace(700, 28, 34, {.letterSpacing = -0.22}); }
TextStyle AppText::title() { return displayFace(700, 24, 30, {.letterSpacing = -0.19}); }
TextStyle AppText::titleSm() { return displayFace(700, 22, 28, {.letterSpacing = -0.18}); }
TextStyle AppText::titleXs() { return displayFace(700, 20, 26, {.letterSpacing = -0.16}); }
TextStyle AppText::heading() { return displayFace(600, 18, 24); }
TextStyle AppText::headingSm() { return displayFace(600, 16, 21); }
TextStyle AppText::headingXs() { return displayFace(600, 15, 20); }
TextStyle AppText::body() { return bodyFace(400, 14.5, 21); }
TextStyle AppText::bodySm() { return bodyFace(400, 13.5, 20, {.color = AppColors::textSecondary()}); }
TextStyle AppText::bodyXs() { return bodyFace(400, 12.5, 19.5, {.color = AppColors::textSecondary()}); }
TextStyle AppText::caption() { return bodyFace(400, 12, 16, {.color = AppColors::textSecondary()}); }
TextStyle AppText::footnote() { return bodyFace(400, 11.5, 16, {.color = AppColors::textMuted()}); }
TextStyle AppText::rowTitle() { return bodyFace(500, 13.5, 17); }
TextStyle AppText::label() { return bodyFace(500, 12.5, 17, {.color = AppColors::textSecondary()}); }
TextStyle AppText::labelStrong() { return bodyFace(600, 12.5, 17); }
TextStyle AppText::meta() { return bodyFace(500, 12, 16, {.color = AppColors::textSecondary(), .tabular = true}); }
TextStyle AppText::metaXs() { return bodyFace(500, 11, 15, {.color = AppColors::textMuted(), .tabular = true}); }
TextStyle AppText::sectionLabel() {
  return bodyFace(600, 12, 16, {.color = AppColors::textMuted(), .letterSpacing = 0.1});
}
// Derived from sectionLabel, so a change of its size, weight or spacing carries over; the colour
// alone differs.
TextStyle AppText::eyebrow() { return sectionLabel().withColor(AppColors::textSecondary()); }
// Small text is spaced out instead of tightened: 0.84 is 8% of 10.5.
TextStyle AppText::micro() { return bodyFace(600, 10.5, 13, {.letterSpacing = 0.84}); }
TextStyle AppText::badge() { return bodyFace(600, 11, 12); }
TextStyle AppText::chip() { return bodyFace(600, 12, 13); }
TextStyle AppText::buttonSm() { return bodyFace(600, 13.5, 15); }
TextStyle AppText::button() { return bodyFace(600, 14.5, 16); }
TextStyle AppText::buttonLg() { return bodyFace(600, 15.5, 17); }
TextStyle AppText::dataS() { return bodyFace(600, 12, 16, {.tabular = true}); }
TextStyle AppText::dataM() { return bodyFace(600, 14, 18, {.tabular = true}); }
TextStyle AppText::dataL() { return bodyFace(600, 28, 32, {.letterSpacing = -0.5, .tabular = true}); }
TextStyle AppText::dataXL() { return bodyFace(700, 30, 36, {.letterSpacing = -0.6, .tabular = true}); }
TextStyle AppText::code() { return monoFace(12, 16); }
TextStyle AppText::codeXs() { return monoFace(10.5, 15, {.color = AppColors::textMuted()}); }

TextStyle AppText::link() { return link(labelStrong()); }

// Overrides the colour of `base`, so links look alike whatever style they start from; its family,
// size and weight are not touched here.
TextStyle AppText::link(const TextStyle& base) {
  TextStyle style = base.withColor(AppColors::textPrimary());
  style.underline = true;
  style.underlineColor = AppColors::textPrimary();
  style.underlineThickness = 1.4;
  return style;
}

TextStyle onDevice(const TextStyle& style) {
  // In the dark palette the text roles already have the values wanted, so the style passes
  // through.
  if (AppColors::isDark()) return style;
  const AppPalette& light = AppPalette::light();
  const AppPalette& dark = AppPalette::dark();
  // Roles are recognised by exact colour value. A role colour with a changed alpha no longer
  // matches and is kept, while the light accent, which has the same value as the light
  // textPrimary, is mapped as well.
  for (const auto role : {&AppPalette::textPrimary, &AppPalette::textSecondary, &AppPalette::textMuted}) {
    if (style.color == light.*role) return style.withColor(dark.*role);
  }
  return style;
}

}  // namespace zelvo::theme
