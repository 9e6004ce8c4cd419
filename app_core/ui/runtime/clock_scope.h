#pragma once

#include "core/util/clock.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// The clock of the widgets below a host: the root layout publishes its app state's clock, a test window its own.
// Widgets with no state of their own (toasts, tooltips, key badges) time themselves on it.
struct ClockScopeTag;
using ClockScope = Scope<ClockScopeTag, Clock*>;

// The clock published nearest above `widget`; the system clock when none is.
Clock& clockOf(const Gtk::Widget& widget);
// The same for a widget that may be missing (a page built from nowhere): the system clock without one.
Clock& clockOf(const Gtk::Widget* widget);

}  // namespace zelvo::ui
