#pragma once

#include <functional>
#include <optional>

#include "core/models/cloud_phone.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/device_artwork/picture_cache.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// A picture from bytes that came from elsewhere, decoded through the picture cache's checked path at the size it
// is shown, painted contained (or covering) within its box with rounded corners. Until a decode ends it keeps
// showing what it showed before.
class PictureFace : public PaintedBox {
 public:
  enum class State { decoding, shown, undecodable };

  PictureFace(int width, int height, double radius, bool cover = false);
  ~PictureFace() override;

  // Decodes `bytes` for a box of width × height (the last picture stays until the new one is ready).
  void setBytes(models::PictureBytes bytes, int width, int height);
  State state() const { return state_; }
  [[nodiscard]] ScopedConnection onState(std::function<void(State)> listener);
  const PictureCache::Decoded& picture() const { return picture_; }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  int width_;
  int height_;
  double radius_;
  bool cover_;
  State state_ = State::decoding;
  PictureCache::Decoded picture_;
  ScopedConnection decoding_;
  sigc::signal<void(State)> stateChanged_;
};

// The size a picture of `bytes` takes contained within max width × max height, each side then kept at least its
// minimum; none when the bytes are refused undecoded.
std::optional<std::pair<int, int>> containedFrame(const models::PictureBytes& bytes, int minWidth, int maxWidth,
                                                  int minHeight, int maxHeight);

}  // namespace zelvo::ui
