#pragma once

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Marks `surface` as one that takes every key first while it holds the keyboard focus, the app's chords among them
// (the phone's picture): the app's shortcuts leave such a key to it and act only on what it lets through. A press
// elsewhere in its window that leaves it the focus takes the focus away, so the app's keys are never held there.
void takeKeysFirst(Gtk::Widget& surface);
// Whether `focus` was marked so.
bool takesKeysFirst(const Gtk::Widget& focus);

}  // namespace zelvo::ui
