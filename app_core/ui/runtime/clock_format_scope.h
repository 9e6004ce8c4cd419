#pragma once

#include "core/util/time_of_day.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// How times of day are written below a host: tests publish a fixed format; without one the desktop's is read.
struct ClockFormatScopeTag;
using ClockFormatScope = Scope<ClockFormatScopeTag, ClockFormat>;

// The format published nearest above `widget`, else the desktop's.
ClockFormat clockFormatOf(const Gtk::Widget& widget);

}  // namespace zelvo::ui
