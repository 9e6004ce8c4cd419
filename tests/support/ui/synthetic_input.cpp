#include "support/ui/synthetic_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "support/main_loop.h"

namespace zelvo::test {
namespace {

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The test extension's input is queued in the server and handled on one of its later turns, not with the request:
// a sync alone may return before the event went out. What the server reports of the pointer and the keyboard
// changes once the event is handled, and its reply comes after the events sent before it, so once that state shows,
// the events wait in our queue.
template <class Shown>
void untilServerShows(Shown shown) {
  const gint64 limit = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (!shown() && g_get_monotonic_time() < limit) g_usleep(200);
}

struct PointerState {
  int x = 0;
  int y = 0;
  unsigned buttons = 0;
};

PointerState pointerState() {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned mask = 0;
  XQueryPointer(xDisplay(), DefaultRootWindow(xDisplay()), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
  return {rootX, rootY, mask};
}

void movePointer(Gtk::Window& window, int x, int y) {
  int originX = 0, originY = 0;
  gdk_window_get_origin(window.get_window()->gobj(), &originX, &originY);
  XTestFakeMotionEvent(xDisplay(), -1, originX + x, originY + y, CurrentTime);
  untilServerShows([&] {
    const PointerState now = pointerState();
    return now.x == originX + x && now.y == originY + y;
  });
}

void fakeButton(unsigned button, bool down) {
  XTestFakeButtonEvent(xDisplay(), button, down ? True : False, CurrentTime);
  const unsigned mask = Button1Mask << (button - 1);
  untilServerShows([&] { return ((pointerState().buttons & mask) != 0) == down; });
}

void fakeKey(guint keyval, bool down) {
  const KeyCode code = XKeysymToKeycode(xDisplay(), keyval);
  XTestFakeKeyEvent(xDisplay(), code, down ? True : False, CurrentTime);
  untilServerShows([&] {
    char keys[32] = {};
    XQueryKeymap(xDisplay(), keys);
    return ((keys[code / 8] & (1 << (code % 8))) != 0) == down;
  });
}

// Once the server shows the input, its events wait in our queue; the toolkit hands them on at its next frame (motion
// and, during a running animation, the rest too), so a frame is awaited before the caller looks.
void deliver(Gtk::Window& window) {
  XSync(xDisplay(), False);
  settle(window);
}

}  // namespace

void clickAt(Gtk::Window& window, int x, int y) {
  movePointer(window, x, y);
  fakeButton(1, true);
  fakeButton(1, false);
  deliver(window);
}

void movePointerTo(Gtk::Window& window, int x, int y) {
  movePointer(window, x, y);
  deliver(window);
}

void stepPointerOnto(Gtk::Window& window, int x, int y) {
  // The toolkit answers the first move into a widget with a crossing only and reports motion from the next one, as
  // a user's pointer brings many: one jump would leave the widget under the point without any motion. So the
  // pointer lands a pixel beside the point and steps onto it.
  movePointer(window, x > 0 ? x - 1 : x + 1, y);
  movePointer(window, x, y);
  deliver(window);
}

void buttonDownAt(Gtk::Window& window, int x, int y, unsigned button) {
  movePointer(window, x, y);
  fakeButton(button, true);
  deliver(window);
}

void buttonUpAt(Gtk::Window& window, int x, int y, unsigned button) {
  movePointer(window, x, y);
  fakeButton(button, false);
  deliver(window);
}

void wheelNotchAt(Gtk::Window& window, int x, int y, bool down) {
  // The core protocol's wheel: button 4 up, 5 down, each notch a press and release.
  const unsigned button = down ? 5 : 4;
  movePointer(window, x, y);
  fakeButton(button, true);
  fakeButton(button, false);
  deliver(window);
}

void pressKey(Gtk::Window& window, guint keyval) {
  keyDown(window, keyval);
  keyUp(window, keyval);
}

void keyDown(Gtk::Window& window, guint keyval) {
  movePointer(window, 1, 1);
  gdk_window_focus(window.get_window()->gobj(), GDK_CURRENT_TIME);
  fakeKey(keyval, true);
  deliver(window);
}

void keyUp(Gtk::Window& window, guint keyval) {
  fakeKey(keyval, false);
  deliver(window);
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
