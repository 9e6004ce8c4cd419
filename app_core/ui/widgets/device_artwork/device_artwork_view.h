#pragma once

#include "core/artwork/device_artwork.h"
#include "ui/widgets/device_artwork/drawn_phone.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// The drawn phone as a widget of the artwork's size, drawn centred in its allocation; decorative, so hidden from
// assistive technology by its users' labels.
class DeviceArtworkView : public PaintedBox {
 public:
  explicit DeviceArtworkView(artwork::DeviceArtwork artwork, PictureCache& cache = PictureCache::shared());

  void setArtwork(artwork::DeviceArtwork artwork);
  const DrawnPhone& drawn() const { return drawn_; }

 private:
  DrawnPhone drawn_;
};

}  // namespace zelvo::ui
