#include "ui/screens/shell/app_shortcuts.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "ui/runtime/key_surface.h"

namespace zelvo::ui {
namespace {

int layoutDepth = 0;

// Bus changes made while a layout pass runs are told after the frame has been drawn.
void installFrameDeferral(shell::ShortcutBus& bus) {
  static shell::ShortcutBus* installed = nullptr;
  if (installed == &bus) return;
  installed = &bus;
  bus.setFrameDeferral([](std::function<void()> afterFrame) {
    if (!LayoutPass::active()) return false;
    Glib::signal_idle().connect_once(std::move(afterFrame), GDK_PRIORITY_REDRAW + 10);
    return true;
  });
}

}  // namespace

LayoutPass::LayoutPass() { ++layoutDepth; }
LayoutPass::~LayoutPass() { --layoutDepth; }
bool LayoutPass::active() { return layoutDepth > 0; }

AppShortcuts::AppShortcuts(shell::ShortcutBus& bus) : bus_(bus) {
  set_visible_window(false);
  installFrameDeferral(bus_);
}

AppShortcuts::~AppShortcuts() = default;

shell::KeyPress AppShortcuts::keyPress(const GdkEventKey& event) {
  const auto state = event.state;
  const bool alt = (state & GDK_MOD1_MASK) != 0;
  // X servers often map Meta onto the Alt key: Meta counts only when it is not just Alt again.
  const bool meta = (state & GDK_SUPER_MASK) != 0 || ((state & GDK_META_MASK) != 0 && !alt);
  return {.key = gdk_keyval_to_lower(event.keyval),
          .control = (state & GDK_CONTROL_MASK) != 0,
          .shift = (state & GDK_SHIFT_MASK) != 0,
          .alt = alt,
          .meta = meta};
}

bool AppShortcuts::on_key_press_event(GdkEventKey* event) {
  // Reached only when the focused widget below did not take the key.
  if (bus_.dispatch(keyPress(*event))) return true;
  return Gtk::EventBox::on_key_press_event(event);
}

void AppShortcuts::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  windowKeys_ = {};
  chordKeys_ = {};
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window || !window->get_is_toplevel()) return;
  // With no focus in the window, no widget below hears the key: take it here, after the window's own handling.
  windowKeys_ = window->signal_key_press_event().connect(
      [this, window](GdkEventKey* event) {
        if (window->get_focus() || !get_mapped()) return false;
        return bus_.dispatch(keyPress(*event));
      },
      true);
  // Chords come here first unless a text field or a surface that takes its keys first (the phone's picture) has
  // the focus: the window's own focus keys (with no focus) or a scrolled window on the way up would otherwise take
  // Ctrl+Tab. What such a focus leaves comes back up to `on_key_press_event`.
  chordKeys_ = window->signal_key_press_event().connect(
      [this, window](GdkEventKey* event) {
        if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0 || !get_mapped()) return false;
        Gtk::Widget* focus = window->get_focus();
        if (focus && (GTK_IS_EDITABLE(focus->gobj()) || GTK_IS_TEXT_VIEW(focus->gobj()) || takesKeysFirst(*focus) ||
                      !focus->is_ancestor(*this))) {
          return false;
        }
        return bus_.dispatch(keyPress(*event));
      },
      false);
}

}  // namespace zelvo::ui
