#pragma once

#include <glibmm/main.h>
#include <gtkmm/container.h>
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

// Takes `widget` out of `from` and destroys it at the next idle; `widget` is empty afterwards.
template <class W>
void retireLater(Gtk::Container& from, std::unique_ptr<W>& widget) {
  if (!widget) return;
  from.remove(*widget);
  std::vector<std::unique_ptr<Gtk::Widget>> gone;
  gone.push_back(std::move(widget));
  retireLater(std::move(gone));
}

}  // namespace zelvo::ui
