#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "core/util/async/task.h"
#include "core/util/gptr.h"

namespace zelvo {

// Reads `stream` line by line on the main loop and hands each line (without its line end) to `onLine`. Completes
// when the stream ends; a read error counts as the end too, since nothing more can arrive after it.
Task<void> readLines(GPtr<GInputStream> stream, std::function<void(std::string line)> onLine);

// The process's standard input as a stream (the descriptor is left open for others).
GPtr<GInputStream> standardInput();

}  // namespace zelvo
