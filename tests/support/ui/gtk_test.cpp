/*
 * Puts a window on screen and reads its pixels back for a test to compare. The draw signal arrives
 * through the main loop, so the wait has to run that loop. A screenshot needs a realized window,
 * which is why showing comes first.
 */
#include "support/ui/gtk_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/main_loop.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {

void showAndWaitForDraw(Gtk::Window& window) {
  bool drawn = false;
  // Connected before the window is shown, so the first draw is not missed.
  auto connection = window.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        // False lets the window's normal drawing go on.
        return false;
      },
      false);
  window.show_all();
  window.present();
  runLoopUntil([&] { return drawn && window.get_mapped(); });
  // The handler holds a reference to the local `drawn`, so it must not outlive this call.
  connection.disconnect();
  // Let the X server receive the drawn pixels before anyone reads them back.
  Gdk::Display::get_default()->sync();
  drainLoop();
}

Glib::RefPtr<Gdk::Pixbuf> saveScreenshot(Gtk::Window& window, const std::string& name) {
  auto gdkWindow = window.get_window();
  if (!gdkWindow) {
    ADD_FAILURE() << "screenshot of a window that is not realized";
    return {};
  }
  auto picture = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
  picture->save((screenshotFolder() / (name + ".png")).string(), "png");
  return picture;
}

std::filesystem::path screenshotFolder() {
  const char* dir = std::getenv("ZELVO_SCREENSHOT_DIR");
  std::filesystem::path folder = dir && *dir ? dir : ZELVO_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  return folder;
}

Rgb pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& picture, int x, int y) {
  // Rows can be padded: with 3 channels and a rowstride of 12, pixel (2, 1) starts at byte 12 + 6
  // = 18.
  const guint8* p = picture->get_pixels() + y * picture->get_rowstride() + x * picture->get_n_channels();
  return {p[0], p[1], p[2]};
}

std::string shownToastText() {
  Gtk::Widget* toast = ui::Toast::current();
  return toast ? std::string(toast->get_accessible()->get_name()) : std::string();
}

}  // namespace zelvo::test
