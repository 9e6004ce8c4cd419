#pragma once

#include <string>
#include <vector>

#include "core/util/async/task.h"

namespace zelvo::ui {

class AppView;

// The app's entry. The runner starts it once its window, view and channels stand, with the process arguments after
// the program name. "--viewer" runs the viewer-window mode; otherwise the process-wide services are prepared in
// their fixed order and the first page is put in `view`.
Task<void> appMain(std::vector<std::string> arguments, AppView& view);

}  // namespace zelvo::ui
