#pragma once

#include <cairo.h>

#include <optional>

#include "core/artwork/artwork_screens.h"
#include "core/models/cloud_phone.h"
#include "core/theme/app_palette.h"

// The screens inside a drawn phone; each fills the box at the origin of `width` by `height`. `artworkWidth` is the
// whole drawing's width, from which the screens size their marks.
namespace zelvo::ui {

void paintPlaceholderScreen(cairo_t* cr, double width, double height, const models::CloudPhone& phone, Instant at,
                            double artworkWidth, bool quiet, const theme::AppPalette& palette);
void paintRobotScreen(cairo_t* cr, double width, double height, double artworkWidth, double openness);
void paintSpinnerScreen(cairo_t* cr, double width, double height, std::optional<double> turn,
                        const theme::AppPalette& palette);
void paintWaveScreen(cairo_t* cr, double width, double height, std::optional<int> percent, double level,
                     double phase, double artworkWidth, const theme::AppPalette& palette);
void paintFillingScreen(cairo_t* cr, double width, double height, int percent, double fraction, double artworkWidth);
void paintSweepScreen(cairo_t* cr, double width, double height, std::optional<double> sweep);
// The signal mark in a `size` square at the origin, in the palette's accent.
void paintSignalGlyph(cairo_t* cr, double size, const theme::AppPalette& palette);

}  // namespace zelvo::ui
