#pragma once

#include <cairo.h>
#include <gdkmm/pixbuf.h>

#include "core/artwork/artwork_look.h"
#include "core/artwork/artwork_screens.h"
#include "core/artwork/device_artwork.h"
#include "core/theme/app_palette.h"

namespace zelvo::ui {

// The decoded form of an artwork's picture as far as it is known.
struct PictureView {
  Glib::RefPtr<Gdk::Pixbuf> image;  // null while the first decode runs, or when the bytes are no picture
  bool undecodable = false;
};

// Fills the box (x, y, width, height) with a gradient placed in the box's −1..1 alignment space.
void fillAligned(cairo_t* cr, const artwork::AlignedGradient& gradient, double x, double y, double width,
                 double height);

// Paints the drawn phone with its top-left corner at the origin, `artwork.width` by `artwork.height`, the
// flagship's shadow outside that box.
void paintDeviceArtwork(cairo_t* cr, const artwork::DeviceArtwork& artwork, const artwork::ScreenMotion& motion,
                        const PictureView& picture, const theme::AppPalette& palette);

}  // namespace zelvo::ui
