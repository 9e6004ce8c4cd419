/*
 * The scope stores a pointer, so a lookup yields a pointer to that pointer; a published clock must
 * not be null.
 */
#include "ui/runtime/clock_scope.h"

namespace zelvo::ui {

Clock& clockOf(const Gtk::Widget& widget) {
  Clock* const* found = ClockScope::read(widget);
  return found ? **found : appClock();
}

Clock& clockOf(const Gtk::Widget* widget) { return widget ? clockOf(*widget) : appClock(); }

}  // namespace zelvo::ui
