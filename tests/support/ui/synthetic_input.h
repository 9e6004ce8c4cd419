#pragma once

#include <gtkmm/window.h>

namespace zelvo::test {

// Real input through the X server's test extension: the pointer moves to (x, y) of the window and the first
// button goes down and up, so the toolkit routes the click to whatever lies there, as it would a user's.
void clickAt(Gtk::Window& window, int x, int y);

// Real pointer motion to (x, y) of the window in one jump: the toolkit hears the crossings a user's pointer would
// cause.
void movePointerTo(Gtk::Window& window, int x, int y);
// The same, arriving from the pixel beside the point, for a widget that follows the pointer's motion (a hover on a
// canvas): the toolkit reports motion only from the second move into a widget.
void stepPointerOnto(Gtk::Window& window, int x, int y);

// A press and release of a key while the window has the keyboard focus.
void pressKey(Gtk::Window& window, guint keyval);

// A key going down, or coming up, alone, while the window has the keyboard focus: for holding a key.
void keyDown(Gtk::Window& window, guint keyval);
void keyUp(Gtk::Window& window, guint keyval);

// Pointer button `button` (1 primary, 2 middle, 3 secondary) going down, or coming up, at (x, y) of the window.
void buttonDownAt(Gtk::Window& window, int x, int y, unsigned button);
void buttonUpAt(Gtk::Window& window, int x, int y, unsigned button);

// One notch of the mouse wheel at (x, y) of the window: towards the user (scrolling down) when `down`.
void wheelNotchAt(Gtk::Window& window, int x, int y, bool down);

// Lets the window finish laying out and drawing after a change.
void settle(Gtk::Window& window);

}  // namespace zelvo::test
