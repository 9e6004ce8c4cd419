/*
 * Paints the phone's picture into its own widget and encodes that same picture as PNG on request.
 * Video frames and stills come in separately, are stored, and cause a redraw; the stored picture,
 * the fit, the zoom and the allocated size then decide the box that drawing scales into. Video
 * wins over a still, and a still wins over the drawn home screen. Nothing here clears a stored
 * frame, so stills are ignored from the first video frame on.
 */
#include "ui/screens/viewer/viewer_picture.h"

#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <cmath>

#include "ui/widgets/device_artwork/mock_android_home.h"

namespace zelvo::ui {
namespace {
// Width over height of the drawn home screen when the phone's own shape is not known.
constexpr double kDrawnHomeAspect = 0.45;
}  // namespace

ViewerPicture::ViewerPicture() {
  set_name("viewer-picture");
  set_can_focus(true);
  set_hexpand(true);
  set_vexpand(true);
}

void ViewerPicture::showFrame(const api::VideoFrame& frame) {
  ++framesReceived_;
  // The first frame counts as a size change too. A new size can move or shrink the box, so the
  // whole widget is redrawn to clear what the old box covered; at an unchanged size the box alone
  // is enough.
  const bool sizeChanged = !frame_ || frame_->width() != frame.width() || frame_->height() != frame.height();
  frame_ = frame;
  still_.reset();
  if (sizeChanged) {
    queue_draw();
    return;
  }
  repaint(pictureBox());
}

void ViewerPicture::showStill(const std::vector<std::uint8_t>& png, int quarterTurns) {
  if (frame_) return;  // the video has taken over
  Glib::RefPtr<Gdk::Pixbuf> decoded;
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(png.data(), png.size());
    loader->close();
    decoded = loader->get_pixbuf();
  } catch (const Glib::Error&) {
    decoded.reset();
  }
  if (decoded && quarterTurns % 4 != 0) {
    static constexpr Gdk::PixbufRotation kTurns[] = {Gdk::PIXBUF_ROTATE_NONE, Gdk::PIXBUF_ROTATE_CLOCKWISE,
                                                     Gdk::PIXBUF_ROTATE_UPSIDEDOWN,
                                                     Gdk::PIXBUF_ROTATE_COUNTERCLOCKWISE};
    // The double remainder brings negative turns into 0 to 3, since C++ keeps the sign: -1 % 4 is
    // -1, plus 4 is 3, which is one turn counterclockwise.
    decoded = decoded->rotate_simple(kTurns[((quarterTurns % 4) + 4) % 4]);
  }
  // A failed decode stores null here, replacing any earlier still, so the layout falls back to the
  // loading aspect.
  still_ = decoded;
  queue_draw();
}

void ViewerPicture::setFit(models::StreamFit fit) {
  if (fit == fit_) return;
  fit_ = fit;
  queue_draw();
}

void ViewerPicture::setZoom(double zoom) {
  if (zoom == zoom_) return;
  zoom_ = zoom;
  queue_draw();
}

void ViewerPicture::setLoadingAspect(std::optional<double> aspect) {
  if (aspect == loadingAspect_) return;
  loadingAspect_ = aspect;
  if (!hasPicture()) queue_draw();
}

void ViewerPicture::setDrawnHome(bool drawn) {
  if (drawn == drawnHome_) return;
  drawnHome_ = drawn;
  if (!hasPicture()) queue_draw();
}

// A picture of zero height is passed over, which avoids dividing by zero and lets the next source
// decide.
std::optional<double> ViewerPicture::aspect() const {
  if (frame_ && frame_->height() > 0) return static_cast<double>(frame_->width()) / frame_->height();
  if (still_ && still_->get_height() > 0) return static_cast<double>(still_->get_width()) / still_->get_height();
  return loadingAspect_;
}

std::optional<std::pair<int, int>> ViewerPicture::videoSize() const {
  if (frame_) return std::pair{frame_->width(), frame_->height()};
  if (still_) return std::pair{still_->get_width(), still_->get_height()};
  return std::nullopt;
}

viewer::Box ViewerPicture::pictureBox() const {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // Stills are always contained; the video follows the fit preference.
  const auto fit = frame_ ? fit_ : models::StreamFit::contain;
  const viewer::Box box =
      viewer::zoomed(viewer::fitPicture(width, height, aspect().value_or(0), fit), width, height, zoom_);
  // The edges are rounded, not the width. With x 10.4 and width 100.3, left is 10 and the right
  // edge 110.7 becomes 111, giving 101; rounding the width alone would give 100 and stop a pixel
  // short.
  const double left = std::round(box.x);
  const double top = std::round(box.y);
  return {left, top, std::round(box.x + box.width) - left, std::round(box.y + box.height) - top};
}

