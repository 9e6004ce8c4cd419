#pragma once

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

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void stageFirstContent();
  void moveInFromStage();

  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<Gtk::OffscreenWindow> stage_;
  sigc::connection stageDrawn_;
  sigc::connection moveIn_;
  sigc::signal<void()> firstFrame_;
  bool firstFrameDrawn_ = false;
};

}  // namespace zelvo::ui
