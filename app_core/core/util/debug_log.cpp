/*
 * Builds one line, redacts it and delivers it on the main thread, to the sinks or standard error.
 */
#include "core/util/debug_log.h"

#include <sigc++/signal.h>

#include <cstdio>

#include "core/util/async/main_context.h"
#include "core/util/redact.h"

namespace zelvo {
namespace {

sigc::signal<void(const std::string&)>& sinks() {
  static sigc::signal<void(const std::string&)> signal;
  return signal;
}

void deliver(const std::string& line) {
  if (sinks().empty()) {
    std::fprintf(stderr, "%s\n", line.c_str());
  } else {
    sinks().emit(line);
  }
}

}  // namespace

void debugLog(std::string_view area, std::string_view text) {
  std::string line;
  line.reserve(area.size() + 2 + text.size());
  line.append(area).append(": ").append(text);
  // Redacted before the thread is chosen, so both paths carry the same text.
  line = redactSecrets(line);
  if (isMainThread()) {
    deliver(line);
  } else {
    // The closure owns its line, since the caller's views may be gone when it runs.
    postToMain([line = std::move(line)] { deliver(line); });
  }
}

ScopedConnection addDebugLogSink(DebugLogSink sink) { return sigc::connection(sinks().connect(std::move(sink))); }

}  // namespace zelvo
