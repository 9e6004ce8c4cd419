#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// Page furniture: search boxes, help links and the toast of a link that could not be opened.
extern const IconSpec searchGlyph;   // a lens, stroked at 1.7
extern const IconSpec externalLink;  // a box with an arrow leaving it, stroked at 1.7
extern const IconSpec warningMark;   // an exclamation mark, stroked at 1.8
extern const IconSpec infoCircle;    // an "i" in a ring, stroked at 1.8
extern const IconSpec copyPages;     // two overlapping rounded rectangles, stroked at 1.7

}  // namespace zelvo::icons
