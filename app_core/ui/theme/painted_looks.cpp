#include "ui/theme/painted_looks.h"

#include <cmath>
#include <optional>

namespace zelvo::ui {

namespace {

struct WholePixels {
  int x = 0, y = 0;  // device pixels
  int scale = 1;     // device pixels to a unit
  double deviceScale = 1;  // the target's own
};

// Whole device pixels to a unit and the origin on a whole device pixel, outside any group: only there a copy
// lands on the same pixels as the painting.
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
  if (std::abs(x - std::round(x)) > 1e-6 || std::abs(y - std::round(y)) > 1e-6) return std::nullopt;
  return WholePixels{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                     static_cast<int>(std::lround(sx)), deviceX};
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
  while (it != images_.end() && (it->scale != at->scale || it->key != key)) ++it;
  if (it != images_.end()) {
    images_.splice(images_.begin(), images_, it);
  } else {
    const int pixelsWide = static_cast<int>(std::ceil(width + 2 * overhang)) * at->scale;
    const int pixelsHigh = static_cast<int>(std::ceil(height + 2 * overhang)) * at->scale;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh);
    cairo_t* look = cairo_create(surface);
    cairo_scale(look, at->scale, at->scale);
    cairo_translate(look, overhang, overhang);
    paint(look);
    cairo_destroy(look);
    cairo_surface_flush(surface);
    images_.push_front(Image{key, at->scale, surface});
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
  ++copies_;
}

}  // namespace zelvo::ui
