#pragma once

#include <gtkmm/eventbox.h>

#include "core/shell/shortcut_bus.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

// Makes the bus's bindings work everywhere below it: one key handler on its subtree that acts only on the keys the
// focused widget left (text fields keep theirs), repeats included; with nothing focused in the window it takes
// the window's keys. The root view places one around every page and the shell another around itself.
class AppShortcuts : public Gtk::EventBox {
 public:
  explicit AppShortcuts(shell::ShortcutBus& bus = shell::ShortcutBus::app());
  ~AppShortcuts() override;

  // The press as the bus reads it.
  static shell::KeyPress keyPress(const GdkEventKey& event);

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  shell::ShortcutBus& bus_;
  ScopedConnection windowKeys_;
  ScopedConnection chordKeys_;
};

// Held while our widgets lay themselves out: a bus change then waits for the end of the frame.
class LayoutPass {
 public:
  LayoutPass();
  ~LayoutPass();
  LayoutPass(const LayoutPass&) = delete;
  LayoutPass& operator=(const LayoutPass&) = delete;
  static bool active();
};

}  // namespace zelvo::ui
