#include "support/ui/synthetic_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "support/main_loop.h"

namespace zelvo::test {
namespace {

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void movePointer(Gtk::Window& window, int x, int y) {
  int originX = 0, originY = 0;
  gdk_window_get_origin(window.get_window()->gobj(), &originX, &originY);
  XTestFakeMotionEvent(xDisplay(), -1, originX + x, originY + y, CurrentTime);
}

// The server has handled the fake input once the sync returns; its events then wait in our queue.
void deliver() {
  XSync(xDisplay(), False);
  drainLoop();
}

}  // namespace

void clickAt(Gtk::Window& window, int x, int y) {
  movePointer(window, x, y);
  XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
  XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
  deliver();
}

void movePointerTo(Gtk::Window& window, int x, int y) {
  movePointer(window, x, y);
  deliver();
}

void stepPointerOnto(Gtk::Window& window, int x, int y) {
  // The toolkit answers the first move into a widget with a crossing only and reports motion from the next one, as
  // a user's pointer brings many: one jump would leave the widget under the point without any motion. So the
  // pointer lands a pixel beside the point and steps onto it.
  movePointer(window, x > 0 ? x - 1 : x + 1, y);
  movePointer(window, x, y);
  deliver();
}

void buttonDownAt(Gtk::Window& window, int x, int y, unsigned button) {
  movePointer(window, x, y);
  XTestFakeButtonEvent(xDisplay(), button, True, CurrentTime);
  deliver();
}

void buttonUpAt(Gtk::Window& window, int x, int y, unsigned button) {
  movePointer(window, x, y);
  XTestFakeButtonEvent(xDisplay(), button, False, CurrentTime);
  deliver();
}

void wheelNotchAt(Gtk::Window& window, int x, int y, bool down) {
  // The core protocol's wheel: button 4 up, 5 down, each notch a press and release.
  const unsigned button = down ? 5 : 4;
  movePointer(window, x, y);
  XTestFakeButtonEvent(xDisplay(), button, True, CurrentTime);
  XTestFakeButtonEvent(xDisplay(), button, False, CurrentTime);
  deliver();
}

void pressKey(Gtk::Window& window, guint keyval) {
  keyDown(window, keyval);
  keyUp(window, keyval);
}

void keyDown(Gtk::Window& window, guint keyval) {
  movePointer(window, 1, 1);
  gdk_window_focus(window.get_window()->gobj(), GDK_CURRENT_TIME);
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), keyval), True, CurrentTime);
  deliver();
}

void keyUp(Gtk::Window&, guint keyval) {
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), keyval), False, CurrentTime);
  deliver();
}

void settle(Gtk::Window& window) {
  // Layout runs in the frame before drawing: once the window drew again, allocations are current.
  drainLoop();
  bool drawn = false;
  auto watch = window.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      false);
  window.queue_draw();
  runLoopUntil([&] { return drawn; });
  watch.disconnect();
  Gdk::Display::get_default()->sync();
  drainLoop();
}

}  // namespace zelvo::test
