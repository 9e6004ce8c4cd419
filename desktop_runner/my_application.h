#pragma once

#include <giomm/applicationcommandline.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/headerbar.h>

#include <memory>
#include <string>
#include <vector>

#include "core/desktop/launch_links.h"
#include "core/desktop/screen_channel_server.h"
#include "core/util/async/alive_guard.h"
#include "gtk_screen_window.h"
#include "ui/app/app_view.h"

namespace zelvo::runner {

// The desktop program around the app: one GTK application per process (unique in the user's session unless it is
// a viewer-window process), its one window, the link and window channels, and the app's entry started in it.
class MyApplication {
 public:
  explicit MyApplication(bool viewerProcess);
  MyApplication(const MyApplication&) = delete;
  MyApplication& operator=(const MyApplication&) = delete;
  ~MyApplication();

  // Runs until the window closes (or the app ends the process); answers the exit status.
  int run(int argc, char** argv);

 private:
  int onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& commandLine);
  void onActivate();
  void createWindow();
  void presentWindow();
  void onFirstFrame();

  Glib::RefPtr<Gtk::Application> application_;
  LaunchLinks links_;
  std::vector<std::string> entryArguments_;
  std::unique_ptr<Gtk::ApplicationWindow> window_;
  std::unique_ptr<Gtk::HeaderBar> headerBar_;
  std::unique_ptr<ui::AppView> view_;
  std::unique_ptr<GtkScreenWindow> screenWindow_;
  std::unique_ptr<ScreenChannelServer> screenChannel_;
  bool viewerProcess_ = false;
  bool presentOnFirstFrame_ = false;
  sigc::connection firstPaint_;
  AliveGuard alive_;
};

}  // namespace zelvo::runner
