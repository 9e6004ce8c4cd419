/*
 * Checks how a stored theme name and the desktop's light or dark preference settle on one palette.
 * A name is first parsed into a choice, with dark as the fallback, and the choice is then paired
 * with the desktop scheme; the last check of the second test runs both steps together. Explicit
 * light or dark ignores the desktop.
 */
#include "core/desktop/theme_rule.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using models::ThemeChoice;

TEST(ThemeRule, PaletteByChoiceAndDesktop) {
  struct Case {
    ThemeChoice choice;
    DesktopScheme desktop;
    bool light;
  };
  const Case cases[] = {
      {ThemeChoice::dark, DesktopScheme::light, false},  {ThemeChoice::dark, DesktopScheme::none, false},
      {ThemeChoice::light, DesktopScheme::dark, true},   {ThemeChoice::light, DesktopScheme::none, true},
      {ThemeChoice::system, DesktopScheme::light, true}, {ThemeChoice::system, DesktopScheme::dark, false},
      {ThemeChoice::system, DesktopScheme::none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(models::kThemeChoices.wireOf(c.choice)) + " / " +
                 std::to_string(static_cast<int>(c.desktop)));
    // Comparing addresses proves that the shared palette object itself is returned, not an equal
    // copy.
    EXPECT_EQ(&paletteFor(c.choice, c.desktop), c.light ? &theme::AppPalette::light() : &theme::AppPalette::dark());
  }
}

TEST(ThemeRule, AMissingOrUnknownStoredNameIsDark) {
  EXPECT_EQ(parseThemeChoice(std::nullopt), ThemeChoice::dark);
  EXPECT_EQ(parseThemeChoice(""), ThemeChoice::dark);
  // Matching is case-sensitive, so "Light" counts as unknown.
  EXPECT_EQ(parseThemeChoice("Light"), ThemeChoice::dark);
  EXPECT_EQ(parseThemeChoice("light"), ThemeChoice::light);
  EXPECT_EQ(parseThemeChoice("system"), ThemeChoice::system);
  // A first start is dark whatever the desktop prefers.
  EXPECT_EQ(&paletteFor(parseThemeChoice(std::nullopt), DesktopScheme::light), &theme::AppPalette::dark());
}

}  // namespace
}  // namespace zelvo
