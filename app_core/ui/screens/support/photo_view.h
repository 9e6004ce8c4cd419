#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/support/photo_zoom.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/device_artwork/picture_cache.h"

namespace zelvo::ui {

class AppIconButton;

// Pushes the full-window photo viewer on the window's root page stack, over a nearly black barrier (above the
// settings dialog too); ends when the viewer closes.
[[nodiscard]] Task<void> showPhoto(Gtk::Widget* context, std::vector<std::uint8_t> bytes);

// The photo viewer: the picture contained within wide margins, zoomed and panned by pinch, wheel and drag, a double
// tap toggling a zoom by 2 at the tapped point, a single tap (once the desktop's double-click time has passed
// without a second) closing it, as does its close button.
class PhotoView : public Gtk::Overlay {
 public:
  static constexpr std::chrono::milliseconds kZoomDuration{200};

  explicit PhotoView(std::vector<std::uint8_t> bytes);
  ~PhotoView() override;

  const PhotoTransform& transform() const { return transform_; }
  [[nodiscard]] ScopedConnection onTransform(std::function<void()> listener);
  // A double tap at (x, y) in the view's coordinates.
  void toggleZoom(double x, double y);
  bool zooming() const;
  // No picture could be decoded from the bytes: the view says so instead.
  bool undecodable() const { return undecodable_; }
  bool decoded() const { return static_cast<bool>(picture_); }
  void close();

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void applyZoom();
  void setTransform(PhotoTransform transform);
  void stopZoom();
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);
  bool onScroll(GdkEventScroll* event);

  models::PictureBytes bytes_;
  Gtk::EventBox surface_;
  std::unique_ptr<Gtk::Widget> canvas_;
  std::unique_ptr<AppIconButton> closeButton_;
  PhotoTransform transform_;
  sigc::signal<void()> transformChanged_;
  std::unique_ptr<animation::AnimationController> anim_;  // made at the first double tap
  struct Tween {
    PhotoTransform from;
    PhotoTransform to;
  };
  std::optional<Tween> tween_;
  ScopedConnection tweenListener_;
  Glib::RefPtr<Gtk::GestureMultiPress> taps_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  PhotoTransform pinchStart_;
  double pinchScale_ = 1;
  double dragX_ = 0, dragY_ = 0;
  bool dragged_ = false;
  Timer singleTap_;
  PictureCache::Decoded picture_;
  bool undecodable_ = false;
  std::pair<int, int> decodedFor_{0, 0};
  ScopedConnection decoding_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
