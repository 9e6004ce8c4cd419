#pragma once

#include <glibmm/main.h>
#include <gtkmm/widget.h>

#include <memory>
#include <vector>

namespace zelvo::ui {

// Destroys `widgets` at the next idle instead of now: a tap that made their owner rebuild may still be running in
// one of them. Take them out of their containers first.
inline void retireLater(std::vector<std::unique_ptr<Gtk::Widget>> widgets) {
  if (widgets.empty()) return;
  auto held = std::make_shared<std::vector<std::unique_ptr<Gtk::Widget>>>(std::move(widgets));
  Glib::signal_idle().connect_once([held] {});
}

}  // namespace zelvo::ui
