/*
 * Draws the signal mark at its given size, centred in whatever room the box gets; a size of 10.5
 * asks for 11 pixels.
 */
#include "ui/widgets/device_artwork/signal_glyph.h"

#include <cmath>

#include "core/theme/app_colors.h"
#include "ui/widgets/device_artwork/screen_painters.h"

namespace zelvo::ui {

// size_ is set after the base is built, so the lambdas must not run before then.
SignalGlyph::SignalGlyph(double size)
    : PaintedBox([this](int& w, int& h) { w = h = static_cast<int>(std::ceil(size_)); },
                 [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
                   cairo_t* cr = canvas->cobj();
                   cairo_save(cr);
                   cairo_translate(cr, (width - size_) / 2, (height - size_) / 2);
                   paintSignalGlyph(cr, size_, theme::AppColors::palette());
                   cairo_restore(cr);
                 }),
      size_(size) {}

}  // namespace zelvo::ui
