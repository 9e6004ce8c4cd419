#include "support/ui/pointer_release.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>

namespace zelvo::test {
namespace {

void buttonNow(unsigned button, bool down) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
  // The server handles the test extension's input on a later turn: its pointer state shows when it has.
  const unsigned mask = Button1Mask << (button - 1);
  const gint64 limit = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < limit) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned state = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &state);
    if (((state & mask) != 0) == down) return;
    g_usleep(200);
  }
}

}  // namespace

void buttonDownNow(unsigned button) { buttonNow(button, true); }

void buttonUpNow(unsigned button) { buttonNow(button, false); }

}  // namespace zelvo::test
