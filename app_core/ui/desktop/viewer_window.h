#pragma once

#include <string>
#include <vector>

#include "core/util/async/task.h"

namespace zelvo::ui {

class AppView;

// The viewer-window process: one phone in a window of its own, driven by the main window over standard input and
// output. Its window stays hidden until it has something to show. When standard input ends the process ends with
// status 0.
Task<void> runViewerWindow(std::vector<std::string> arguments, AppView& view);

}  // namespace zelvo::ui
