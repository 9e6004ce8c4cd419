#pragma once

#include "ui/runtime/model_scope.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// The scope through which every screen reaches the one AppState and its area stores: a widget watches what it
// shows with AppScope::select (woken only when that value changes); AppScope::read only looks the state up.
using AppScope = ModelScope<AppState>;

}  // namespace zelvo::ui
