#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <string>

#include "core/util/async/task.h"
#include "core/util/gptr.h"

namespace zelvo {

// The longest line taken: the viewer's hand-off, the longest line that arrives, is a few kilobytes.
inline constexpr std::size_t kMaxLineBytes = 1024 * 1024;

// Reads `stream` line by line on the main loop and hands each line (without its line end) to `onLine`. Completes
// when the stream ends; a read error counts as the end too, since nothing more can arrive after it. A line longer
// than `maxLineBytes` is skipped with a log line, and never held whole in memory.
Task<void> readLines(GPtr<GInputStream> stream, std::function<void(std::string line)> onLine,
                     std::size_t maxLineBytes = kMaxLineBytes);

// The process's standard input as a stream (the descriptor is left open for others).
GPtr<GInputStream> standardInput();

}  // namespace zelvo
