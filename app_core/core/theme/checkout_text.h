#pragma once

#include "core/theme/text_style.h"

namespace zelvo::theme {

// The two text styles of checkout figures.

// Order-summary lines: the interface sans at weight 600, the line 5 pixels taller than the size.
TextStyle orderLineStyle(double size = 15);
// Large price figures: the tabular data style at `size`, weight 600, its optical size following the size.
TextStyle displayFigure(double size);

}  // namespace zelvo::theme
