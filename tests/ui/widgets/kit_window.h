#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtkmm.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "core/theme/app_palette.h"
#include "core/theme/color.h"
#include "support/main_loop.h"
#include "support/ui/gtk_test.h"

namespace zelvo::ui::kit_test {

// Top-left corner of `widget` in its window.
inline std::pair<int, int> origin(Gtk::Widget& widget) {
  int x = 0;
  int y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  return {x, y};
}

inline bool near(test::Rgb a, theme::Color b, int tolerance) {
  const auto channel = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  return std::abs(a.r - channel(b.red)) <= tolerance && std::abs(a.g - channel(b.green)) <= tolerance &&
         std::abs(a.b - channel(b.blue)) <= tolerance;
}

// `top` laid over the opaque `below` at `opacity`.
inline theme::Color over(theme::Color below, theme::Color top, double opacity) {
  return {below.red + (top.red - below.red) * opacity, below.green + (top.green - below.green) * opacity,
          below.blue + (top.blue - below.blue) * opacity, 1};
}

// Paints the window's ground in the palette's page colour, as the app's CSS does.
inline void paintGround(Gtk::Window& window, const theme::AppPalette& palette) {
  auto css = Gtk::CssProvider::create();
  const auto byte = [](double v) { return std::to_string(static_cast<int>(v * 255 + 0.5)); };
  const auto bg = palette.bg;
  css->load_from_data("* { background-color: rgb(" + byte(bg.red) + "," + byte(bg.green) + "," + byte(bg.blue) +
                      "); }");
  window.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Synthetic input goes to whatever the X server finds under the pointer: wait until the target has its input
// window mapped and has been drawn at its final place.
inline void waitUntilDrawn(Gtk::Window& window, Gtk::Widget& widget) {
  test::showAndWaitForDraw(window);
  bool drawn = false;
  auto watch = widget.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      false);
  widget.queue_draw();
  test::runLoopUntil([&] { return drawn && widget.get_mapped() && widget.get_realized(); });
  watch.disconnect();
  Gdk::Display::get_default()->sync();
  test::drainLoop();
}

// A secondary-button click through the X server's test extension, optionally while the primary button is held.
inline void rightClickAt(Gtk::Window& window, int x, int y, bool holdPrimary = false) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  int originX = 0, originY = 0;
  gdk_window_get_origin(window.get_window()->gobj(), &originX, &originY);
  XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
  if (holdPrimary) XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 3, True, CurrentTime);
  XTestFakeButtonEvent(display, 3, False, CurrentTime);
  if (holdPrimary) XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  test::drainLoop();
}

}  // namespace zelvo::ui::kit_test
