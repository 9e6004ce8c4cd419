#pragma once

#include <cairomm/surface.h>
#include <gtkmm/window.h>

#include "core/theme/color.h"

namespace zelvo::ui {

// What the display server shows in a realized window where nothing has been painted yet: before the first paint
// reaches a newly mapped window, and in what a resize uncovers.
void setWindowGround(Gtk::Window& window, const theme::Color& colour);
// A picture instead of a colour (on X11; false elsewhere, where the window keeps what it had).
bool setWindowGroundPicture(Gtk::Window& window, const Cairo::RefPtr<Cairo::Surface>& picture);

}  // namespace zelvo::ui
