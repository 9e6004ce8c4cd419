#pragma once

namespace zelvo {

// A 2D affine transformation of the photo viewer: a point (x, y) goes to
// (xx * x + xy * y + x0, yx * x + yy * y + y0).
struct PhotoTransform {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

  static PhotoTransform identity() { return {}; }
  // The larger of the scales along the two axes.
  double maxAxisScale() const;
  // Scaled by `factor` around the viewer point (x, y).
  PhotoTransform zoomedAbout(double factor, double x, double y) const;
  PhotoTransform movedBy(double dx, double dy) const;

  bool operator==(const PhotoTransform&) const = default;
};

// Free zoom (pinch, wheel) keeps the picture between its whole size and four times it; panning keeps the zoomed
// picture's box over the whole viewer, so no empty band opens at an edge.
inline constexpr double kPhotoMinScale = 1.0;
inline constexpr double kPhotoMaxScale = 4.0;

// Where a double tap at (x, y) leads: back to the whole picture when zoomed in beyond 1.05, else a zoom by 2
// around the tapped point, built from the identity.
PhotoTransform photoToggleTarget(const PhotoTransform& current, double x, double y);

// Component-wise from `a` (t = 0) to `b` (t = 1).
PhotoTransform lerp(const PhotoTransform& a, const PhotoTransform& b, double t);

// A free zoom by `factor` around (x, y) within the scale limits, then kept over a viewer of width × height.
PhotoTransform photoFreeZoom(const PhotoTransform& current, double factor, double x, double y, double width,
                             double height);
// A free pan by (dx, dy), kept over a viewer of width × height.
PhotoTransform photoFreePan(const PhotoTransform& current, double dx, double dy, double width, double height);

}  // namespace zelvo
