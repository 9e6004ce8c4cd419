#pragma once

#include <glibmm/main.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>

#include "core/util/async/alive_guard.h"

namespace zelvo::ui {

// Runs `work` once, after `widget` is first mapped and its frame is out, while `alive` (its owner's) holds: where
// pages start their first reads, never during construction.
inline void afterFirstFrame(Gtk::Widget& widget, AliveWatch alive, std::function<void()> work) {
  auto started = std::make_shared<bool>(false);
  widget.signal_map().connect([started, alive, work = std::move(work)] {
    if (*started) return;
    *started = true;
    Glib::signal_idle().connect_once([alive, work] {
      if (alive) work();
    });
  });
}

}  // namespace zelvo::ui
