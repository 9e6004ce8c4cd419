/*
 * Hands the width of each layout pass to the pane's scope from an idle callback, and answers width
 * questions by searching from a widget upwards.
 */
#include "ui/runtime/pane_scope.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

namespace zelvo::ui {

PaneScope::PaneScope() = default;
PaneScope::~PaneScope() = default;

std::optional<double> PaneScope::widthOf(const Gtk::Widget& from) {
  if (const double* width = WidthScope::read(from)) return *width;
  return std::nullopt;
}

std::optional<double> PaneScope::widthOrWindowOf(const Gtk::Widget& from) {
  if (auto width = widthOf(from)) return width;
  auto* top = const_cast<Gtk::Widget&>(from).get_toplevel();
  // get_toplevel gives the topmost ancestor even when that is no window, so a widget outside any
  // window gets no width.
  if (!top || !top->get_is_toplevel()) return std::nullopt;
  return top->get_allocated_width();
}

void PaneScope::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  // Dependents may change their widgets; telling them inside the layout pass would resize during allocation.
  double width = allocation.get_width();
  pendingWidth_ = Glib::signal_idle().connect([this, width] {
    setWidth(width);
    return false;
  });
}

}  // namespace zelvo::ui
