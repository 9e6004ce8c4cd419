#pragma once

#include "core/desktop/app_lifecycle.h"
#include "ui/runtime/model_scope.h"

namespace zelvo::ui {

// The main window's lifecycle, published to the pages below it (the viewer follows hiding and returning).
using LifecycleScope = ModelScope<AppLifecycleSource>;

}  // namespace zelvo::ui
