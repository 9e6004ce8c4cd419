/*
 * Keeps a phone's artwork, decoded picture and animations in step: each new artwork first settles
 * the picture, then the motion, then asks for a redraw.
 */
#include "ui/widgets/device_artwork/drawn_phone.h"

#include "core/theme/app_colors.h"

namespace zelvo::ui {

namespace {
// Shared bytes match by pointer at once; separate copies are compared by content.
bool sameBytes(const models::PictureBytes& a, const models::PictureBytes& b) {
  return a == b || (a && b && *a == *b);
}
}  // namespace

DrawnPhone::DrawnPhone(Gtk::Widget& host, std::function<void()> redraw, PictureCache& cache)
    : cache_(cache), redraw_(std::move(redraw)), motion_(host, redraw_) {
  motion_.follow(artwork_);
}

void DrawnPhone::setArtwork(artwork::DeviceArtwork artwork) {
  artwork_ = std::move(artwork);
  followPicture();
  motion_.follow(artwork_);
  redraw_();
}

void DrawnPhone::followPicture() {
  const auto& wanted = artwork_.picture;
  if (!artwork_.hasPicture()) {
    decoding_ = {};
    shownBytes_.reset();
    picture_ = {};
    return;
  }
  if (sameBytes(wanted, shownBytes_)) {
    // Drops a decode still pending for other bytes, as when the picture goes from A to B and back
    // to A.
    decoding_ = {};
    return;
  }
  // The picture shown so far stays until the new one is decoded.
  decoding_ = cache_.request(wanted, [this, wanted](PictureCache::Decoded image) {
    // The bytes are recorded even when decoding failed, so the same unreadable picture is not
    // requested again with every new artwork.
    shownBytes_ = wanted;
    picture_ = {image, !image};
    redraw_();
  });
}

void DrawnPhone::paint(cairo_t* cr) const {
  paintDeviceArtwork(cr, artwork_, motion_.state(), picture_, theme::AppColors::palette());
}

}  // namespace zelvo::ui
