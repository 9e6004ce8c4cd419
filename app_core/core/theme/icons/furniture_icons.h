#pragma once

#include "core/theme/icons/icon_spec.h"

namespace zelvo::icons {

// Page furniture: search boxes, help links and the toast of a link that could not be opened.
extern const IconSpec searchGlyph;   // a lens, stroked at 1.7
extern const IconSpec externalLink;  // a box with an arrow leaving it, stroked at 1.7
extern const IconSpec warningMark;   // an exclamation mark, stroked at 1.8

}  // namespace zelvo::icons
