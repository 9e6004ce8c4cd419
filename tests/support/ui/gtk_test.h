#pragma once

#include <gtkmm.h>

#include <filesystem>
#include <string>

namespace zelvo::test {

// Shows the window and runs the main loop until it is mapped and has drawn at least once.
void showAndWaitForDraw(Gtk::Window& window);

// Captures the window's pixels from the X server and saves them as <name>.png in the screenshot folder
// (ZELVO_SCREENSHOT_DIR in the environment, else the build's "screenshots" folder). Returns the picture.
Glib::RefPtr<Gdk::Pixbuf> saveScreenshot(Gtk::Window& window, const std::string& name);

// That screenshot folder, created if missing.
std::filesystem::path screenshotFolder();

// The message of the toast on screen, "" when none shows.
std::string shownToastText();

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Colour of one pixel of a captured picture.
Rgb pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& picture, int x, int y);

}  // namespace zelvo::test
