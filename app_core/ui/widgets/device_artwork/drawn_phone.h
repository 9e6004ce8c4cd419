#pragma once

#include <cairo.h>

#include <functional>

#include "core/artwork/device_artwork.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/device_artwork/artwork_motion.h"
#include "ui/widgets/device_artwork/artwork_painter.h"
#include "ui/widgets/device_artwork/picture_cache.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// One drawn phone as its owner shows it: the artwork, its decoded picture and its animations. A widget holds one;
// a canvas drawing many phones holds one per phone it shows and drops it when the phone scrolls away, so only
// shown phones decode and tick.
class DrawnPhone {
 public:
  DrawnPhone(Gtk::Widget& host, std::function<void()> redraw, PictureCache& cache = PictureCache::shared());

  void setArtwork(artwork::DeviceArtwork artwork);
  const artwork::DeviceArtwork& artwork() const { return artwork_; }
  const PictureView& picture() const { return picture_; }
  bool isAnimating() const { return motion_.isAnimating(); }
  artwork::ScreenMotion motion() const { return motion_.state(); }

  // At the origin, in the current palette.
  void paint(cairo_t* cr) const;

 private:
  void followPicture();

  PictureCache& cache_;
  std::function<void()> redraw_;
  artwork::DeviceArtwork artwork_;
  models::PictureBytes shownBytes_;  // what `picture_` was decoded from
  PictureView picture_;
  ScopedConnection decoding_;
  ArtworkMotion motion_;
};

}  // namespace zelvo::ui
