#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/api/webrtc/frame_sink.h"
#include "core/models/preferences.h"
#include "core/viewer/viewer_layout.h"
#include "ui/runtime/in_place_paint.h"

namespace zelvo::ui {

// The phone's picture in a drawing area of its own: the media session's sink. Only the newest picture is kept; its
// BGRx pixels are painted as a Cairo RGB24 surface over the mapped buffer (no copy), scaled into the fitted box with
// the fast filter. A new picture is painted straight into the window with what lies over it when nothing else has
// changed there, else it invalidates only that box; never the layout. Still pictures from the phone's
// "frames" channel are decoded once each and shown contained until the video comes.
class ViewerPicture : public Gtk::DrawingArea, public api::FrameSink {
 public:
  ViewerPicture();

  void showFrame(const api::VideoFrame& frame) override;
  // A PNG picture; one that cannot be decoded leaves the area empty until the next one.
  void showStill(const std::vector<std::uint8_t>& png, int quarterTurns = 0);

  void setFit(models::StreamFit fit);
  void setZoom(double zoom);
  // The aspect to lay out before a real picture is known (none: the picture fills the area).
  void setLoadingAspect(std::optional<double> aspect);
  // Without a service client there is no phone to show: a drawn home screen stands in for its picture.
  void setDrawnHome(bool drawn);

  // The picture's box in this widget's coordinates: fitted by the fit preference, magnified by the zoom, its edges
  // on whole pixels so that the picture covers every pixel of the box.
  viewer::Box pictureBox() const;
  // The size of the phone's picture in its own pixels; none before the first picture.
  std::optional<std::pair<int, int>> videoSize() const;
  bool hasPicture() const { return frame_.has_value() || still_; }
  bool hasVideo() const { return frame_.has_value(); }
  // The newest video picture, the one the next draw paints; null before the first.
  const api::VideoFrame* videoFrame() const { return frame_ ? &*frame_ : nullptr; }
  // The picture shown now as PNG bytes, at most `maxSide` on its longer side; empty without a picture.
  std::vector<std::uint8_t> snapshotPng(int maxSide = 1280) const;
  int framesDrawn() const { return framesDrawn_; }
  int framesReceived() const { return framesReceived_; }
  // Pictures painted straight into the window rather than through a repaint of it.
  int framesPaintedInPlace() const { return inPlace_.painted(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  std::optional<double> aspect() const;
  void repaint(const viewer::Box& box);

  std::optional<api::VideoFrame> frame_;
  Glib::RefPtr<Gdk::Pixbuf> still_;
  models::StreamFit fit_ = models::StreamFit::contain;
  double zoom_ = 1.0;
  bool drawnHome_ = false;
  std::optional<double> loadingAspect_;
  int framesDrawn_ = 0;
  int framesReceived_ = 0;
  InPlacePaint inPlace_{*this};
};

}  // namespace zelvo::ui
