/*
 * Checks the pure functions that decide how a text field looks: padding, floating label,
 * accessible name, character counter, outline. Inputs are plain values and no widget is built, so
 * each expectation is arithmetic or a choice between options. The outline tests take their colours
 * from the palettes, so a changed palette colour does not break them, while the paddings and the
 * glow strength of 0.14 are written out as numbers.
 */
#include "core/theme/text_field_look.h"

#include <gtest/gtest.h>

#include "core/theme/app_palette.h"
#include "core/theme/app_text.h"

namespace zelvo::theme {
namespace {

// Compares side by side with a tolerance, because values such as 10.6 come from floating-point
// products and divisions and need not be exact.
void expectInsets(const Insets& actual, const Insets& expected) {
  EXPECT_NEAR(actual.left, expected.left, 1e-9);
  EXPECT_NEAR(actual.top, expected.top, 1e-9);
  EXPECT_NEAR(actual.right, expected.right, 1e-9);
  EXPECT_NEAR(actual.bottom, expected.bottom, 1e-9);
}

TEST(TextFieldLookTest, PaddingCentresOneLine) {
  expectInsets(fieldPadding(AppText::body(), 52, 16), {16, 14.5, 0, 14.5});
  // The expected padding is one less than half of the spare height: (40 - 16.8) / 2 = 11.6, less 1
  // gives 10.6 above and below.
  expectInsets(fieldPadding(std::nullopt, std::nullopt, 40), {0, 10.6, 0, 10.6});  // 14 x 1.2 when unset
  // The line is 30 x 2 = 60 high in a field of 20, so the raw padding would be negative.
  expectInsets(fieldPadding(30, 2, 20), {0, 0, 0, 0});                              // clamped at zero

  expectInsets(fieldContentInsets(false, false), {16, 14.5, 0, 14.5});
  // The shift moves 7 from bottom to top, 14.5 + 7 and 14.5 - 7, so the sum stays 29 and the field
  // keeps its height.
  expectInsets(fieldContentInsets(false, true), {16, 21.5, 0, 7.5});  // the floating label shifts the text by 7
  expectInsets(fieldContentInsets(true, false), {16, 14, 0, 14});
  // With the first flag set, the label adds 9 at the top and takes nothing from the bottom, so
  // here the total grows.
  expectInsets(fieldContentInsets(true, true), {16, 23, 0, 14});
}

TEST(TextFieldLookTest, LabelNameAndCounter) {
  const std::optional<std::string> label = "Phone name";
  const std::optional<std::string> hint = "Pixel";
  const std::optional<std::string> none;
  EXPECT_EQ(floatingText(label, hint, false, false), none) << "an empty field shows only the hint";
  EXPECT_EQ(floatingText(label, hint, false, true), label);
  EXPECT_EQ(floatingText(none, hint, false, true), hint);
  EXPECT_EQ(floatingText(label, hint, true, true), none) << "a hidden label never floats";

  EXPECT_EQ(fieldAccessibleName(label, hint, false), label);
  // Without a label the hint becomes the name just when the last argument allows it; otherwise the
  // field has no name.
  EXPECT_EQ(fieldAccessibleName(none, hint, false), none);
  EXPECT_EQ(fieldAccessibleName(none, hint, true), hint);

  struct Case {
    int length;
    std::optional<FieldCounter> counter;
  };
  // With a limit of 100 the counter appears at 80, and its flag turns true at 100. Going over is
  // reported as it is, 110/100, not capped.
  const Case cases[] = {{79, std::nullopt}, {80, FieldCounter{"80/100", false}}, {99, FieldCounter{"99/100", false}},
                        {100, FieldCounter{"100/100", true}}, {110, FieldCounter{"110/100", true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(fieldCounter(c.length, 100), c.counter);
  }
  EXPECT_EQ(fieldCounter(500, std::nullopt), std::nullopt);
}

TEST(TextFieldLookTest, OutlineFollowsErrorThenFocus) {
  const AppPalette& palette = AppPalette::dark();
  EXPECT_EQ(fieldOutline(palette, false, false), (FieldOutline{palette.border, std::nullopt}));
  EXPECT_EQ(fieldOutline(palette, false, true), (FieldOutline{palette.accent, palette.accent.withAlpha(0.14)}));
  EXPECT_EQ(fieldOutline(palette, true, true), (FieldOutline{palette.error, std::nullopt}))
      << "an error keeps its border while focused, without the glow";
}


TEST(TextFieldLookTest, OutlineChangesPassThroughTheValuesBetween) {
  const AppPalette& palette = AppPalette::light();
  const FieldOutline rest = fieldOutline(palette, false, false);
  const FieldOutline focused = fieldOutline(palette, false, true);
  const FieldOutline failed = fieldOutline(palette, true, false);
  // The ends must compare equal exactly, absent glow included, or a finished transition would
  // differ from the resting look.
  EXPECT_EQ(lerpOutline(rest, failed, 0), rest);
  EXPECT_EQ(lerpOutline(rest, failed, 1), failed);
  EXPECT_EQ(lerpOutline(rest, failed, 7), failed) << "past the end is the end";

  const FieldOutline half = lerpOutline(rest, failed, 0.5);
  EXPECT_DOUBLE_EQ(half.border.red, (rest.border.red + failed.border.red) / 2);
  EXPECT_DOUBLE_EQ(half.border.green, (rest.border.green + failed.border.green) / 2);
  EXPECT_FALSE(half.glow.has_value());

  // The focus glow fades in and out in the accent, never in another colour.
  const FieldOutline in = lerpOutline(rest, focused, 0.25);
  ASSERT_TRUE(in.glow.has_value());
  EXPECT_EQ(in.glow->withAlpha(1), palette.accent.withAlpha(1));
  // A missing glow counts as the accent at alpha 0, so a quarter of the way in gives 0.14 x 0.25 =
  // 0.035.
  EXPECT_DOUBLE_EQ(in.glow->alpha, 0.14 * 0.25);
  const FieldOutline out = lerpOutline(focused, failed, 0.75);
  ASSERT_TRUE(out.glow.has_value());
  // Three quarters of the way out leaves the same 0.035, within rounding.
  EXPECT_NEAR(out.glow->alpha, 0.14 * 0.25, 1e-12);
}

}  // namespace
}  // namespace zelvo::theme
