#pragma once

#include "ui/runtime/model_scope.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// The scope through which every screen reaches the one AppState: AppScope::of subscribes, AppScope::read does not.
using AppScope = ModelScope<AppState>;

}  // namespace zelvo::ui
