#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/util/scoped_connection.h"

namespace zelvo {

// One debug line per event: "<area>: <text>", e.g. debugLog("api", "GET /v1/devices -> 200") or
// debugLog("warm[" + id + "]", "ready"). Every line passes redactSecrets before it goes anywhere, so tickets,
// tokens and passwords come out as "***". Lines go to every sink in order; with no sink, to standard error.
// Callable from any thread: off the main thread the line is handed to the main context, where sinks always run.
void debugLog(std::string_view area, std::string_view text);

// Receives each finished (redacted) line, on the main thread. The app log writer and tests attach here.
using DebugLogSink = std::function<void(const std::string& line)>;
[[nodiscard]] ScopedConnection addDebugLogSink(DebugLogSink sink);

}  // namespace zelvo
