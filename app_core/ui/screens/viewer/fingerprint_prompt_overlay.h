#pragma once

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/fingerprint_prompts.h"

namespace zelvo::ui {

// Over the top of the picture: the unlock pill with its message, or the hint that fingerprint unlock is off. Opens
// the sheet for each prompt of an app or of the settings, once.
class FingerprintPromptSheet;

class FingerprintPromptOverlay : public Gtk::Box {
 public:
  FingerprintPromptOverlay(viewer::FingerprintPrompts& prompts, std::function<void()> onOpenSettings);
  ~FingerprintPromptOverlay() override;

  bool presenting() const { return presenting_; }

 protected:
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_style_updated() override;

 private:
  void build();
  void present();
  void forgetDrawing() { drawn_.clear(); }

  viewer::FingerprintPrompts& prompts_;
  std::function<void()> onOpenSettings_;
  // The sheet it presented, which lives on the navigator and can outlive the overlay and its model.
  FingerprintPromptSheet* sheet_ = nullptr;
  AliveWatch sheetAlive_;
  bool presenting_ = false;
  bool shown_ = false;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  // Its drawing, made once and laid over each new picture: it lies over the picture, whose every frame would
  // otherwise lay out and paint its text again. Dropped whenever what it shows changes: a rebuild, a button's
  // hover, press or focus, the palette or the style; a new size or scale is checked at each draw.
  Cairo::RefPtr<Cairo::Surface> drawn_;
  Gdk::Rectangle drawnArea_;  // the clip (focus rings reach past the box) from the box's corner
  int drawnScale_ = 0;
  std::vector<ScopedConnection> partWatches_;
  ScopedConnection paletteWatch_;
  ScopedConnection watch_;
  AliveGuard alive_;
};

// The question for one prompt: confirm with this computer's passkey, or "Not now". Closes itself once the phone
// stops asking with this prompt.
class FingerprintPromptSheet : public Gtk::Box {
 public:
  FingerprintPromptSheet(viewer::FingerprintPrompts& prompts, std::string promptId);
  ~FingerprintPromptSheet() override;

  AliveWatch aliveWatch() const { return alive_.watch(); }
  // The model is about to go (its viewer closes): the sheet closes and never touches it again.
  void modelGone();

 private:
  void build();

  viewer::FingerprintPrompts& prompts_;
  std::string promptId_;
  bool closed_ = false;
  bool modelGone_ = false;
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Label error_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScopedConnection watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
