/*
 * Decides who draws the title bar: the screen overload reads the window manager's name on X11 and
 * hands it to the plain overload, where a missing name counts as empty and gives false.
 */
#include "ui/desktop/title_bar.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace zelvo::ui {

bool drawsOwnTitleBar(bool x11Screen, std::string_view windowManager) {
  return !x11Screen || windowManager == "GNOME Shell";
}

bool drawsOwnTitleBar(const Glib::RefPtr<Gdk::Screen>& screen) {
#ifdef GDK_WINDOWING_X11
  if (screen && GDK_IS_X11_SCREEN(screen->gobj())) {
    const char* name = gdk_x11_screen_get_window_manager_name(screen->gobj());
    return drawsOwnTitleBar(true, name ? name : "");
  }
#endif
  return drawsOwnTitleBar(false, "");
}

}  // namespace zelvo::ui
