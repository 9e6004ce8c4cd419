/*
 * Draws a rounded thumbnail: a painted scene at first, then the picture over it. on_map() starts
 * the picture, which comes from memory or through fetchPicture(), and decode() turns its bytes
 * into picture_ at the box's device size. A theme switch runs apply(), which keeps the picture
 * while the address is unchanged and otherwise starts over with a higher generation_, so that a
 * slow answer for the former address is dropped.
 */
#include "ui/widgets/news_thumbnail/article_thumbnail.h"

#include <atk/atk.h>
#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/learn/article_pictures.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/app_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

int roundedPixels(double length) { return std::max(1, static_cast<int>(std::lround(length))); }

// An aspect of zero or below falls back to 16:9. A width of 132 then gives 74.25, which
// roundedPixels() turns into 74.
double heightOf(const ArticleThumbnail::Options& options) {
  return options.width / (options.aspect > 0 ? options.aspect : 16.0 / 9);
}

}  // namespace

ArticleThumbnail::ArticleThumbnail(Source source) : source_(std::move(source)) {
  options_ = source_();
  scene_ = {options_.scene, options_.tint, SceneColors::of(theme::AppColors::palette())};
  set_size_request(roundedPixels(options_.width), roundedPixels(heightOf(options_)));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  // Decorative: nothing for assistive technology.
  if (auto accessible = get_accessible()) atk_object_set_role(accessible->gobj(), ATK_ROLE_REDUNDANT_OBJECT);
  paletteWatch_ = onPaletteChanged([this] { apply(source_()); });
  // Moved to a screen of another density: the same picture again at the new size, without a fade.
  property_scale_factor().signal_changed().connect([this] {
    if (bytes_) decode(bytes_, false);
  });
}

ArticleThumbnail::~ArticleThumbnail() = default;

// Clears the fixed size request, which would otherwise hold the minimum at the full width; the
// minimum then drops to 1 and the height follows from the width.
void ArticleThumbnail::fillUpToWidth() {
  fill_ = true;
  set_size_request(-1, -1);
  set_hexpand(true);
  queue_resize();
}

Gtk::SizeRequestMode ArticleThumbnail::get_request_mode_vfunc() const {
  return fill_ ? Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH : Gtk::DrawingArea::get_request_mode_vfunc();
}

void ArticleThumbnail::get_preferred_width_vfunc(int& minimum, int& natural) const {
  natural = roundedPixels(options_.width);
  minimum = fill_ ? 1 : natural;
}

// In fill mode, widths above the options' own are capped: at 16:9 and an option width of 132,
// being given 100 yields a height of 56, and 400 still yields 74.
void ArticleThumbnail::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  if (!fill_) return get_preferred_height_vfunc(minimum, natural);
  Options shown = options_;
  shown.width = std::min<double>(width, options_.width);
  minimum = natural = roundedPixels(heightOf(shown));
}

void ArticleThumbnail::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = roundedPixels(heightOf(options_));
}

PictureCache::Fit ArticleThumbnail::decodeFit() const {
  const int scale = get_scale_factor();
  return {.width = roundedPixels(options_.width * scale), .height = roundedPixels(heightOf(options_) * scale),
          .cover = true};
}

double ArticleThumbnail::pictureOpacity() const {
  if (!picture_) return 0;
  return fade_ ? fade_->value() : 1;
}

void ArticleThumbnail::apply(Options next) {
  const bool newPicture = next.imageUrl != options_.imageUrl;
  options_ = std::move(next);
  scene_ = {options_.scene, options_.tint, SceneColors::of(theme::AppColors::palette())};
  if (newPicture) {
    ++generation_;
    bytes_.reset();
    picture_.reset();
    // decode() starts a fade only while fade_ is null, so after an earlier fade the next picture
    // would appear without one if this stayed set.
    fade_.reset();
    decoding_ = {};
    started_ = false;
    if (get_mapped()) startPicture();
  }
  queue_draw();
}

void ArticleThumbnail::on_map() {
  Gtk::DrawingArea::on_map();
  if (!started_) startPicture();
}

void ArticleThumbnail::startPicture() {
  // Set before the early returns, so a later map does not try again for the same address; apply()
  // clears it for a new one.
  started_ = true;
  if (!options_.imageUrl) return;
  AppState* state = AppScope::read(*this);
  if (!state) return;
  ArticlePictures& pictures = state->learn().pictures();
  if (auto kept = pictures.inMemory(*options_.imageUrl)) {
    decode(std::move(kept), false);
    return;
  }
  spawn("learn", "thumbnail picture", fetchPicture(pictures, *options_.imageUrl, generation_), alive_.token());
}

// The pictures belong to the app state, which outlives every window.
Task<void> ArticleThumbnail::fetchPicture(ArticlePictures& pictures, std::string address, std::uint64_t generation) {
  // Taken before the wait, since the widget may be gone after it. `alive` has to be tested first
  // below, because generation_ is itself a member.
  auto alive = alive_.watch();
  models::PictureBytes bytes = co_await pictures.load(std::move(address));
  if (!alive || generation != generation_ || !bytes) co_return;
  decode(std::move(bytes), true);
}

void ArticleThumbnail::decode(models::PictureBytes bytes, bool fade) {
  bytes_ = bytes;
  // The checked decoding: only a PNG or JPEG whose header gives a sane size, and only at the box's size.
  decoding_ = PictureCache::shared().request(bytes, decodeFit(), [this, fade](PictureCache::Decoded image) {
    picture_ = image;
    if (picture_ && fade && !fade_) {
      fade_ = makeAnimation(*this, {.duration = kFade});
      fadeValue_ = fade_->onValue([this] { queue_draw(); });
      fade_->forward(0);
    }
    queue_draw();
  });
}

bool ArticleThumbnail::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double width = fill_ ? std::min<double>(get_allocated_width(), options_.width) : get_allocated_width();
  const double height = fill_ ? width / (options_.aspect > 0 ? options_.aspect : 16.0 / 9) : get_allocated_height();
  const double radius = options_.radius.value_or(0.09 * width);
  cairo_t* cr = canvas->cobj();
  canvas->save();
  roundedRectangle(cr, 0, 0, width, height, radius);
  canvas->clip();
  setSourceColor(cr, theme::AppColors::surface1());
  canvas->paint();
  const double opacity = pictureOpacity();
  if (opacity < 1) scene_.paint(canvas, width, height);
  if (picture_ && opacity > 0) {
    // Cover the box, cropping what overflows.
    const double scale = std::max(width / picture_->get_width(), height / picture_->get_height());
    // Centres the picture so that the crop is even. For a box of 132 by 74 and a picture of 200 by
    // 100 the scale is max(0.66, 0.74) = 0.74; the picture becomes 148 wide and starts at -8.
    canvas->translate((width - picture_->get_width() * scale) / 2, (height - picture_->get_height() * scale) / 2);
    canvas->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(canvas, picture_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    canvas->paint_with_alpha(opacity);
  }
  canvas->restore();
  canvas->begin_new_path();
  // The half pixel inset puts the 1 px line on whole pixels instead of across two; the radius
  // shrinks with it, but not below 0.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, std::max(0.0, radius - 0.5));
  setSourceColor(cr, theme::AppColors::divider());
  canvas->set_line_width(1);
  canvas->stroke();
  return true;
}

}  // namespace zelvo::ui
