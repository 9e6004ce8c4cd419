#pragma once

#include <cairo.h>

#include <list>
#include <vector>

#include "core/theme/shadows.h"

namespace zelvo::ui {

// Paints box shadows (`Shadows`) under a rounded box. The blurred shape of each shadow is kept in a small cache
// keyed by its geometry alone (colour is applied when painting), so redrawing, and a palette swap, cost only the
// compositing; a new size costs one blur.
class ShadowPainter {
 public:
  ShadowPainter() = default;
  ~ShadowPainter();
  ShadowPainter(const ShadowPainter&) = delete;
  ShadowPainter& operator=(const ShadowPainter&) = delete;

  // The box is (x, y, width, height) in user space with corners of `radius`; shadows paint outside and under it.
  void paint(cairo_t* cr, double x, double y, double width, double height, double radius,
             const std::vector<theme::BoxShadow>& shadows);

  // The process's painter, shared by all widgets (main thread only).
  static ShadowPainter& shared();

  std::size_t cachedMasks() const { return masks_.size(); }

 private:
  struct Key {
    int width;
    int height;
    int radius;  // all in device pixels
    int sigmaTenths;
    bool operator==(const Key&) const = default;
  };
  struct Mask {
    Key key;
    cairo_surface_t* surface;  // A8, blurred; padded by `pad` on each side
    int pad;
  };

  const Mask& maskFor(const Key& key);

  static constexpr std::size_t kCapacity = 48;
  std::list<Mask> masks_;  // most recently used first
};

// The Gaussian sigma of a blur radius, as the kit's toolkit defines it: radius × 0.57735 + 0.5.
double blurSigma(double blurRadius);

}  // namespace zelvo::ui
