#pragma once

#include <optional>
#include <string_view>

#include "core/models/preferences.h"
#include "core/theme/app_palette.h"

namespace zelvo {

// What the desktop says about light or dark; `none` when it states no preference or cannot be asked.
enum class DesktopScheme { none, dark, light };

// Where the theme choice is kept (LocalStore).
inline constexpr std::string_view kThemeStoreKey = "appearance_theme";

// The stored theme name: a missing or unknown one is dark, so a first start is dark whatever the desktop prefers.
models::ThemeChoice parseThemeChoice(std::optional<std::string_view> stored);

// Dark unless the choice is light, or it is "system" and the desktop reports light.
const theme::AppPalette& paletteFor(models::ThemeChoice choice, DesktopScheme desktop);

}  // namespace zelvo
