/*
 * Looks at the test display through raw Xlib, so that tests can examine and close windows that
 * belong to other processes. Listing walks the root window's children and reads their properties;
 * the entries it returns are snapshots that closing and capturing then work from. A window that
 * moves after the listing is captured at its old place.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gdkmm/display.h>

#include <algorithm>

namespace zelvo::test {
namespace {

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(Gdk::Display::get_default()->gobj()); }

// One property's raw bytes, or empty.
std::vector<unsigned char> property(Display* display, Window window, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned char> bytes;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType,
                         &format, &count, &after, &data) == Success &&
      data) {
    // Xlib hands back format 32 items as C longs, so on a 64-bit system one such item fills 8
    // bytes, not 4.
    const unsigned long unit = format == 32 ? sizeof(long) : format / 8;
    bytes.assign(data, data + count * unit);
  }
  if (data) XFree(data);
  return bytes;
}

}  // namespace

std::vector<XTopLevel> xTopLevels() {
  Display* display = xDisplay();
  // Another process can destroy its window between the tree query and the calls below, and without
  // the trap GDK's default handling of that X error would end the test program.
  gdk_x11_display_error_trap_push(Gdk::Display::get_default()->gobj());
  Window root = DefaultRootWindow(display);
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<XTopLevel> result;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
      XTopLevel window;
      window.id = children[i];
      window.x = attributes.x;
      window.y = attributes.y;
      window.width = attributes.width;
      window.height = attributes.height;
      window.viewable = attributes.map_state == IsViewable;
      const auto title = property(display, children[i], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
      window.title.assign(title.begin(), title.end());
      const auto pid = property(display, children[i], "_NET_WM_PID", XA_CARDINAL);
      // A missing property gives no bytes, which leaves the pid at 0.
      if (pid.size() >= sizeof(long)) window.pid = *reinterpret_cast<const long*>(pid.data());
      window.hasIcon = !property(display, children[i], "_NET_WM_ICON", XA_CARDINAL).empty();
      result.push_back(std::move(window));
    }
  }
  if (children) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(Gdk::Display::get_default()->gobj());
  return result;
}

void closeLikeTheUser(const XTopLevel& window) {
  Display* display = xDisplay();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window.id, False, NoEventMask, &event);
  // Nothing here waits for a reply, so the event could otherwise stay in Xlib's output buffer.
  XFlush(display);
}

Glib::RefPtr<Gdk::Pixbuf> captureOnScreen(const XTopLevel& window) {
  auto root = Gdk::Display::get_default()->get_default_screen()->get_root_window();
  const int left = std::max(window.x, 0);
  const int top = std::max(window.y, 0);
  const int right = std::min(window.x + window.width, root->get_width());
  const int bottom = std::min(window.y + window.height, root->get_height());
  // Clamping can leave nothing: a window at x -20 and 100 wide keeps 0 to 80, but one at -200 ends
  // at -100 and yields an empty pointer.
  if (right <= left || bottom <= top) return {};
  return Gdk::Pixbuf::create(root, left, top, right - left, bottom - top);
}

}  // namespace zelvo::test
