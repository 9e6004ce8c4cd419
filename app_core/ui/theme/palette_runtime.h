#pragma once

#include <functional>

#include "core/theme/app_palette.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

// Installs the current palette's CSS on the default screen (once; later calls do nothing).
void installPaletteStyles();

// The palette swap: makes `palette` current, regenerates the CSS, tells the listeners (widgets that cache
// anything drawn from the palette rebuild it) and redraws every window. False, and nothing happens, when the
// palette already is the current one.
bool applyPalette(const theme::AppPalette& palette);

[[nodiscard]] ScopedConnection onPaletteChanged(std::function<void()> listener);

}  // namespace zelvo::ui
