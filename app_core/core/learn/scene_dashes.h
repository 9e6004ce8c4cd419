#pragma once

#include <vector>

#include "core/theme/icons/svg_path.h"

namespace zelvo {

// One contour of a flattened path, as the points it passes; a closed contour ends on its first point.
using Polyline = std::vector<PathPoint>;

// The dashes of `contours`: from length 0 of each contour, `on` drawn then `off` skipped, the last dash cut at the
// contour's end. Every contour starts afresh, so a contour shorter than `on` is one dash.
std::vector<Polyline> dashPolylines(const std::vector<Polyline>& contours, double on, double off);

}  // namespace zelvo
