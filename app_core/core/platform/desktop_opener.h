#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo {

// What became of handing a target to the desktop: `opened`, or the reason it was not.
struct OpenOutcome {
  bool opened = false;
  std::string error;
};

// Hands one address or folder to the desktop.
using DesktopOpener = std::function<Task<OpenOutcome>(std::string target)>;

// The desktop's own opener: runs "xdg-open <target>" from an argument vector (no shell) and waits for its exit status
// without blocking, so "no program for this address" counts as not opened. xdg-open may stay in the foreground with
// the browser it started; still running after `settle` (on `clock`), it counts as opened and finishes alone.
DesktopOpener xdgOpener(Clock& clock, std::chrono::milliseconds settle = std::chrono::seconds(5));

// Hands a target to the process's opener (xdgOpener unless replaced).
Task<OpenOutcome> openOnDesktop(std::string target);

// Replaces the process's opener (tests put a recording one in); answers the previous one.
DesktopOpener useDesktopOpener(DesktopOpener opener);

}  // namespace zelvo
