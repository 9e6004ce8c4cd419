/*
 * Turns the stored theme name into a choice, and that choice with the desktop's preference into a
 * palette, falling back to dark wherever neither clearly asks for light.
 */
#include "core/desktop/theme_rule.h"

namespace zelvo {

models::ThemeChoice parseThemeChoice(std::optional<std::string_view> stored) {
  if (!stored) return models::ThemeChoice::dark;
  return models::kThemeChoices.parse(*stored, models::ThemeChoice::dark);
}

const theme::AppPalette& paletteFor(models::ThemeChoice choice, DesktopScheme desktop) {
  const bool light = choice == models::ThemeChoice::light ||
                     (choice == models::ThemeChoice::system && desktop == DesktopScheme::light);
  return light ? theme::AppPalette::light() : theme::AppPalette::dark();
}

}  // namespace zelvo
