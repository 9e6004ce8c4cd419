#pragma once

#include <functional>
#include <memory>

#include "core/animation/animation_controller.h"
#include "core/artwork/artwork_screens.h"
#include "core/artwork/device_artwork.h"
#include "core/util/scoped_connection.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// The animations of the screen one drawn phone shows: a repeating loop (the robot's blink, the spinner's turn, the
// wave's phase, the building sweep) and the glide of a wave's or gauge's level. They run on the host widget's frame
// clock, exist only while their screen is shown and motion is allowed, and call `redraw` when the picture changes.
class ArtworkMotion {
 public:
  ArtworkMotion(Gtk::Widget& host, std::function<void()> redraw);
  ~ArtworkMotion();
  ArtworkMotion(const ArtworkMotion&) = delete;
  ArtworkMotion& operator=(const ArtworkMotion&) = delete;

  // Makes or releases the animations for the screen `artwork` shows and gives a level its new target.
  void follow(const artwork::DeviceArtwork& artwork);
  // The values to draw with now.
  artwork::ScreenMotion state() const;
  // Whether any animation of this phone has a frame callback on the host.
  bool isAnimating() const;

 private:
  void release();
  void startLoop(double periodMs);

  Gtk::Widget& host_;
  std::function<void()> redraw_;
  std::optional<artwork::ArtworkScreen> screen_;
  std::unique_ptr<animation::AnimationController> loop_;
  std::unique_ptr<animation::AnimationController> level_;
  ScopedConnection loopConnection_;
  ScopedConnection levelConnection_;
  double openness_ = 1;
};

}  // namespace zelvo::ui
