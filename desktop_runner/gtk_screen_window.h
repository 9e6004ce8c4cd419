#pragma once

#include <gtkmm/application.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/window.h>

#include <functional>

#include "core/desktop/screen_window.h"

namespace zelvo::runner {

// The window channel's view of the runner's GTK window.
class GtkScreenWindow : public ScreenWindow {
 public:
  // `present` raises the window; the runner passes its own so that an early request waits for the first frame.
  GtkScreenWindow(Gtk::Application& application, Gtk::Window& window, Gtk::HeaderBar* headerBar,
                  std::function<void()> present);

  void setTitle(const std::string& title) override;
  void present() override { present_(); }
  void setFullscreen(bool on) override;
  std::uint32_t inhibitIdle(const std::string& reason) override;
  void uninhibitIdle(std::uint32_t cookie) override;
  bool hasNativeWindow() const override;
  bool isMaximized() const override;
  void maximize() override { window_.maximize(); }
  void unmaximize() override { window_.unmaximize(); }
  void minimize() override { window_.iconify(); }
  void close() override { window_.close(); }

 private:
  Gtk::Application& application_;
  Gtk::Window& window_;
  Gtk::HeaderBar* headerBar_;
  std::function<void()> present_;
};

}  // namespace zelvo::runner
