#pragma once

#include <gtkmm/container.h>

namespace zelvo::ui::kit_test {

// The first widget of type T at or below `root`, depth first, internal children included.
template <class T>
T* findFirst(Gtk::Widget& root) {
  if (auto* hit = dynamic_cast<T*>(&root)) return hit;
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  T* found = nullptr;
  container->forall([&found](Gtk::Widget& child) {
    if (!found) found = findFirst<T>(child);
  });
  return found;
}

}  // namespace zelvo::ui::kit_test
