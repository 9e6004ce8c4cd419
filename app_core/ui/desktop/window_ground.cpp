/*
 * Sets what the display server itself shows in a window before the program paints. The colour goes
 * through GDK; the picture is copied into an X pixmap and set with Xlib directly. Both need a
 * realized window, and the picture function reports by its result whether it was set.
 */
#include "ui/desktop/window_ground.h"

#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_X11
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#endif

namespace zelvo::ui {
namespace {

#ifdef GDK_WINDOWING_X11
// Gives a size for image and Xlib surfaces and false for the other types. An empty surface is
// refused too, since X does not allow a pixmap with a zero side.
bool surfaceSize(cairo_surface_t* surface, int& width, int& height) {
  switch (cairo_surface_get_type(surface)) {
    case CAIRO_SURFACE_TYPE_IMAGE:
      width = cairo_image_surface_get_width(surface);
      height = cairo_image_surface_get_height(surface);
      break;
    case CAIRO_SURFACE_TYPE_XLIB:
      width = cairo_xlib_surface_get_width(surface);
      height = cairo_xlib_surface_get_height(surface);
      break;
    default:
      return false;
  }
  return width > 0 && height > 0;
}
#endif

}  // namespace

void setWindowGround(Gtk::Window& window, const theme::Color& colour) {
  Glib::RefPtr<Gdk::Window> own = window.get_window();
  // Before the window is realized there is nothing to set, and the call is dropped rather than
  // remembered.
  if (!own) return;
  // The ground is opaque whatever the colour's own alpha.
  const GdkRGBA rgba{colour.red, colour.green, colour.blue, 1.0};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(own->gobj(), &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

bool setWindowGroundPicture(Gtk::Window& window, const Cairo::RefPtr<Cairo::Surface>& picture) {
#ifdef GDK_WINDOWING_X11
  Glib::RefPtr<Gdk::Window> own = window.get_window();
  if (!own || !picture || !GDK_IS_X11_WINDOW(own->gobj())) return false;
  // GDK takes only a solid colour as a window's background on X11 today; a picture goes in as a pixmap of the
  // window's own depth and visual.
  Display* display = GDK_WINDOW_XDISPLAY(own->gobj());
  const Window xid = GDK_WINDOW_XID(own->gobj());
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, xid, &attributes)) return false;
  int width = 0;
  int height = 0;
  if (!surfaceSize(picture->cobj(), width, height)) return false;
  const Pixmap pixmap = XCreatePixmap(display, xid, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(attributes.depth));
  cairo_surface_t* target = cairo_xlib_surface_create(display, pixmap, attributes.visual, width, height);
  cairo_t* copy = cairo_create(target);
  cairo_set_source_surface(copy, picture->cobj(), 0, 0);
  // Replaces the pixmap's pixels outright. A new pixmap holds undefined contents, which would show
  // through a translucent picture under the default blending.
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_paint(copy);
  cairo_destroy(copy);
  // Sends cairo's pending drawing to the pixmap before Xlib uses it as the background.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  // X repeats a background pixmap smaller than the window, and shows a new background where the
  // window is next cleared or exposed.
  XSetWindowBackgroundPixmap(display, xid, pixmap);
  // The window holds the pixmap from here on.
  XFreePixmap(display, pixmap);
  return true;
#else
  (void)window;
  (void)picture;
  return false;
#endif
}

}  // namespace zelvo::ui
