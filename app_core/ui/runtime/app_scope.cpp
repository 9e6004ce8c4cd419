/*
 * Defined here, where AppState is a complete type; the header only forward-declares it.
 */
#include "ui/runtime/app_scope.h"

#include "core/state/app_state.h"

namespace zelvo::ui {

EventStream<SessionChanged>& sessionChangesOf(AppState& state) { return state.sessionChanges(); }

}  // namespace zelvo::ui
