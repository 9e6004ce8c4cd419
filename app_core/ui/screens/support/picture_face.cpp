/*
 * Shows a picture decoded from bytes in a box that asks for a fixed size. setBytes asks the shared
 * PictureCache for a decode and keeps the connection, the answer stores the picture and its state,
 * queues a redraw and tells the listeners, and paint scales and clips what is stored.
 * containedFrame works apart from the widget, giving a size for such a box before any decode.
 */
#include "ui/screens/support/picture_face.h"

#include <gdkmm/general.h>

#include <algorithm>

#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

PictureFace::PictureFace(int width, int height, double radius, bool cover)
    : PaintedBox(
          [this](int& w, int& h) {
            w = width_;
            h = height_;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) { paint(canvas, w, h); }),
      width_(width),
      height_(height),
      radius_(radius),
      cover_(cover) {}

PictureFace::~PictureFace() = default;

void PictureFace::setBytes(models::PictureBytes bytes, int width, int height) {
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    queue_resize();
  }
  // Set before the request: a cached answer arrives inside it, and setting this afterwards would
  // overwrite the final state. Listeners are not told of this change.
  state_ = State::decoding;
  // A decode that is cached answers at once, inside request.
  decoding_ = PictureCache::shared().request(bytes, PictureCache::Fit{.width = width, .height = height, .cover = cover_},
                                             [this](PictureCache::Decoded image) {
                                               // A failed decode answers with a null image, which
                                               // replaces the earlier picture, so paint then draws
                                               // nothing.
                                               picture_ = image;
                                               state_ = image ? State::shown : State::undecodable;
                                               queue_draw();
                                               stateChanged_.emit(state_);
                                             });
}

ScopedConnection PictureFace::onState(std::function<void(State)> listener) {
  return sigc::connection(stateChanged_.connect(std::move(listener)));
}

void PictureFace::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  if (!picture_) return;
  cairo_t* cr = canvas->cobj();
  const double pictureWidth = picture_->get_width();
  const double pictureHeight = picture_->get_height();
  const double across = width / pictureWidth;
  const double down = height / pictureHeight;
  // A 200×100 picture in a 100×100 box has ratios 0.5 and 1: contained it becomes 100×50 with y
  // 25, covering it stays 200×100 with x -50.
  const double scale = cover_ ? std::max(across, down) : std::min(across, down);
  const double shownWidth = pictureWidth * scale;
  const double shownHeight = pictureHeight * scale;
  const double x = (width - shownWidth) / 2;
  const double y = (height - shownHeight) / 2;
  cairo_save(cr);
  if (cover_) {
    roundedRectangle(cr, 0, 0, width, height, radius_);
  } else {
    // Half the shorter side caps the radius: a picture shown at 100×20 gets at most 10.
    roundedRectangle(cr, x, y, shownWidth, shownHeight, std::min(radius_, std::min(shownWidth, shownHeight) / 2));
  }
  cairo_clip(cr);
  // Moved after the clip, which is in box coordinates, and before the scale, which would otherwise
  // multiply x and y.
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  Gdk::Cairo::set_source_pixbuf(canvas, picture_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

std::optional<std::pair<int, int>> containedFrame(const models::PictureBytes& bytes, int minWidth, int maxWidth,
                                                  int minHeight, int maxHeight) {
  const auto size = PictureCache::decodedSize(bytes, {.width = maxWidth, .height = maxHeight});
  if (!size) return std::nullopt;
  // Each side is clamped alone, so the frame can lose the picture's proportions: 240×40 with a
  // minimum height of 90 gives 240×90.
  return std::pair{std::clamp(size->first, minWidth, maxWidth), std::clamp(size->second, minHeight, maxHeight)};
}

}  // namespace zelvo::ui
