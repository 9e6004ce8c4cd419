/*
 * Wraps one DrawnPhone in a widget that asks for the artwork's size, rounded up to whole pixels,
 * and paints it centred in its allocation. Changes in the phone queue a redraw; a new size also
 * queues a resize.
 */
#include "ui/widgets/device_artwork/device_artwork_view.h"

#include <cmath>

namespace zelvo::ui {

namespace {
// The flagship's shadow reaches 10 below and 12 around the body.
constexpr int kArtworkShadowReach = 22;
}  // namespace

// The base is built before drawn_, so its closures may run only once construction has got past
// that member.
DeviceArtworkView::DeviceArtworkView(artwork::DeviceArtwork artwork, PictureCache& cache)
    : PaintedBox(
          [this](int& w, int& h) {
            w = static_cast<int>(std::ceil(drawn_.artwork().width));
            h = static_cast<int>(std::ceil(drawn_.artwork().height));
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            cairo_t* cr = canvas->cobj();
            cairo_save(cr);
            cairo_translate(cr, (width - drawn_.artwork().width) / 2, (height - drawn_.artwork().height) / 2);
            drawn_.paint(cr);
            cairo_restore(cr);
          },
          kArtworkShadowReach),
      drawn_(*this, [this] { queue_draw(); }, cache) {
  drawn_.setArtwork(std::move(artwork));
}

void DeviceArtworkView::setArtwork(artwork::DeviceArtwork artwork) {
  // Compared before the hand-over, because setArtwork replaces the old artwork and its size.
  const bool resized = artwork.width != drawn_.artwork().width || artwork.height != drawn_.artwork().height;
  drawn_.setArtwork(std::move(artwork));
  if (resized) queue_resize();
}

}  // namespace zelvo::ui
