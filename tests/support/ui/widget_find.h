#pragma once

#include <gdkmm/rectangle.h>
#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <vector>

#include "support/ui/synthetic_input.h"

namespace zelvo::test {

// The first widget of type T in `root` and below it (depth first), or null.
template <class T>
T* findWidget(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> todo{&root};
  while (!todo.empty()) {
    Gtk::Widget* widget = todo.back();
    todo.pop_back();
    if (auto* found = dynamic_cast<T*>(widget)) return found;
    if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
      for (Gtk::Widget* child : container->get_children()) todo.push_back(child);
    }
  }
  return nullptr;
}

// Where `widget` stands in `window`.
inline Gdk::Rectangle boxIn(Gtk::Window& window, Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(window, 0, 0, x, y);
  return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
}

// Clicks the middle of `widget` with the pointer.
inline void clickMiddleOf(Gtk::Window& window, Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
  clickAt(window, x, y);
}

}  // namespace zelvo::test
