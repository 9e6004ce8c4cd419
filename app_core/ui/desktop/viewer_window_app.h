#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/viewer_window/viewer_link.h"
#include "core/viewer_window/viewer_window_state.h"

namespace zelvo::ui {

class PhoneWindowScope;
class RootLayout;
class SecondaryButton;

// The loading view while a viewer window waits for its phone: the viewer's own, without a picture, timed on `clock`.
std::unique_ptr<Gtk::Widget> viewerWindowLoading(Clock& clock);
// The viewer's rail width for the picture height a viewer window gives (its height less 68).
double viewerWindowRailWidth(double height);

// What a viewer window shows without its phone: the loading animation, or an error with "Close this window".
class _Waiting : public Gtk::EventBox {
 public:
  _Waiting(std::optional<std::string> error, std::function<void()> onClose, Clock& clock);
  ~_Waiting() override;

  const std::optional<std::string>& error() const { return error_; }

 private:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

  std::optional<std::string> error_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 18};
  Gtk::Label text_;
  std::unique_ptr<SecondaryButton> close_;
  std::unique_ptr<Gtk::Widget> loading_;
};

// The root view of a viewer-window process: the phone viewer in window chrome once the boot showed it, else the
// wait or the error. `exit` ends the process (status 0).
class ViewerWindowApp : public Gtk::EventBox {
 public:
  struct Options {
    bool standby = false;
    std::function<void()> exit;
    std::function<void(const std::string& theme)> applyTheme;
    std::function<void(const std::string& title)> name;
  };

  ViewerWindowApp(ViewerLink& link, Options options);
  ~ViewerWindowApp() override;

  ViewerWindowState& state() { return *state_; }

 private:
  void rebuild();

  Options options_;
  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<PhoneWindowScope> phoneScope_;
  Clock& clock_;
  std::unique_ptr<ViewerWindowState> state_;
};

}  // namespace zelvo::ui
