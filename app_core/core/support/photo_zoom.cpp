#include "core/support/photo_zoom.h"

#include <algorithm>
#include <cmath>

namespace zelvo {
namespace {

// Keeps the viewer's box [0, width] × [0, height], transformed, covering the viewer (axis-aligned scales only).
PhotoTransform keptOver(PhotoTransform t, double width, double height) {
  t.x0 = std::clamp(t.x0, std::min(0.0, width - t.xx * width), 0.0);
  t.y0 = std::clamp(t.y0, std::min(0.0, height - t.yy * height), 0.0);
  return t;
}

}  // namespace

double PhotoTransform::maxAxisScale() const {
  return std::max(std::hypot(xx, yx), std::hypot(xy, yy));
}

PhotoTransform PhotoTransform::zoomedAbout(double factor, double x, double y) const {
  // Move the point to the origin, scale, move it back: applied after this transformation.
  PhotoTransform t = *this;
  t.xx *= factor;
  t.yx *= factor;
  t.xy *= factor;
  t.yy *= factor;
  t.x0 = factor * (x0 - x) + x;
  t.y0 = factor * (y0 - y) + y;
  return t;
}

PhotoTransform PhotoTransform::movedBy(double dx, double dy) const {
  PhotoTransform t = *this;
  t.x0 += dx;
  t.y0 += dy;
  return t;
}

PhotoTransform photoToggleTarget(const PhotoTransform& current, double x, double y) {
  if (current.maxAxisScale() > 1.05) return PhotoTransform::identity();
  return PhotoTransform::identity().zoomedAbout(2, x, y);
}

PhotoTransform lerp(const PhotoTransform& a, const PhotoTransform& b, double t) {
  // The ends exactly, so a finished zoom lands on its target.
  if (t <= 0) return a;
  if (t >= 1) return b;
  auto mix = [t](double from, double to) { return from + (to - from) * t; };
  return {mix(a.xx, b.xx), mix(a.yx, b.yx), mix(a.xy, b.xy), mix(a.yy, b.yy), mix(a.x0, b.x0), mix(a.y0, b.y0)};
}

PhotoTransform photoFreeZoom(const PhotoTransform& current, double factor, double x, double y, double width,
                             double height) {
  const double scale = current.maxAxisScale();
  if (scale <= 0 || !std::isfinite(factor) || factor <= 0) return current;
  const double target = std::clamp(scale * factor, kPhotoMinScale, kPhotoMaxScale);
  return keptOver(current.zoomedAbout(target / scale, x, y), width, height);
}

PhotoTransform photoFreePan(const PhotoTransform& current, double dx, double dy, double width, double height) {
  return keptOver(current.movedBy(dx, dy), width, height);
}

}  // namespace zelvo
