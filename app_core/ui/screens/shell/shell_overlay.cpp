/*
 * Puts the sidebar of a narrow window within reach: a strip whose button calls back to show it,
 * and an overlay that seats it above a dimmed shell. The overlay borrows the sidebar widget and
 * gives it back in its destructor. Neither class shows or hides anything itself; taps and Escape
 * end in the caller's callbacks. Events climb from the innermost widget, so holder_ decides what
 * reaches the overlay around it.
 */
#include "ui/screens/shell/shell_overlay.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "core/shell/shell_icons.h"
#include "core/theme/app_colors.h"
#include "core/theme/shadows.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;

// ---- MenuStrip

MenuStrip::MenuStrip(std::function<void()> onToggle) {
  set_name("shell-menu-strip");
  set_visible_window(false);
  set_size_request(kWidth, -1);
  button_ = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::menuLines,
                                                                   .onTap = std::move(onToggle),
                                                                   .size = 36,
                                                                   .iconSize = 17,
                                                                   .radius = 10,
                                                                   .tooltip = std::string("Show the sidebar")});
  button_->set_halign(Gtk::ALIGN_CENTER);
  button_->set_margin_top(10);
  column_.pack_start(*button_, Gtk::PACK_SHRINK);
  add(column_);
  show_all();
}

// Defaulted here, where buttons.h completes AppIconButton: unique_ptr needs the full type to
// delete it, and the header has just a forward declaration.
MenuStrip::~MenuStrip() = default;

bool MenuStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::navSurface());
  canvas->paint();
  return Gtk::EventBox::on_draw(canvas);
}

// ---- SidebarOverlay

SidebarOverlay::SidebarOverlay(Gtk::Widget& sidebar, std::function<void()> onClose) : onClose_(std::move(onClose)) {
  set_name("shell-sidebar-overlay");
  set_app_paintable(true);
  set_visible_window(true);
  add_events(Gdk::BUTTON_PRESS_MASK);
  // The sidebar keeps its own presses: only the scrim closes the overlay.
  holder_.set_name("shell-sidebar-focus");
  holder_.set_can_focus(true);
  holder_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  // Connected ahead of the default handler; returning true ends the press here, before it climbs
  // to on_button_press_event() and closes the overlay.
  holder_.signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
  holder_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        if (onClose_) onClose_();
        return true;
      },
      false);
  holder_.add(sidebar);
  row_.pack_start(holder_, Gtk::PACK_SHRINK);
  add(row_);
  show_all();
}

SidebarOverlay::~SidebarOverlay() {
  // The sidebar belongs to the caller, so it leaves without a parent and can be placed elsewhere.
  if (holder_.get_child()) holder_.remove();
}

void SidebarOverlay::focusSidebar() {
  // Focus already inside the sidebar (its search field) stays where it is.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    for (Gtk::Widget* focus = window->get_focus(); focus; focus = focus->get_parent()) {
      if (focus == &holder_) return;
    }
  }
  holder_.grab_focus();
}

bool SidebarOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  auto scrim = AppColors::scrim();
  scrim.alpha = 0.7;
  setSourceColor(cr, scrim);
  cairo_paint(cr);
  // holder_'s allocation is relative to the overlay's own window, the same origin the canvas has,
  // so the shadow needs no translation. It lies over the scrim and under the sidebar, which the
  // base class draws last.
  const auto box = holder_.get_allocation();
  if (box.get_width() > 0) {
    ShadowPainter::shared().paint(cr, box.get_x(), box.get_y(), box.get_width(), box.get_height(), 0,
                                  theme::Shadows::sheet());
  }
  return Gtk::EventBox::on_draw(canvas);
}

bool SidebarOverlay::on_button_press_event(GdkEventButton* event) {
  // A double click also delivers a GDK_2BUTTON_PRESS; the type test keeps that extra event from
  // calling onClose_ again.
  if (event->type == GDK_BUTTON_PRESS && onClose_) onClose_();
  return true;
}

}  // namespace zelvo::ui
