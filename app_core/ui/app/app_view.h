#pragma once

#include <cairomm/surface.h>
#include <gtkmm/eventbox.h>

#include <memory>

namespace Gtk {
class OffscreenWindow;
}

namespace zelvo::ui {

// The view the runner puts in its window and the app fills: a black ground until the app hands over its first
// content. That content is drawn once out of sight before it moves in, so `signalFirstFrame` tells the runner that
// showing the window now shows a finished picture, never an empty window.
class AppView : public Gtk::EventBox {
 public:
  AppView();
  ~AppView() override;

  // Replaces the content. The first content is drawn off screen first; later ones move in at once.
  void setContent(std::unique_ptr<Gtk::Widget> content);
  Gtk::Widget* content() const { return content_.get(); }

  bool firstFrameDrawn() const { return firstFrameDrawn_; }
  sigc::signal<void()>& signalFirstFrame() { return firstFrame_; }
  // The first content's picture as it was drawn off screen, once: what the window shows first. A surface of the
  // display's own kind where the stage had one, so it never leaves the display server.
  Cairo::RefPtr<Cairo::Surface> takeFirstPicture() { return std::move(firstPicture_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void stageFirstContent();
  void moveInFromStage();
  void keepFirstPicture();

  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<Gtk::OffscreenWindow> stage_;
  sigc::connection stageDrawn_;
  sigc::connection moveIn_;
  sigc::signal<void()> firstFrame_;
  Cairo::RefPtr<Cairo::Surface> firstPicture_;
  bool firstFrameDrawn_ = false;
};

}  // namespace zelvo::ui
