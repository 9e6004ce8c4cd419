#include "ui/theme/painted_looks.h"

#include <cmath>
#include <optional>

namespace zelvo::ui {

namespace {

struct WholePixels {
  int x = 0, y = 0;  // device pixels
  double phaseX = 0, phaseY = 0;  // the origin's place inside its device pixel, [0, 1)
  int scale = 1;     // device pixels to a unit
  double deviceScale = 1;  // the target's own
};

// Where a copy lands on the same pixels as the painting: whole device pixels to a unit, outside any group. An
// origin inside a device pixel is painted at that very phase, so the phase is part of the look.
std::optional<WholePixels> wholePixels(cairo_t* cr) {
  if (cairo_get_group_target(cr) != cairo_get_target(cr)) return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double deviceX = 1, deviceY = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &deviceX, &deviceY);
  const double sx = m.xx * deviceX, sy = m.yy * deviceY;
  if (deviceX != deviceY || m.xy != 0 || m.yx != 0 || sx != sy || sx < 1 || std::abs(sx - std::round(sx)) > 1e-9) return std::nullopt;
  double x = 0, y = 0;
  cairo_user_to_device(cr, &x, &y);
  auto split = [](double at, int& whole, double& phase) {
    if (std::abs(at - std::round(at)) <= 1e-6) {
      whole = static_cast<int>(std::lround(at));
      phase = 0;
    } else {
      whole = static_cast<int>(std::floor(at));
      phase = at - whole;
    }
  };
  WholePixels pixels;
  split(x, pixels.x, pixels.phaseX);
  split(y, pixels.y, pixels.phaseY);
  pixels.scale = static_cast<int>(std::lround(sx));
  pixels.deviceScale = deviceX;
  return pixels;
}

std::size_t sizeOf(cairo_surface_t* surface) {
  return static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
         static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

}  // namespace

PaintedLooks::~PaintedLooks() { clear(); }

void PaintedLooks::clear() {
  for (Image& image : images_) cairo_surface_destroy(image.surface);
  images_.clear();
  bytes_ = 0;
}

void PaintedLooks::paint(cairo_t* cr, const std::string& key, double width, double height, int overhang,
                         const Painter& paint) {
  const std::optional<WholePixels> at = wholePixels(cr);
  if (!at || width <= 0 || height <= 0) {
    paint(cr);
    return;
  }
  auto it = images_.begin();
  while (it != images_.end() && (it->scale != at->scale || it->phaseX != at->phaseX || it->phaseY != at->phaseY ||
                                 it->key != key)) {
    ++it;
  }
  if (it != images_.end()) {
    images_.splice(images_.begin(), images_, it);
  } else {
    // A phase needs one more device pixel at the far edges.
    const int pixelsWide = static_cast<int>(std::ceil(width + 2 * overhang)) * at->scale + (at->phaseX > 0 ? 1 : 0);
    const int pixelsHigh = static_cast<int>(std::ceil(height + 2 * overhang)) * at->scale + (at->phaseY > 0 ? 1 : 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
    cairo_t* look = cairo_create(surface);
    cairo_translate(look, at->phaseX, at->phaseY);
    cairo_scale(look, at->scale, at->scale);
    cairo_translate(look, overhang, overhang);
    paint(look);
    cairo_destroy(look);
    cairo_surface_flush(surface);
    images_.push_front(Image{key, at->scale, at->phaseX, at->phaseY, surface});
    bytes_ += sizeOf(surface);
    // The newest stays even alone past the budget: it is copied right below.
    while (bytes_ > budget_ && images_.size() > 1) {
      bytes_ -= sizeOf(images_.back().surface);
      cairo_surface_destroy(images_.back().surface);
      images_.pop_back();
    }
  }
  cairo_save(cr);
  // User units become device pixels.
  cairo_identity_matrix(cr);
  cairo_scale(cr, 1 / at->deviceScale, 1 / at->deviceScale);
  cairo_set_source_surface(cr, images_.front().surface, at->x - overhang * at->scale, at->y - overhang * at->scale);
  cairo_paint(cr);
  cairo_restore(cr);
  // Painters end with their path filled or stroked; what follows must not draw on from a point left before.
  cairo_new_path(cr);
  ++copies_;
}

}  // namespace zelvo::ui
