#pragma once

#include <gdkmm/screen.h>

#include <string_view>

namespace zelvo::ui {

// Whether the runner draws a header bar of its own: on X11 the window manager's title bar is used, except under
// GNOME Shell; every other back end (Wayland among them) gets a header bar.
bool drawsOwnTitleBar(bool x11Screen, std::string_view windowManager);
bool drawsOwnTitleBar(const Glib::RefPtr<Gdk::Screen>& screen);

}  // namespace zelvo::ui
