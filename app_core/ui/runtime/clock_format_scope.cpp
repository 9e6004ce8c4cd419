/*
 * Copies out the format the scope lookup finds, and asks the desktop only when it finds none.
 */
#include "ui/runtime/clock_format_scope.h"

#include "core/platform/desktop_clock_format.h"

namespace zelvo::ui {

ClockFormat clockFormatOf(const Gtk::Widget& widget) {
  const ClockFormat* found = ClockFormatScope::read(widget);
  return found ? *found : desktopClockFormat();
}

}  // namespace zelvo::ui
