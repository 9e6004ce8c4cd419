/*
 * Checks how pressable controls look in their states: focus ring, hover tint, chips, switches and
 * buttons. The functions take the palette or brightness as an argument, so no test here has to set
 * a current palette. Optional results mean that nothing is drawn, which is why several checks ask
 * only whether a value exists.
 */
#include "core/theme/press_look.h"

#include <gtest/gtest.h>

namespace zelvo::theme {
namespace {

TEST(PressLook, FocusRingSitsTheGapOutsideOrInsideTheEdge) {
  struct Case {
    double gap;
    Box outline;
    double radius;
  };
  // The outline is the centre line of a stroke 2 wide, so it lies one further than the gap. A gap
  // of 2 moves it out by 3: x is -3, the width 100 + 6 and the radius 10 + 3. A gap of -2 moves it
  // in by 3, giving 94 and 7.
  const Case cases[] = {
      {2, {-3, -3, 106, 46}, 13},   // stroke 2..4 px outside
      {0, {-1, -1, 102, 42}, 11},
      {-2, {3, 3, 94, 34}, 7},      // stroke 2..4 px inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    const Box outline = focusRingOutline(100, 40, c.gap);
    EXPECT_EQ(outline, c.outline);
    EXPECT_DOUBLE_EQ(focusRingRadius(10, c.gap), c.radius);
    // The stroke's inner edge (gap >= 0) or outer edge (gap < 0) lies |gap| from the surface.
    const double edge = c.gap >= 0 ? -outline.x - kFocusRingStroke / 2 : outline.x - kFocusRingStroke / 2;
    EXPECT_DOUBLE_EQ(edge, c.gap >= 0 ? c.gap : -c.gap);
  }
}

TEST(PressLook, DisabledAndTintValues) {
  EXPECT_DOUBLE_EQ(disabledOpacity(Brightness::dark), 0.45);
  EXPECT_DOUBLE_EQ(disabledOpacity(Brightness::light), 0.58);
  const auto& palette = AppPalette::dark();
  // Without hover there is no tint, even when the last flag is set; that flag only raises 0.05 to
  // 0.08.
  EXPECT_FALSE(hoverTint(palette, false, true));
  EXPECT_EQ(hoverTint(palette, true, false), palette.textPrimary.withAlpha(0.05));
  EXPECT_EQ(hoverTint(palette, true, true), palette.textPrimary.withAlpha(0.08));
}

TEST(PressLook, RightClickOnlyFromAMouseWithExactlyTheSecondaryButton) {
  EXPECT_TRUE(isRightClickPress(true, 3, 0));
  EXPECT_FALSE(isRightClickPress(false, 3, 0));  // touch or stylus
  EXPECT_FALSE(isRightClickPress(true, 3, 1));   // primary already held
  EXPECT_FALSE(isRightClickPress(true, 1, 0));
}

TEST(PressLook, ChipLookFollowsSelectionAndAvailability) {
  for (const AppPalette* palette : {&AppPalette::dark(), &AppPalette::light()}) {
    const auto selected = ChipLook::decoration(true, *palette);
    // Fatal, since the next line dereferences the optional fill.
    ASSERT_TRUE(selected.fill);
    EXPECT_EQ(selected.fill->bottom, palette->accent);
    EXPECT_EQ(selected.border, palette->accent);
    EXPECT_EQ(ChipLook::decoration(false, *palette, true).border, palette->border.withAlpha(0.55));
    EXPECT_FALSE(ChipLook::decoration(false, *palette).fill);
    // Selection outranks being disabled for the ink: a selected chip keeps `onAccent`, and only an
    // unselected one turns muted.
    EXPECT_EQ(ChipLook::ink(true, *palette, true), palette->onAccent);
    EXPECT_EQ(ChipLook::ink(false, *palette, true), palette->textMuted);
    EXPECT_EQ(ChipLook::ink(false, *palette), palette->textPrimary);
  }
}

TEST(PressLook, SwitchTextButtonAndIconButtonColours) {
  const auto& palette = AppPalette::light();
  EXPECT_DOUBLE_EQ(switchThumbX(0), 3);
  EXPECT_DOUBLE_EQ(switchThumbX(1), 21);
  EXPECT_FALSE(switchLook(true, palette).trackBorder);
  EXPECT_EQ(switchLook(false, palette).thumb, palette.textSecondary);
  EXPECT_EQ(textButtonColor(palette.accent, palette), palette.textPrimary);
  EXPECT_EQ(textButtonColor(palette.error, palette), palette.error);
  // The marker is replaced by the palette's own border colour. No value means no border, while an
  // explicit colour is kept as given, even a fully transparent one.
  EXPECT_EQ(iconButtonBorder(kBorderRoleMarker, palette), palette.border);
  EXPECT_EQ(iconButtonBorder(std::nullopt, palette), std::nullopt);
  const Color clear = Color::fromArgb(0);
  EXPECT_EQ(iconButtonBorder(clear, palette), clear);
}

}  // namespace
}  // namespace zelvo::theme
