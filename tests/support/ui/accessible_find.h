#pragma once

#include <gtkmm/container.h>
#include <gtkmm/widget.h>

#include <string>

namespace zelvo::test {

// The first visible widget under `root` whose accessible name is `name`, as a screen reader finds it; null when none.
inline Gtk::Widget* findAccessible(Gtk::Widget& root, const std::string& name) {
  if (auto accessible = root.get_accessible(); accessible && accessible->get_name() == name && root.is_visible()) {
    return &root;
  }
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  Gtk::Widget* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (!found) found = findAccessible(child, name);
  });
  return found;
}

}  // namespace zelvo::test
