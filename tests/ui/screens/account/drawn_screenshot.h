#pragma once

#include <gtkmm.h>

#include <string>

#include "support/main_loop.h"
#include "support/ui/gtk_test.h"

namespace zelvo::test {

// A screenshot of what the window shows now: it is drawn again first, and the X server has the pixels. (A plain
// screenshot reads back the last frame the window sent, which may be from before the latest change.)
inline Glib::RefPtr<Gdk::Pixbuf> drawnScreenshot(Gtk::Window& window, const std::string& name) {
  bool drawn = false;
  auto connection = window.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      false);
  window.queue_draw();
  runLoopUntil([&] { return drawn; });
  connection.disconnect();
  Gdk::Display::get_default()->sync();
  return saveScreenshot(window, name);
}

}  // namespace zelvo::test
