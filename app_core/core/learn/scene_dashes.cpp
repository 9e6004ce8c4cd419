/*
 * Cuts polylines into dashes by walking their length: dashPolylines steps along each contour and
 * piece extracts one stretch, keeping the corners inside it so that a dash can bend.
 */
#include "core/learn/scene_dashes.h"

#include <algorithm>
#include <cmath>

namespace zelvo {
namespace {

double distance(PathPoint a, PathPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

PathPoint along(PathPoint a, PathPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The piece of `contour` between lengths `from` and `to`.
Polyline piece(const Polyline& contour, double from, double to) {
  Polyline out;
  double walked = 0;
  for (std::size_t i = 1; i < contour.size(); ++i) {
    const PathPoint a = contour[i - 1];
    const PathPoint b = contour[i];
    const double length = distance(a, b);
    const double start = walked;
    const double end = walked + length;
    walked = end;
    // The walked length is already advanced here, so skipped segments still count. Skipping
    // zero-length ones also avoids dividing by zero below.
    if (end < from || length <= 0) continue;
    if (start > to) break;
    if (out.empty()) out.push_back(along(a, b, std::clamp((from - start) / length, 0.0, 1.0)));
    if (end <= to) {
      out.push_back(b);
    } else {
      out.push_back(along(a, b, (to - start) / length));
      break;
    }
  }
  return out;
}

}  // namespace

std::vector<Polyline> dashPolylines(const std::vector<Polyline>& contours, double on, double off) {
  std::vector<Polyline> dashes;
  // Written as negations so that NaN is refused too; a positive `on` also guarantees that the loop
  // below advances.
  if (!(on > 0) || !(off >= 0)) return dashes;
  for (const Polyline& contour : contours) {
    double total = 0;
    for (std::size_t i = 1; i < contour.size(); ++i) total += distance(contour[i - 1], contour[i]);
    // With length 10, `on` 4 and `off` 2, the dashes run 0 to 4 and 6 to 10.
    for (double d = 0; d < total; d += on + off) {
      Polyline dash = piece(contour, d, std::min(d + on, total));
      if (dash.size() >= 2) dashes.push_back(std::move(dash));
    }
  }
  return dashes;
}

}  // namespace zelvo
