#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "ui/widgets/device_artwork/drawn_phone.h"

namespace zelvo::ui {

class PaintedLooks;

// What a drawn phone's pixels follow from; none when they cannot be shared (moving, or its own picture).
std::optional<std::string> artworkLookKey(const DrawnPhone& drawn);

// Paints `drawn` at the origin as `drawn.paint` would, through `looks` when given: drawn phones that look alike are
// then painted once.
void paintDrawnPhone(cairo_t* cr, const DrawnPhone& drawn, PaintedLooks* looks);

}  // namespace zelvo::ui