void ViewerPicture::repaint(const viewer::Box& box) {
  // The casts lose nothing, because pictureBox has already put the edges on whole pixels.
  const GdkRectangle area{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                          static_cast<int>(box.height)};
  if (!inPlace_.paint(area)) queue_draw_area(area.x, area.y, area.width, area.height);
}

void ViewerPicture::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  queue_draw();
}

bool ViewerPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  inPlace_.noteDraw(canvas->cobj());
  const viewer::Box box = pictureBox();
  // A zoomed box can be larger than the widget, so painting is clipped to the widget's own area.
  canvas->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  canvas->clip();
  if (frame_ && box.width > 0 && box.height > 0) {
    // The decoder's BGRx is Cairo's RGB24 on this little-endian machine; the surface only borrows the pixels, which
    // stay mapped while frame_ holds them.
    auto surface = Cairo::ImageSurface::create(const_cast<unsigned char*>(frame_->pixels()), Cairo::FORMAT_RGB24,
                                               frame_->width(), frame_->height(), frame_->stride());
    // The saved state keeps the shift and scale from reaching handlers that draw on this canvas
    // afterwards.
    canvas->save();
    canvas->translate(box.x, box.y);
    canvas->scale(box.width / frame_->width(), box.height / frame_->height());
    canvas->set_source(surface, 0, 0);
    // Setting a surface as source makes a new pattern, so the filter has to be set after it, at
    // each draw.
    auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(canvas->get_source());
    if (pattern) pattern->set_filter(Cairo::FILTER_FAST);
    canvas->paint();
    canvas->restore();
    // Ends the surface's use of the borrowed pixels before a later frame can replace frame_.
    surface->finish();
    ++framesDrawn_;
  } else if (still_ && box.width > 0 && box.height > 0) {
    canvas->save();
    canvas->translate(box.x, box.y);
    canvas->scale(box.width / still_->get_width(), box.height / still_->get_height());
    Gdk::Cairo::set_source_pixbuf(canvas, still_, 0, 0);
    canvas->paint();
    canvas->restore();
  } else if (drawnHome_) {
    // At the phone's shape when one is known, else a typical phone's.
    const viewer::Box home = viewer::fitPicture(get_allocated_width(), get_allocated_height(),
                                                loadingAspect_.value_or(kDrawnHomeAspect), models::StreamFit::contain);
    // This box does not come from pictureBox, so the zoom leaves the drawn home screen unchanged.
    canvas->save();
    canvas->translate(home.x, home.y);
    MockAndroidHome::paint(canvas->cobj(), home.width, home.height, "21:42", "Thursday, August 13");
    canvas->restore();
  }
  // Not handled: the viewer's own painting over the picture (touch rings) and its size watch run after this.
  return false;
}

// Works from the picture's own pixels, so fit and zoom have no effect and nothing is cropped.
std::vector<std::uint8_t> ViewerPicture::snapshotPng(int maxSide) const {
  const std::optional<std::pair<int, int>> size = videoSize();
  if (!size || size->first <= 0 || size->second <= 0) return {};
  // Only ever shrinks: 1000 by 2560 with a limit of 1280 gives 0.5, so 500 by 1280, while a
  // smaller picture keeps its size.
  const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(size->first, size->second));
  const int width = std::max(1, static_cast<int>(size->first * scale));
  const int height = std::max(1, static_cast<int>(size->second * scale));
  auto target = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  auto canvas = Cairo::Context::create(target);
  // Each axis gets its own scale from the truncated size, so the picture fills the target exactly.
  canvas->scale(static_cast<double>(width) / size->first, static_cast<double>(height) / size->second);
  if (frame_) {
    auto source = Cairo::ImageSurface::create(const_cast<unsigned char*>(frame_->pixels()), Cairo::FORMAT_RGB24,
                                              frame_->width(), frame_->height(), frame_->stride());
    canvas->set_source(source, 0, 0);
  } else {
    // Without a frame, the size found above can only have come from still_, so it is not null
    // here.
    Gdk::Cairo::set_source_pixbuf(canvas, still_, 0, 0);
  }
  canvas->paint();
  std::vector<std::uint8_t> png;
  // Cairo may hand over the PNG in several pieces, which are appended in order before the call
  // returns.
  target->write_to_png_stream([&png](const unsigned char* data, unsigned int length) {
    png.insert(png.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  });
  return png;
}

}  // namespace zelvo::ui
