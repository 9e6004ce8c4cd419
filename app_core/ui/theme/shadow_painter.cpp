/*
 * Draws box shadows by filling a rounded rectangle into an alpha-only surface, blurring it, and
 * painting the shadow's colour through it. The paint method turns each shadow into a key in whole
 * device pixels, and maskFor returns the matching mask or builds one. The blur works on floats and
 * rounds back to bytes once, at the end. The mask list is both the cache and the owner of the
 * surfaces.
 */
#include "ui/theme/shadow_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

namespace {

// Three box blurs in a row approximate a Gaussian closely; each pass is linear in the pixel count whatever the
// radius, which matters for sheet-sized shadows.
std::array<int, 3> boxRadii(double sigma) {
  // Box widths are odd so that each has a centre pixel, and the two odd widths around the ideal
  // are mixed to come near the sigma. For sigma 5.1 the ideal is 10.25, so the widths are 9 and
  // 11, the count of narrow ones rounds from 1.2 to 1, and the radii are 4, 5 and 5.
  constexpr int passes = 3;
  const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double idealCount =
      (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
  const int count = static_cast<int>(std::lround(idealCount));
  std::array<int, 3> radii{};
  for (int i = 0; i < passes; ++i) radii[i] = ((i < count ? lower : upper) - 1) / 2;
  return radii;
}

// One box pass over `count` samples spaced `stride` apart, from `in` to `out`; outside counts as 0.
void boxPass(const float* in, float* out, int count, int stride, int radius) {
  const float scale = 1.0F / static_cast<float>(2 * radius + 1);
  float sum = 0;
  // The window at sample 0 has nothing to its left, and it stops early when the line is shorter
  // than the radius.
  for (int i = 0; i <= std::min(radius, count - 1); ++i) sum += in[i * stride];
  for (int i = 0; i < count; ++i) {
    out[i * stride] = sum * scale;
    const int enter = i + radius + 1;
    const int leave = i - radius;
    if (enter < count) sum += in[enter * stride];
    if (leave >= 0) sum -= in[leave * stride];
  }
}

void blur(std::vector<float>& pixels, int width, int height, double sigma) {
  if (sigma < 0.5) return;
  std::vector<float> scratch(pixels.size());
  for (const int radius : boxRadii(sigma)) {
    if (radius <= 0) continue;
    for (int y = 0; y < height; ++y) boxPass(&pixels[y * width], &scratch[y * width], width, 1, radius);
    // The second direction writes back into pixels, so each round starts and ends there.
    for (int x = 0; x < width; ++x) boxPass(&scratch[x], &pixels[x], height, width, radius);
  }
}

}  // namespace

// A radius of 0 gives 0, not 0.5, which leaves the mask unpadded and unblurred.
double blurSigma(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

ShadowPainter::~ShadowPainter() {
  for (auto& mask : masks_) cairo_surface_destroy(mask.surface);
}

ShadowPainter& ShadowPainter::shared() {
  static ShadowPainter painter;
  return painter;
}

const ShadowPainter::Mask& ShadowPainter::maskFor(const Key& key) {
  const auto found = std::ranges::find(masks_, key, &Mask::key);
  if (found != masks_.end()) {
    masks_.splice(masks_.begin(), masks_, found);
    return masks_.front();
  }
  const double sigma = key.sigmaTenths / 10.0;
  // The margin holds the blur's reach: sigma 5.1 pads by 16, and its three radii add up to 14.
  const int pad = static_cast<int>(std::ceil(3 * sigma));
  const int width = key.width + 2 * pad;
  const int height = key.height + 2 * pad;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  roundedRectangle(cr, pad, pad, key.width, key.height, key.radius);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  cairo_destroy(cr);

  // Cairo must finish its drawing before the bytes are read directly, and is told below that they
  // changed.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<float> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = data[y * stride + x];
  }
  blur(pixels, width, height, sigma);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      data[y * stride + x] = static_cast<unsigned char>(std::clamp(std::lround(pixels[y * width + x]), 0L, 255L));
    }
  }
  cairo_surface_mark_dirty(surface);

  // The new mask goes in front before the last one is dropped, so the mask returned is not the one
  // evicted.
  masks_.push_front(Mask{key, surface, pad});
  if (masks_.size() > kCapacity) {
    cairo_surface_destroy(masks_.back().surface);
    masks_.pop_back();
  }
  return masks_.front();
}

void ShadowPainter::paint(cairo_t* cr, double x, double y, double width, double height, double radius,
                          const std::vector<theme::BoxShadow>& shadows) {
  double scale = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &scale, nullptr);
  for (const auto& shadow : shadows) {
    if (shadow.color.alpha <= 0) continue;
    const double spread = shadow.spreadRadius;
    const double boxWidth = width + 2 * spread;
    const double boxHeight = height + 2 * spread;
    if (boxWidth <= 0 || boxHeight <= 0) continue;
    const Key key{
        .width = static_cast<int>(std::lround(boxWidth * scale)),
        .height = static_cast<int>(std::lround(boxHeight * scale)),
        .radius = static_cast<int>(std::lround(std::max(0.0, radius + spread) * scale)),
        .sigmaTenths = static_cast<int>(std::lround(blurSigma(shadow.blurRadius) * scale * 10)),
    };
    if (key.width <= 0 || key.height <= 0) continue;
    const Mask& mask = maskFor(key);
    // Keys hold device pixels, so a box 100 units wide at scale 2 and one 200 wide at scale 1 can
    // share a mask; its scale is therefore set on each use.
    cairo_surface_set_device_scale(mask.surface, scale, scale);
    cairo_save(cr);
    setSourceColor(cr, shadow.color);
    const double pad = mask.pad / scale;
    cairo_mask_surface(cr, mask.surface, x + shadow.offsetX - spread - pad, y + shadow.offsetY - spread - pad);
    cairo_restore(cr);
  }
}

}  // namespace zelvo::ui
