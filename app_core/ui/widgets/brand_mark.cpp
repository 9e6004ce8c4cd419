/*
 * Draws the brand image as a flat silhouette in one colour. The image is decoded into a shared
 * surface on first use. on_draw resolves the colour and hands it to the static paint, which uses
 * that surface as a mask, so painters without a widget get the same result.
 */
#include "ui/widgets/brand_mark.h"

#include <gdkmm/general.h>
#include <glib.h>

#include "core/theme/app_colors.h"
#include "ui/theme/assets.h"

namespace zelvo::ui {
namespace {

constexpr const char* kLogoAsset = "assets/brand/zelvo-mark.png";

// The logo as an image surface, decoded once; its alpha is the silhouette.
Cairo::RefPtr<Cairo::ImageSurface> logoSurface() {
  // A failed load is kept as well: the warning appears once, and later calls return the same empty
  // pointer without trying again.
  static const Cairo::RefPtr<Cairo::ImageSurface> surface = []() -> Cairo::RefPtr<Cairo::ImageSurface> {
    auto image = loadAssetImage(kLogoAsset);
    if (!image) {
      g_warning("brand mark: the logo image %s is missing", kLogoAsset);
      return {};
    }
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, image->get_width(), image->get_height());
    auto canvas = Cairo::Context::create(s);
    Gdk::Cairo::set_source_pixbuf(canvas, image, 0, 0);
    canvas->paint();
    return s;
  }();
  return surface;
}

}  // namespace

BrandMark::BrandMark(int size, std::optional<theme::Color> color) : size_(size), color_(color) {
  set_size_request(size_, size_);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

theme::Color BrandMark::defaultColor(bool darkPalette) {
  return theme::Color::fromArgb(darkPalette ? 0xFFD2B667 : 0xFF2D3A1F);
}

void BrandMark::setColor(std::optional<theme::Color> color) {
  color_ = color;
  queue_draw();
}

theme::Color BrandMark::color() const { return color_.value_or(defaultColor(theme::AppColors::isDark())); }

bool BrandMark::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paint(canvas, size_, color());
  return true;
}

void BrandMark::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double size, theme::Color c) {
  const auto logo = logoSurface();
  if (!logo || logo->get_width() == 0 || logo->get_height() == 0) return;
  canvas->save();
  // Width and height scale separately so the image fills the box: 200 x 100 at size 50 gives
  // factors 0.25 and 0.5. The check above keeps these divisions away from zero.
  canvas->scale(size / logo->get_width(), size / logo->get_height());
  auto pattern = Cairo::SurfacePattern::create(logo);
  pattern->set_filter(Cairo::FILTER_GOOD);
  canvas->set_source_rgba(c.red, c.green, c.blue, c.alpha);
  // The mask takes just the alpha from the image; its own colours are dropped.
  canvas->mask(pattern);
  canvas->restore();
}

}  // namespace zelvo::ui
