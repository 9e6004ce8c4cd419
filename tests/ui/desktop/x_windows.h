#pragma once

#include <gdkmm/pixbuf.h>

#include <string>
#include <vector>

namespace zelvo::test {

// A top-level window on the test display as the X server sees it (there is no window manager under Xvfb, so
// top-level windows are children of the root window).
struct XTopLevel {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME
  long pid = 0;       // _NET_WM_PID, 0 when not set
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
  bool hasIcon = false;  // _NET_WM_ICON is set
};

std::vector<XTopLevel> xTopLevels();

// Asks the window to close the way a window manager does when the user clicks its close button.
void closeLikeTheUser(const XTopLevel& window);

// The part of the window that lies on the screen, read back from the X server.
Glib::RefPtr<Gdk::Pixbuf> captureOnScreen(const XTopLevel& window);

}  // namespace zelvo::test
