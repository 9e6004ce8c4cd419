#pragma once

#include <gtkmm/window.h>

namespace zelvo::test {

// Real input through the X server's test extension: the pointer moves to (x, y) of the window and the first
// button goes down and up, so the toolkit routes the click to whatever lies there, as it would a user's.
void clickAt(Gtk::Window& window, int x, int y);

// Moves the pointer to (x, y) of the window, as a user's hand would, and lets the toolkit handle the crossing.
void moveTo(Gtk::Window& window, int x, int y);

// A press and release of a key while the window has the keyboard focus.
void pressKey(Gtk::Window& window, guint keyval);

// Lets the window finish laying out and drawing after a change.
void settle(Gtk::Window& window);

}  // namespace zelvo::test
