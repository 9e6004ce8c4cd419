#pragma once

#include <gtkmm/window.h>

namespace zelvo::test {

// Real input through the X server's test extension: the pointer moves to (x, y) of the window and the first
// button goes down and up, so the toolkit routes the click to whatever lies there, as it would a user's.
void clickAt(Gtk::Window& window, int x, int y);

// Real pointer motion to (x, y) of the window: the toolkit hears the crossings a user's pointer would cause.
void movePointerTo(Gtk::Window& window, int x, int y);

// A press and release of a key while the window has the keyboard focus.
void pressKey(Gtk::Window& window, guint keyval);

// A key going down, or coming up, alone, while the window has the keyboard focus: for holding a key.
void keyDown(Gtk::Window& window, guint keyval);
void keyUp(Gtk::Window& window, guint keyval);

// Lets the window finish laying out and drawing after a change.
void settle(Gtk::Window& window);

}  // namespace zelvo::test
