#pragma once

#include <functional>
#include <utility>

#include "core/state/session_changed.h"
#include "ui/runtime/model_scope.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// The scope through which every screen reaches the one AppState and its area stores: a widget watches what it
// shows with AppScope::select (woken only when that value changes); AppScope::read only looks the state up.
using AppScope = ModelScope<AppState>;

// The app state's own notices (signed in, support-only mode, links, …), for AppScope::select.
EventStream<SessionChanged>& sessionChangesOf(AppState& state);

template <class T>
using SessionWatch = AppScope::Selected<SessionChanged, T>;

// Watches one value `read` reads of the nearest state's session; `onChange` runs when it changes.
template <class Read>
[[nodiscard]] auto watchSession(Gtk::Widget& dependent, Read read, std::function<void()> onChange) {
  return AppScope::select<SessionChanged>(dependent, sessionChangesOf, std::move(read), std::move(onChange));
}

}  // namespace zelvo::ui
