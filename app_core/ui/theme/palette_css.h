#pragma once

#include <string>

#include "core/theme/app_palette.h"

namespace zelvo::ui {

// The palette as GTK CSS: a named colour per role (@bg, @textPrimary, …, and the soft tints), a class per role
// for grounds (.bg-<role>) and for ink (.fg-<role>), and the window's ground, text, caret and selection.
std::string paletteCss(const theme::AppPalette& palette);

// One colour as a CSS value, "rgba(r,g,b,a)".
std::string cssColor(theme::Color color);

}  // namespace zelvo::ui
