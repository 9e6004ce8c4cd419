/*
 * Carries out window requests on the GTK window and application it holds by reference, so both
 * must outlive it.
 */
#include "gtk_screen_window.h"

#include <gdkmm/window.h>

namespace zelvo::runner {

GtkScreenWindow::GtkScreenWindow(Gtk::Application& application, Gtk::Window& window, Gtk::HeaderBar* headerBar,
                                 std::function<void()> present)
    : application_(application), window_(window), headerBar_(headerBar), present_(std::move(present)) {}

void GtkScreenWindow::setTitle(const std::string& title) {
  window_.set_title(title);
  // A header bar shows its own title, which the window's title does not replace.
  if (headerBar_) headerBar_->set_title(title);
}

void GtkScreenWindow::setFullscreen(bool on) {
  if (on) {
    window_.fullscreen();
  } else {
    window_.unfullscreen();
  }
}

std::uint32_t GtkScreenWindow::inhibitIdle(const std::string& reason) {
  // The cookie is what uninhibitIdle needs later; GTK answers 0 when it could not inhibit.
  return application_.inhibit(window_, Gtk::APPLICATION_INHIBIT_IDLE, reason);
}

void GtkScreenWindow::uninhibitIdle(std::uint32_t cookie) { application_.uninhibit(cookie); }

bool GtkScreenWindow::hasNativeWindow() const { return static_cast<bool>(window_.get_window()); }

bool GtkScreenWindow::isMaximized() const {
  const auto native = window_.get_window();
  // Before the window is realized there is no native window, which reads as not maximized.
  return native && (native->get_state() & Gdk::WINDOW_STATE_MAXIMIZED);
}

}  // namespace zelvo::runner
